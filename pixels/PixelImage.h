// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace quorvel::pixels {

/// One colour with straight (not premultiplied) alpha, packed R | G << 8 | B << 16 | A << 24.
using Rgba = std::uint32_t;

inline constexpr Rgba PackRgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
  return Rgba(r) | Rgba(g) << 8 | Rgba(b) << 16 | Rgba(a) << 24;
}

/// A decoded picture, top row first, Width * Height pixels.
struct PixelImage {
  int Width = 0;
  int Height = 0;
  std::vector<Rgba> Pixels;
};

/// Marks a pixel that no single element of the array gave (a container decoded by a library).
inline constexpr std::uint32_t NoSourceElement = std::numeric_limits<std::uint32_t>::max();

/// A picture read from an array, with, per pixel, the index of the first array element that
/// holds any of its bits (NoSourceElement where there is none). Width * Height entries.
struct DecodedPicture {
  PixelImage Image;
  std::vector<std::uint32_t> SourceElement;
};

}  // namespace quorvel::pixels
