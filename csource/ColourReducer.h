// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "PixelImage.h"

namespace quorvel::csource {

/// A picture whose every pixel is one of a few colours, and those colours.
struct ReducedPicture {
  pixels::PixelImage Image;           ///< every pixel is an entry of Palette
  std::vector<pixels::Rgba> Palette;  ///< at most the colours asked for, in first-use order when exact
  std::size_t ColoursBefore = 0;      ///< distinct colours of the input (alpha included)
  bool Quantized = false;             ///< false: the input had few enough colours and is unchanged
  std::string Error;                  ///< the quantizer's failure; empty otherwise
};

/// Brings the picture down to at most maxColours (2 .. 256) colours. A picture that has no
/// more keeps its pixels exactly and gets a palette of its own colours in the order they are
/// first met (so indices are the same on every run). Otherwise libimagequant chooses the
/// palette and remaps the pixels with its default Floyd-Steinberg dithering; a build without
/// libimagequant sets Error instead.
ReducedPicture ReduceColours(const pixels::PixelImage& picture, int maxColours);

}  // namespace quorvel::csource
