// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "PixelFormat.h"
#include "PixelLayout.h"

namespace quorvel::pixels {

/// Where one channel sits in a pixel's value: Width bits from bit Shift up (Width 0: absent).
struct ChannelBits {
  std::uint8_t Shift = 0;
  std::uint8_t Width = 0;
};

/// The part of a format's table entry that only the decoder and encoder read.
///
/// A pixel of 8 bits or more is BitsPerPixel / 8 bytes read as one number: big-endian (the first
/// byte is the high one) where BytesBigEndian is set, little-endian otherwise. When the elements
/// are as wide as a pixel, WordsBigEndian says the same about the elements laid out
/// little-endian, so that a word's own value is the pixel for argb8888 (0xAARRGGBB) and its
/// byte-swapped value for rgb565be. Pixels below 8 bits are BitsPerPixel-bit fields of each byte,
/// the leftmost in the high bits where MsbFirst is set.
struct FormatCodec {
  ChannelBits Red, Green, Blue, Alpha;
  bool BytesBigEndian = false;
  bool WordsBigEndian = false;
  bool MsbFirst = true;
  bool Vertical = false;  ///< one byte holds 8 rows of one column, the top row in bit 0
  bool Invert = false;    ///< a set bit is dark: the value is inverted before the channels
  bool Gray = false;      ///< Red, Green and Blue are the same bits: the encoder writes luminance
};

/// The codec of a format of the table (matched by address, else by name), or nullptr.
const FormatCodec* CodecOf(const PixelFormat* format);

/// Bytes of the palette that precedes the indices (InlineBgra), else 0.
std::size_t InlinePaletteBytes(const PixelLayout& layout);

/// Why the layout cannot be decoded or encoded, whatever the elements: empty when it can.
std::string CheckLayout(const PixelLayout& layout);

}  // namespace quorvel::pixels
