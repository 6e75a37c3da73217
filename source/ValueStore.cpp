#include "ValueStore.h"

#include <algorithm>

namespace quorvel {

void ValueStore::ResetForPass() {
  // Page by page, and only where something is set: a store fresh from static storage (the
  // batch converter's, every run) is read, not written, so its pages are never made private
  // copies of the zero page. Reading them costs a fraction of that.
  constexpr std::int32_t kPageEntries = 1024;
  for (std::int32_t at = 0; at < ClearedValues; at += kPageEntries) {
    std::int32_t* page = ValueBuffer + at;
    if (std::any_of(page, page + kPageEntries, [](std::int32_t v) { return v != 0; })) std::fill_n(page, kPageEntries, 0);
  }
}

bool ValueStore::AllZero(std::int64_t first, std::int64_t count) const {
  return std::all_of(ValueBuffer + first, ValueBuffer + first + count, [](std::int32_t v) { return v == 0; });
}

ValueStore& Store() {
  static ValueStore store;  // zero-initialised static storage
  return store;
}

}  // namespace quorvel
