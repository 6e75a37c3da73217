// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "HexScanner.h"
#include "LowByteStore.h"
#include "ValueStore.h"

// The two ways the scanner reads a text. ScanHexLiterals uses the block scan; the unit scan
// is the plain reading of the class rules that the block scan is tested against.
namespace quorvel::hexscan {

/// How a block of 64 units is turned into class bit masks. All of them give the same masks;
/// they differ only in speed and in the processors that have them. Avx2 also needs BMI1 and
/// BMI2, which the walk over the masks then uses.
enum class Classifier { Portable, Sse2, Avx2 };

/// Whether this build, on this processor, can run `classifier`.
bool Available(Classifier classifier);

/// The fastest classifier Available() here; what ScanHexLiterals uses.
Classifier Fastest();

/// The scan of ScanHexLiterals, one unit at a time.
ScanResult ScanByUnits(std::u16string_view text, ValueStore& store);

/// The scan of ScanHexLiterals, 64 units at a time: the units' classes become bit masks and
/// the separators are walked through those. A `classifier` that is not Available() here
/// gives way to the portable one.
ScanResult ScanByBlocks(std::u16string_view text, ValueStore& store, Classifier classifier);

/// Where a block scan over bytes stands between two runs of blocks: what the next block needs
/// from the ones before it. A default-constructed state stands before the first byte.
struct ByteScanState {
  std::int64_t Separators = 0;  // met so far; entry Separators is the next one stored
  std::uint32_t TokenValue = 0;  // the open segment's token so far
  unsigned TokenLength = 0;      // its digits, saturating at 9
  std::uint64_t Open = 0;        // 1: the segment open at the end is past its "0x"
  std::uint64_t ZeroBefore = 0;  // 1: the last byte was "0"
};

/// The block scan over `blocks` whole blocks of 64 bytes, continuing `state`: each separator's
/// value goes to store.ValueBuffer[state.Separators] (below MaxValues) as ScanHexLiterals
/// stores it. A byte is classified as the UTF-16 unit of the same value; a byte >= 0x80 is of
/// no class, so the caller gives ASCII bytes only where the result must equal the UTF-16 scan's.
/// Raises nothing. A `classifier` that is not Available() here gives way to the portable one.
void ScanByteBlocks(ByteScanState& state, const char* bytes, std::size_t blocks, ValueStore& store,
                    Classifier classifier);

/// The same scan keeping the low byte of each value alone.
void ScanByteBlocks(ByteScanState& state, const char* bytes, std::size_t blocks, LowByteStore& store,
                    Classifier classifier);

}  // namespace quorvel::hexscan
