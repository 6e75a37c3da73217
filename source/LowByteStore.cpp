// SPDX-License-Identifier: GPL-3.0-or-later
#include "LowByteStore.h"

#include <algorithm>

#include "PageMap.h"

namespace quorvel {

// Stops at the first nonzero byte; a count of 0 gives true.
bool LowByteStore::AllZero(std::int64_t first, std::int64_t count) const {
  return std::all_of(ValueBuffer + first, ValueBuffer + first + count, [](std::uint8_t v) { return v == 0; });
}

std::vector<bool> LowByteStore::UntouchedPages(std::int64_t first, std::int64_t count) const {
  // Spans are counted in entries, so each covers StorePageEntries bytes here.
  return UntouchedSpans(ValueBuffer + first, count, StorePageEntries);
}

}  // namespace quorvel
