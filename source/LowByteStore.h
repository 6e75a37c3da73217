// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "ValueStore.h"

namespace quorvel {

/// The low byte of each entry of a ValueStore, and nothing else: what the batch converter
/// keeps, since the pixel view, the drawing and the files read no other bit of a value. A
/// pass over a source leaves in it the low bytes of what the same pass leaves in a
/// ValueStore holding the same low bytes before (entries from ClearedValues on keep what
/// earlier passes stored, as there), so every picture and file made from it is the same.
/// 4 MiB: give it static storage or allocate it; never put one on the stack.
struct LowByteStore {
  std::uint8_t ValueBuffer[MaxValues];  // zero when the store is created, never resized
  std::int32_t ValueCount = 0;          // values stored by the last completed pass
  bool IsParsed = false;                // a pass completed and nothing since found the source empty

  /// Whether entries [first, first + count) are all 0. Assumes the range is inside the store.
  bool AllZero(std::int64_t first, std::int64_t count) const;

  /// As ValueStore::UntouchedPages: for each run of StorePageEntries entries from `first` (a
  /// multiple of StorePageEntries) up to first + count, whether the system tells that its
  /// memory was never touched, so that it reads as zeros. All false where it cannot tell.
  std::vector<bool> UntouchedPages(std::int64_t first, std::int64_t count) const;

  /// Entry `index`, or 0 for an index at or beyond MaxValues. Assumes index >= 0.
  std::uint8_t Entry(std::int64_t index) const { return index < MaxValues ? ValueBuffer[index] : 0; }

  /// ValueCount div 3 + 1, as ValueStore::PixelCount.
  std::int32_t PixelCount() const { return ValueCount / 3 + 1; }

  /// Pixel k of the pixel view, 0 <= k < PixelCount().
  Rgb Pixel(std::int32_t k) const {
    const std::int64_t i = 3 * static_cast<std::int64_t>(k);
    return Rgb{Entry(i), Entry(i + 1), Entry(i + 2)};
  }
};

/// The type of a store's entries: std::int32_t for a ValueStore, std::uint8_t for a LowByteStore.
template <class Store>
using StoreEntry = std::remove_all_extents_t<decltype(Store::ValueBuffer)>;

}  // namespace quorvel
