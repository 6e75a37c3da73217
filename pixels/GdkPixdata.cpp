// SPDX-License-Identifier: GPL-3.0-or-later
// The gdk-pixbuf serialized stream (gdk-pixbuf-csource --stream, and the pixel data of its
// struct form after a header): a 24-byte big-endian header, then raw rows of rowstride bytes
// or a run-length-encoded stream of them.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ContainerDecoders.h"

namespace quorvel::pixels {

namespace {

constexpr std::uint32_t HeaderLength = 24;
constexpr std::uint32_t ColourRgb = 0x01, ColourRgba = 0x02, ColourMask = 0xFF;
constexpr std::uint32_t Sample8 = 0x01 << 16, SampleMask = 0x0F << 16;
constexpr std::uint32_t EncodingRaw = 0x01 << 24, EncodingRle = 0x02 << 24, EncodingMask = 0x0F << 24;

std::uint32_t Be32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

}  // namespace

DecodeResult DecodeGdkPixdata(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < HeaderLength)
    return DecodeFailure("the gdk-pixbuf header needs 24 bytes, the array has " + std::to_string(bytes.size()));
  const std::uint32_t length = Be32(bytes, 4);      // header + pixel data
  const std::uint32_t type = Be32(bytes, 8);        // colour type | sample width | encoding
  const std::uint32_t rowstride = Be32(bytes, 12);  // bytes from row to row
  const std::uint32_t width = Be32(bytes, 16);
  const std::uint32_t height = Be32(bytes, 20);
  const std::uint32_t colour = type & ColourMask, encoding = type & EncodingMask;
  if ((colour != ColourRgb && colour != ColourRgba) || (type & SampleMask) != Sample8 ||
      (encoding != EncodingRaw && encoding != EncodingRle))
    return DecodeFailure("the gdk-pixbuf pixel type 0x" + [&] {
      char hex[9];
      std::snprintf(hex, sizeof hex, "%08X", type);
      return std::string(hex);
    }() + " is not 8-bit RGB or RGBA, raw or run-length encoded");
  if (std::string error = CheckContainerSize("gdk-pixbuf", width, height); !error.empty())
    return DecodeFailure(std::move(error));
  const std::uint32_t bpp = colour == ColourRgba ? 4 : 3;
  if (rowstride < width * bpp)
    return DecodeFailure("the gdk-pixbuf rowstride of " + std::to_string(rowstride) +
                         " bytes is shorter than a row of " + std::to_string(width) + " pixels (" +
                         std::to_string(width * bpp) + " bytes)");
  if (length < HeaderLength || length > bytes.size())
    return DecodeFailure("the gdk-pixbuf header gives a length of " + std::to_string(length) +
                         " bytes, the array has " + std::to_string(bytes.size()));
  const std::span<const std::uint8_t> data = bytes.subspan(HeaderLength, length - HeaderLength);

  DecodedPicture picture = EmptyPicture(static_cast<int>(width), static_cast<int>(height));
  const auto put = [&](std::size_t pixel, const std::uint8_t* p, std::size_t source) {
    picture.Image.Pixels[pixel] = PackRgba(p[0], p[1], p[2], bpp == 4 ? p[3] : 255);
    picture.SourceElement[pixel] = static_cast<std::uint32_t>(source);
  };

  if (encoding == EncodingRaw) {
    // The last row may stop at its pixels; the library itself wants every row's padding, but
    // nothing past the pixels is read here.
    const std::uint64_t needed = std::uint64_t{rowstride} * (height - 1) + std::uint64_t{width} * bpp;
    if (needed > data.size())
      return DecodeFailure("the gdk-pixbuf rows need " + std::to_string(needed) + " bytes, the stream holds " +
                           std::to_string(data.size()));
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::size_t at = std::size_t{y} * rowstride + std::size_t{x} * bpp;
        put(std::size_t{y} * width + x, data.data() + at, HeaderLength + at);
      }
  } else {
    // Runs fill a buffer of rowstride x height bytes as one stream, rows and padding alike:
    // a byte n < 128 is followed by n literal pixels, n >= 128 by one pixel repeated n - 128
    // times. Each unpacked byte remembers where it came from.
    const std::uint64_t total = std::uint64_t{rowstride} * height;
    // A run of 5 bytes gives at most 127 pixels of 4 bytes: a header claiming more than that
    // ratio cannot be filled, and is refused before the buffer for it is taken.
    if (total > std::uint64_t{data.size()} * 102)
      return DecodeFailure("the gdk-pixbuf header claims " + std::to_string(total) + " bytes of rows, more than its " +
                           std::to_string(data.size()) + " bytes of run-length data can hold");
    std::vector<std::uint8_t> image(total);
    std::vector<std::uint32_t> origin(total);
    std::uint64_t out = 0;
    std::size_t in = 0;
    while (out < total) {
      if (in >= data.size())
        return DecodeFailure("the gdk-pixbuf run-length data ends after " + std::to_string(out) + " of " +
                             std::to_string(total) + " bytes");
      const std::uint32_t control = data[in++];
      const bool repeat = (control & 128) != 0;
      const std::uint64_t count = repeat ? control - 128 : control;
      if (repeat && count == 0) return DecodeFailure("the gdk-pixbuf run-length data holds a run of 0 pixels");
      const std::size_t literal = repeat ? bpp : static_cast<std::size_t>(count) * bpp;
      if (literal > data.size() - in) return DecodeFailure("the gdk-pixbuf run-length data ends inside a run");
      if (out + count * bpp > total) return DecodeFailure("the gdk-pixbuf run-length data runs past the picture");
      for (std::uint64_t i = 0; i < count * bpp; ++i) {
        const std::size_t from = in + (repeat ? static_cast<std::size_t>(i % bpp) : static_cast<std::size_t>(i));
        image[out + i] = data[from];
        origin[out + i] = static_cast<std::uint32_t>(HeaderLength + from);
      }
      out += count * bpp;
      in += literal;
    }
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::size_t at = std::size_t{y} * rowstride + std::size_t{x} * bpp;
        put(std::size_t{y} * width + x, image.data() + at, origin[at]);
      }
  }
  DecodeResult result;
  result.Picture = std::move(picture);
  return result;
}

}  // namespace quorvel::pixels
