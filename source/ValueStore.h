// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

/// Entries of the store: 2048 x 2048.
inline constexpr std::int32_t MaxValues = 4194304;
/// Entries set back to 0 at the start of every pass.
inline constexpr std::int32_t ClearedValues = 1048576;

/// Entries in one page of the store's bookkeeping (4 KiB).
inline constexpr std::int32_t StorePageEntries = 1024;

/// One pixel of the pixel view: the low 8 bits of three consecutive entries.
struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  /// The colour value r + 256 g + 65536 b.
  std::uint32_t Color() const { return r | (g << 8) | (static_cast<std::uint32_t>(b) << 16); }
  bool operator==(const Rgb&) const = default;
};

/// What the last Compile took from the source text: one 32-bit value per separator.
/// 16 MiB: give it static storage or allocate it (std::make_unique zero-fills); never put
/// one on the stack.
struct ValueStore {
  std::int32_t ValueBuffer[MaxValues];  // zero when the store is created, never resized
  std::int32_t ValueCount = 0;          // values stored by the last completed pass
  bool IsParsed = false;                // a pass completed and nothing since found the source empty
  std::u16string SourceText;            // the text the last pass scanned

  /// Sets entries [0, ClearedValues) to 0; later entries keep what earlier passes stored.
  void ResetForPass();

  /// Whether entries [first, first + count) are all 0. Assumes the range is inside the store.
  bool AllZero(std::int64_t first, std::int64_t count) const;

  /// For each page of StorePageEntries entries from `first` (a multiple of StorePageEntries)
  /// up to first + count: true where the system tells that the page is all 0 without its
  /// being read, because its memory was never touched (never read nor written). Reading such a
  /// page would cost a page fault and a page table entry; a new process's static store is all
  /// such pages. Where the system cannot tell (not Linux, or its page map cannot be read),
  /// every page is false.
  std::vector<bool> UntouchedPages(std::int64_t first, std::int64_t count) const;

  /// Entry `index`, or 0 for an index at or beyond MaxValues. Assumes index >= 0.
  std::int32_t Entry(std::int64_t index) const { return index < MaxValues ? ValueBuffer[index] : 0; }

  /// ValueCount div 3 + 1: one pixel more than the whole triples stored.
  std::int32_t PixelCount() const { return ValueCount / 3 + 1; }

  /// Pixel k of the pixel view, 0 <= k < PixelCount().
  Rgb Pixel(std::int32_t k) const {
    const std::int64_t i = 3 * static_cast<std::int64_t>(k);
    return Rgb{static_cast<std::uint8_t>(Entry(i)), static_cast<std::uint8_t>(Entry(i + 1)),
               static_cast<std::uint8_t>(Entry(i + 2))};
  }
};

/// The store the windowed program and the batch converter work on (static storage, so
/// all zero at program start).
ValueStore& Store();

/// Walks the pixel view in increasing k, placing pixel k with a column counter that wraps
/// when it exceeds width - 1 (signed): for width >= 1 at (k mod width, k div width), for
/// width <= 0 at (0, k). Calls visit(k, column, row, rgb). The row counter has no bound.
template <class Visit>
void WalkPixels(const ValueStore& store, std::int32_t width, Visit&& visit) {
  const std::int32_t count = store.PixelCount();
  std::int32_t column = 0;
  std::int32_t row = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    visit(k, column, row, store.Pixel(k));
    ++column;
    if (column >= width) {  // "exceeds width - 1", written so that width = INT32_MIN cannot overflow
      column = 0;
      ++row;
    }
  }
}

}  // namespace quorvel
