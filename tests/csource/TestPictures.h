// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "PixelFormat.h"
#include "PixelImage.h"

namespace quorvel::test {

/// The small pictures the round trips run on: "gradient" (13 x 7, opaque colours), "alpha"
/// (9 x 5, every pixel a different alpha, 0 and 255 among them), "onebit" (11 x 3, black and
/// white only: a width that is no multiple of 8).
const std::vector<std::string>& TestPictureNames();
pixels::PixelImage TestPicture(const std::string& name);

/// Checks that back is what the format can hold of original: channels within half a step of
/// their width, grey as Rec. 601 luma, 1-bit pictures by a threshold at mid-grey (pixels
/// near it are not judged), alpha laid over background where the format has none; indexed
/// pictures exact unless they were quantized, then at most 2^bits colours close on average.
void ExpectWithinPrecision(const pixels::PixelFormat& format, const pixels::PixelImage& original,
                           const pixels::PixelImage& back, pixels::Rgba background, bool quantized);

/// A PNG file of the picture (8-bit RGBA), through libpng.
std::string EncodePng(const pixels::PixelImage& picture);
/// Any PNG file as 8-bit RGBA, through libpng; an empty picture when it does not decode.
pixels::PixelImage DecodePng(const std::string& bytes);

}  // namespace quorvel::test
