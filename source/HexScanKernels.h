#pragma once

#include <string_view>

#include "HexScanner.h"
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

}  // namespace quorvel::hexscan
