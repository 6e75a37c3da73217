// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quorvel::pixels {

/// How the elements of an array become pixels. One entry of a table; decoding and encoding
/// read the entry, they do not switch on the name.
///
/// Memory order and words: a byte array is read as bytes in memory order. An array whose
/// elements are as wide as one pixel (16-bit words for the 16-bit formats, 32-bit words for
/// the 32-bit ones) holds one pixel per element and the element's value is the pixel: for
/// argb8888 the value is 0xAARRGGBB, for rgb565 0bRRRRRGGGGGGBBBBB, for rgb565be the same
/// pixel with its two bytes swapped. Any other pairing of element width and format lays the
/// elements out little-endian into bytes first and reads those bytes.
///
/// For byte arrays the 32-bit names give the order of the bytes in memory (argb8888 = A, R,
/// G, B) and the 16-bit names without "be" read each pair little-endian (low byte first).
struct PixelFormat {
  std::string_view Name;      ///< the contract name: "rgb565", "mono-lsb", ...
  int BitsPerPixel;           ///< 1, 2, 4, 8, 16, 24 or 32
  bool HasAlpha;              ///< the format stores alpha (decoded alpha is 255 otherwise)
  bool Indexed;               ///< indexedN: values are palette indices
  bool Writable;              ///< the encoder can write it
  std::string_view Summary;   ///< one line for --help and the windows' tooltips
};

/// Every format, in the order the help lists them.
std::span<const PixelFormat> AllPixelFormats();

/// The entry named name (exact, lower case), or nullptr.
const PixelFormat* FindPixelFormat(std::string_view name);

}  // namespace quorvel::pixels
