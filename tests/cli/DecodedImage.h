// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// A picture as rows of R, G, B bytes, top row first; empty when the file could not be read.
struct DecodedImage {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<std::uint8_t> Rgb;

  bool Valid() const { return Width > 0 && Height > 0; }
  /// The colour at (x, y) as r + 256 g + 65536 b.
  std::uint32_t Color(std::int32_t x, std::int32_t y) const;
};

/// An uncompressed 32-bit bottom-up BMP (the layout Quorvel writes); anything else is invalid.
DecodedImage DecodeBmp(const std::string& bytes);
/// Any 8-bit RGB PNG without alpha, read through libpng; anything else is invalid.
DecodedImage DecodePng(const std::string& bytes);
