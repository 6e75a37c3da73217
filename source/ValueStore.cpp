// SPDX-License-Identifier: GPL-3.0-or-later
#include "ValueStore.h"

#include <algorithm>
#include <cstdint>

#include "PageMap.h"

namespace quorvel {

void ValueStore::ResetForPass() {
  // Page by page, and only where something is set: a store fresh from static storage (the
  // batch converter's, every run) is neither written nor read, so its pages are never made
  // private copies of the zero page, nor mapped to it.
  const std::vector<bool> untouched = UntouchedPages(0, ClearedValues);
  for (std::int32_t at = 0; at < ClearedValues; at += StorePageEntries) {
    if (untouched[at / StorePageEntries]) continue;
    if (!AllZero(at, StorePageEntries)) std::fill_n(ValueBuffer + at, StorePageEntries, 0);
  }
}

bool ValueStore::AllZero(std::int64_t first, std::int64_t count) const {
  return std::all_of(ValueBuffer + first, ValueBuffer + first + count, [](std::int32_t v) { return v == 0; });
}

std::vector<bool> ValueStore::UntouchedPages(std::int64_t first, std::int64_t count) const {
  return UntouchedSpans(ValueBuffer + first, count * std::int64_t{sizeof(std::int32_t)},
                        std::int64_t{StorePageEntries} * std::int64_t{sizeof(std::int32_t)});
}

ValueStore& Store() {
  static ValueStore store;  // zero-initialised static storage
  return store;
}

}  // namespace quorvel
