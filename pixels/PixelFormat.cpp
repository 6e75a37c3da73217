// SPDX-License-Identifier: GPL-3.0-or-later
#include "PixelFormat.h"

#include <array>
#include <cstddef>
#include <functional>

#include "FormatCodec.h"

namespace quorvel::pixels {

namespace {

// Pairs the public description with the codec that decoding and encoding read. Formats copies the
// first members in the same order, so an index into one is an index into the other.
struct Entry {
  PixelFormat Format;
  FormatCodec Codec;
};

// Narrows to the byte fields of ChannelBits.
constexpr ChannelBits Bits(int shift, int width) {
  return {static_cast<std::uint8_t>(shift), static_cast<std::uint8_t>(width)};
}
// All zero, so the width is 0 and the channel is absent: decoding gives the channel's constant and
// encoding writes no bits for it.
constexpr ChannelBits None{};

// Bytes in memory order for the 24- and 32-bit names: reading the bytes big-endian puts the
// first-named channel highest, and a 32-bit word of the same value is the pixel itself.
constexpr FormatCodec Bytes(ChannelBits r, ChannelBits g, ChannelBits b, ChannelBits a = None) {
  // For rgba8888 the bytes R, G, B, A read big-endian give 0xRRGGBBAA, so red sits at shift 24 and
  // alpha at 0. A 32-bit element, laid out little-endian and read back little-endian, holds that
  // same value.
  FormatCodec c;
  c.Red = r, c.Green = g, c.Blue = b, c.Alpha = a;
  c.BytesBigEndian = true;
  c.WordsBigEndian = false;
  return c;
}

// A little-endian number: byte pairs low byte first, 16-bit words are the pixel.
constexpr FormatCodec Little(ChannelBits r, ChannelBits g, ChannelBits b, ChannelBits a = None) {
  // Leaves every flag at FormatCodec's defaults, so only the channel positions differ between
  // these entries.
  FormatCodec c;
  c.Red = r, c.Green = g, c.Blue = b, c.Alpha = a;
  return c;
}

// The same number stored high byte first; a 16-bit word holds it byte-swapped.
constexpr FormatCodec Big(ChannelBits r, ChannelBits g, ChannelBits b, ChannelBits a = None) {
  // rgb565be in a byte array reads F8, 00 as 0xF800. With 16-bit elements each element is laid out
  // low byte first and read high byte first, so that red pixel is stored as the element 0x00F8.
  FormatCodec c = Little(r, g, b, a);
  c.BytesBigEndian = true;
  c.WordsBigEndian = true;
  return c;
}

constexpr FormatCodec GrayCodec(ChannelBits y, ChannelBits a = None, bool bigEndian = false) {
  // The same bits serve all three colour channels, so one decoded grey lands in red, green and
  // blue. Gray tells the encoder to write luma instead of separate colours.
  FormatCodec c = Little(y, y, y, a);
  c.Gray = true;
  // gray-alpha passes true: its bytes, grey then alpha, read high byte first, put grey at shift 8
  // and alpha at 0.
  c.BytesBigEndian = c.WordsBigEndian = bigEndian;
  return c;
}

// All colour channels are absent and decode to 0, so the pixel is black with the stored alpha.
constexpr FormatCodec AlphaCodec(int bits) { return Little(None, None, None, Bits(0, bits)); }

// A 1-bit grey widens 1 to 255, so a set bit is white; invert turns that around so a set bit is
// black.
constexpr FormatCodec MonoCodec(bool msbFirst, bool vertical, bool invert) {
  FormatCodec c = GrayCodec(Bits(0, 1));
  c.MsbFirst = msbFirst;
  c.Vertical = vertical;
  c.Invert = invert;
  return c;
}

// Every channel is absent and no flag is set; indexed values go through the palette instead.
constexpr FormatCodec IndexCodec() { return FormatCodec{}; }

// Formats without alpha decode to opaque pixels; alpha-only formats to black with that alpha,
// which shows a mask as a shadow on the viewer's checkerboard (white would vanish on its light
// squares).
constexpr Entry Table[] = {
    {{"rgb888", 24, false, false, true, "bytes R, G, B"}, Bytes(Bits(16, 8), Bits(8, 8), Bits(0, 8))},
    {{"bgr888", 24, false, false, true, "bytes B, G, R (LVGL 9 RGB888, BMP rows)"},
     Bytes(Bits(0, 8), Bits(8, 8), Bits(16, 8))},
    {{"rgba8888", 32, true, false, true, "bytes R, G, B, A; a 32-bit word 0xRRGGBBAA"},
     Bytes(Bits(24, 8), Bits(16, 8), Bits(8, 8), Bits(0, 8))},
    {{"bgra8888", 32, true, false, true, "bytes B, G, R, A (LVGL ARGB8888); a 32-bit word 0xBBGGRRAA"},
     Bytes(Bits(8, 8), Bits(16, 8), Bits(24, 8), Bits(0, 8))},
    {{"argb8888", 32, true, false, true, "bytes A, R, G, B; a 32-bit word 0xAARRGGBB"},
     Bytes(Bits(16, 8), Bits(8, 8), Bits(0, 8), Bits(24, 8))},
    {{"abgr8888", 32, true, false, true, "bytes A, B, G, R; a 32-bit word 0xAABBGGRR"},
     Bytes(Bits(0, 8), Bits(8, 8), Bits(16, 8), Bits(24, 8))},
    {{"xrgb8888", 32, false, false, true, "bytes X, R, G, B, X ignored; a 32-bit word 0x00RRGGBB (image2cpp)"},
     Bytes(Bits(16, 8), Bits(8, 8), Bits(0, 8))},
    {{"bgrx8888", 32, false, false, true, "bytes B, G, R, X, X ignored (LVGL 9 XRGB8888)"},
     Bytes(Bits(8, 8), Bits(16, 8), Bits(24, 8))},
    {{"rgb565", 16, false, false, true, "16-bit words RRRRRGGGGGGBBBBB, byte pairs low byte first"},
     Little(Bits(11, 5), Bits(5, 6), Bits(0, 5))},
    {{"bgr565", 16, false, false, true, "16-bit words BBBBBGGGGGGRRRRR, byte pairs low byte first"},
     Little(Bits(0, 5), Bits(5, 6), Bits(11, 5))},
    {{"rgb565be", 16, false, false, true, "RGB565 byte pairs high byte first (swapped bytes)"},
     Big(Bits(11, 5), Bits(5, 6), Bits(0, 5))},
    {{"bgr565be", 16, false, false, true, "BGR565 byte pairs high byte first (swapped bytes)"},
     Big(Bits(0, 5), Bits(5, 6), Bits(11, 5))},
    {{"argb8565", 24, true, false, true, "RGB565 low byte, high byte, then alpha (LVGL ARGB8565)"},
     Little(Bits(11, 5), Bits(5, 6), Bits(0, 5), Bits(16, 8))},
    {{"argb1555", 16, true, false, true, "16-bit words ARRRRRGGGGGBBBBB, byte pairs low byte first"},
     Little(Bits(10, 5), Bits(5, 5), Bits(0, 5), Bits(15, 1))},
    {{"rgba5551", 16, true, false, true, "16-bit words RRRRRGGGGGBBBBBA, byte pairs low byte first (raylib)"},
     Little(Bits(11, 5), Bits(6, 5), Bits(1, 5), Bits(0, 1))},
    {{"argb4444", 16, true, false, true, "16-bit words AAAARRRRGGGGBBBB, byte pairs low byte first"},
     Little(Bits(8, 4), Bits(4, 4), Bits(0, 4), Bits(12, 4))},
    {{"rgba4444", 16, true, false, true, "16-bit words RRRRGGGGBBBBAAAA, byte pairs low byte first (raylib)"},
     Little(Bits(12, 4), Bits(8, 4), Bits(4, 4), Bits(0, 4))},
    {{"rgb332", 8, false, false, true, "one byte RRRGGGBB"}, Little(Bits(5, 3), Bits(2, 3), Bits(0, 2))},
    {{"gray8", 8, false, false, true, "one byte of grey, 0 black"}, GrayCodec(Bits(0, 8))},
    {{"gray-alpha", 16, true, false, true, "bytes grey, alpha (raylib GRAY_ALPHA)"},
     GrayCodec(Bits(8, 8), Bits(0, 8), true)},
    {{"alpha8", 8, true, false, true, "one byte of alpha, drawn as black with that alpha"}, AlphaCodec(8)},
    {{"alpha4", 4, true, false, true, "4-bit alpha, leftmost pixel in the high bits, rows padded to bytes"},
     AlphaCodec(4)},
    {{"alpha2", 2, true, false, true, "2-bit alpha, leftmost pixel in the high bits, rows padded to bytes"},
     AlphaCodec(2)},
    {{"alpha1", 1, true, false, true, "1-bit alpha, leftmost pixel in the high bit, rows padded to bytes"},
     AlphaCodec(1)},
    {{"mono", 1, false, false, true,
      "1 bit a pixel, leftmost in the high bit, rows padded to bytes, 1 white (Adafruit, image2cpp)"},
     MonoCodec(true, false, false)},
    {{"mono-lsb", 1, false, false, true,
      "1 bit a pixel, leftmost in the low bit, rows padded to bytes, 1 black on white (XBM)"},
     MonoCodec(false, false, true)},
    {{"mono-vertical", 1, false, false, true,
      "a byte is 8 rows of one column, top in the low bit, pages of 8 rows, 1 white (SSD1306)"},
     MonoCodec(true, true, false)},
    {{"indexed1", 1, false, true, true, "1-bit palette indices, leftmost in the high bit, rows padded to bytes"},
     IndexCodec()},
    {{"indexed2", 2, false, true, true, "2-bit palette indices, leftmost in the high bits, rows padded to bytes"},
     IndexCodec()},
    {{"indexed4", 4, false, true, true, "4-bit palette indices, leftmost in the high bits, rows padded to bytes"},
     IndexCodec()},
    {{"indexed8", 8, false, true, true, "one byte a palette index"}, IndexCodec()},
};

// Table and Formats share this count, so CodecOf can map an index in one to the other.
constexpr std::size_t Count = std::size(Table);

// Built at compile time in Table's order. The help lists formats in that order, and
// FindPixelFormat returns pointers into this array.
constexpr std::array<PixelFormat, Count> Formats = [] {
  std::array<PixelFormat, Count> formats{};
  for (std::size_t i = 0; i < Count; ++i) formats[i] = Table[i].Format;
  return formats;
}();

}  // namespace

// A view of the static array, valid for the whole program.
std::span<const PixelFormat> AllPixelFormats() { return Formats; }

// A linear, case-sensitive scan. The pointer it returns lies inside Formats, so CodecOf takes its
// direct path for it.
const PixelFormat* FindPixelFormat(std::string_view name) {
  for (const PixelFormat& format : Formats)
    if (format.Name == name) return &format;
  return nullptr;
}

const FormatCodec* CodecOf(const PixelFormat* format) {
  if (format == nullptr) return nullptr;
  // std::less gives a total order over pointers even into different objects, where the built-in <
  // would leave the result unspecified.
  const std::less<const PixelFormat*> before;
  // Inside the array, the element's offset is also its index in Table.
  if (!before(format, Formats.data()) && before(format, Formats.data() + Count))
    return &Table[format - Formats.data()].Codec;
  // A copy of an entry (the windows may keep one by value) still finds its codec by name,
  // as long as it describes the same pixels.
  const PixelFormat* known = FindPixelFormat(format->Name);
  // The copy must match its entry in name, bits per pixel and indexing. Otherwise no codec is
  // returned, and CheckLayout reports the format as unknown.
  if (known == nullptr || known->BitsPerPixel != format->BitsPerPixel || known->Indexed != format->Indexed)
    return nullptr;
  return &Table[known - Formats.data()].Codec;
}

}  // namespace quorvel::pixels
