// SPDX-License-Identifier: GPL-3.0-or-later
// DecodePixels with every format, element width, size, stride, offset and palette, on any
// values. The decoder must never read past the values (ASan watches), refuse exactly the
// layouts that need more bytes than there are, map each pixel to the element its row or page
// starts in, and give back what EncodePixels writes for the picture it decoded.
//
// Input, little-endian fields: format uint8 (mod the number of formats), flags uint8 (bits
// 0-1: elements of 8, 16, 32, 8 bits; bits 2-3: palette none, inline, given, given; bit 4:
// bytes and words with the high bit set become negative literals), width uint16, height
// uint16, stride int16 (bytes), offset uint16 (bytes), given colours uint8 then that many
// uint32 colours, then the element bytes, little-endian, to the end.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "InputReader.h"
#include "PixelFormat.h"
#include "PixelLayout.h"

using namespace quorvel;
using namespace quorvel::pixels;
using quorvel::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader in(data, size);
  const std::span<const PixelFormat> formats = AllPixelFormats();
  const PixelFormat& format = formats[in.Take<std::uint8_t>() % formats.size()];
  const auto flags = in.Take<std::uint8_t>();
  const int elementBits = (flags & 3) == 1 ? 16 : (flags & 3) == 2 ? 32 : 8;
  const int elementShift = elementBits == 8 ? 0 : elementBits == 16 ? 1 : 2;
  const int paletteMode = (flags >> 2) & 3;
  const bool negative = (flags & 16) != 0;

  PixelLayout layout;
  layout.Format = &format;
  layout.Width = in.Take<std::uint16_t>();
  layout.Height = in.Take<std::uint16_t>();
  layout.StrideBytes = in.Take<std::int16_t>();
  layout.OffsetBytes = in.Take<std::uint16_t>();
  layout.Palette = paletteMode == 0   ? PaletteSource::None
                   : paletteMode == 1 ? PaletteSource::InlineBgra
                                      : PaletteSource::Given;
  const auto colours = in.Take<std::uint8_t>();
  for (int i = 0; i < colours; ++i) layout.PaletteColours.push_back(in.Take<std::uint32_t>());

  std::vector<std::uint32_t> values;
  const int elementBytes = elementBits / 8;
  while (in.Remaining() > 0) {
    std::uint32_t v = 0;
    for (int i = 0; i < elementBytes; ++i) v |= std::uint32_t{in.Take<std::uint8_t>()} << (8 * i);
    if (negative && elementBits < 32 && (v >> (elementBits - 1)) != 0) v |= ~0u << elementBits;
    values.push_back(v);
  }
  const auto byteAt = [&](std::uint64_t k) {
    return static_cast<std::uint8_t>(values[k >> elementShift] >> ((k & ((1u << elementShift) - 1)) * 8));
  };

  const DecodeResult result = DecodePixels({values, elementBits}, layout);
  Require(result.Picture.has_value() != !result.Error.empty(), "a picture or a reason, never both");
  const std::uint64_t available = std::uint64_t{values.size()} << elementShift;
  const std::uint64_t needed = NeededBytes(layout);
  if (result.Error.find(" needs ") != std::string::npos &&
      result.Error.find(" bytes, the array has ") != std::string::npos)
    Require(needed > available, "refused for too few bytes only when there are too few");
  if (!result.Picture) return 0;
  Require(needed <= available, "never decodes past the values");

  const DecodedPicture& picture = *result.Picture;
  const auto width = static_cast<std::size_t>(layout.Width);
  const auto height = static_cast<std::size_t>(layout.Height);
  Require(picture.Image.Width == layout.Width && picture.Image.Height == layout.Height, "the size asked for");
  Require(picture.Image.Pixels.size() == width * height && picture.SourceElement.size() == width * height,
          "one colour and one source per pixel");
  for (std::uint32_t source : picture.SourceElement) Require(source < values.size(), "a source is one of the values");

  // Where rows (or pages of 8 rows) start, from the layout alone.
  const bool vertical = format.Name == "mono-vertical";
  const std::uint64_t paletteBytes =
      layout.Palette == PaletteSource::InlineBgra && format.Indexed ? 4u << format.BitsPerPixel : 0;
  const std::uint64_t start = layout.OffsetBytes + paletteBytes;
  const std::uint64_t stride = RowBytes(layout);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint32_t* row = &picture.SourceElement[y * width];
    if (vertical) {
      for (std::size_t x = 0; x < width; ++x)
        Require(row[x] == (start + (y / 8) * stride + x) >> elementShift, "a column byte of its page");
    } else {
      Require(row[0] == (start + y * stride) >> elementShift, "a row starts at its stride");
      for (std::size_t x = 1; x < width; ++x) Require(row[x] >= row[x - 1], "sources run left to right");
      Require((std::uint64_t{row[width - 1]} << elementShift) < start + y * stride + stride + elementBytes,
              "a row stays within its stride");
    }
  }

  // What came out is exactly representable: encoding it and decoding again changes nothing.
  PixelLayout again = layout;
  if (format.Indexed && layout.Palette == PaletteSource::InlineBgra) {
    again.PaletteColours.clear();
    for (std::uint64_t i = 0; i < (1u << format.BitsPerPixel); ++i) {
      const std::uint64_t at = layout.OffsetBytes + 4 * i;
      again.PaletteColours.push_back(PackRgba(byteAt(at + 2), byteAt(at + 1), byteAt(at), byteAt(at + 3)));
    }
  }
  const std::vector<std::uint32_t> encoded = EncodePixels(picture.Image, again, elementBits);
  Require(!encoded.empty(), "a decoded picture can be encoded in its own layout");
  const DecodeResult back = DecodePixels({encoded, elementBits}, again);
  Require(back.Picture.has_value(), "the encoded values decode");
  Require(back.Picture->Image.Pixels == picture.Image.Pixels, "decode, encode, decode gives the same picture");
  return 0;
}
