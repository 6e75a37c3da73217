// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

#include "PixelImage.h"

namespace quorvel::csource {

/// How a picture's channels are brought down to fewer levels.
enum class DitherMethod {
  None,            ///< each pixel on its own
  FloydSteinberg,  ///< the error spread 7/16 right, 3/16, 5/16, 1/16 below
  Atkinson,        ///< 6/8 of the error spread over six neighbours, 1/8 each
  Bayer,           ///< a 4 x 4 ordered threshold map
};

/// "none", "floyd-steinberg", "atkinson" or "bayer".
std::optional<DitherMethod> FindDitherMethod(std::string_view name);

/// What the pixels are brought down to.
struct DitherTarget {
  int RedBits = 8, GreenBits = 8, BlueBits = 8;  ///< 1 .. 8 each
  bool Grey = false;    ///< one channel of Rec. 601 luma with GreenBits levels, written as grey
  int Threshold = 128;  ///< 1-bit grey: luma at or above it is white
  bool Invert = false;  ///< 1-bit grey: black and white swapped
};

/// The picture with every colour channel on one of its target's levels, each level the 8-bit
/// value that an encoder cutting to the width (or rounding to it) turns back into that level.
/// Alpha is kept. A 1-bit grey target honours Threshold and Invert, with or without dithering.
pixels::PixelImage DitherPicture(const pixels::PixelImage& picture, const DitherTarget& target, DitherMethod method);

}  // namespace quorvel::csource
