// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "PixelLayout.h"

namespace quorvel {

/// What one pixel of a raw picture is made of: its value as the format reads it, the
/// elements that hold its bits, and where in them it sits.
struct PixelProbe {
  std::uint32_t Value = 0;         ///< the pixel's bits (an index for indexed formats)
  std::uint32_t FirstElement = 0;  ///< the first and last array element holding its bits
  std::uint32_t LastElement = 0;
  std::uint32_t ElementValue = 0;  ///< the first element's value, as the source spells it
  int Bit = -1;                    ///< for pixels below 8 bits: the lowest bit of the pixel in its byte
  int ByteInElement = 0;           ///< the byte of the element that bit lies in (0: the low byte)
  std::string Fields;              ///< "R 31/31  G 40/63  B 5/31", "A 128/255", "index 3"
};

/// Probes pixel (x, y) of elements drawn with layout; nothing for a pixel outside the picture
/// or the elements. Follows the decoder's reading: bytes of the elements laid out
/// little-endian, rows stride bytes apart after the offset and an inline palette.
std::optional<PixelProbe> ProbePixel(const pixels::ElementSpan& elements, const pixels::PixelLayout& layout, int x,
                                     int y);

}  // namespace quorvel
