// SPDX-License-Identifier: GPL-3.0-or-later
#include "DecodedImage.h"

#include <png.h>

#include <cstring>

namespace {

// Builds the number from the highest byte down, shifting left by 8 each step, so the bytes read as
// little-endian; for example, the bytes 0x36 0x00 0x00 0x00 give 54. The caller must keep at +
// size within the string, and DecodeBmp's reads all end by byte 34.
std::uint32_t Le(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return v;
}

}  // namespace

std::uint32_t DecodedImage::Color(std::int32_t x, std::int32_t y) const {
  // Rgb is row-major with 3 bytes a pixel, so pixel (2, 1) of a picture 4 wide starts at byte (1 *
  // 4 + 2) * 3 = 18; x and y are not checked against the size.
  const std::size_t at = (static_cast<std::size_t>(y) * Width + x) * 3;
  return Rgb[at] | Rgb[at + 1] << 8 | static_cast<std::uint32_t>(Rgb[at + 2]) << 16;
}

DecodedImage DecodeBmp(const std::string& bytes) {
  DecodedImage image;
  // Fewer than 54 bytes cannot hold the file header and the info header fields read below; such
  // input returns the default 0 x 0 image, which Valid() rejects.
  if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return image;
  const auto width = static_cast<std::int32_t>(Le(bytes, 18, 4));
  const auto height = static_cast<std::int32_t>(Le(bytes, 22, 4));
  const std::uint32_t offset = Le(bytes, 10, 4);
  // Bits per pixel must be 32 and compression 0; a negative height, which would mean top-down
  // rows, fails height < 1.
  if (Le(bytes, 28, 2) != 32 || Le(bytes, 30, 4) != 0 || width < 1 || height < 1) return image;
  // The stored size must match, and the pixels must end exactly at the end of the file; the sum is
  // taken in 64 bits so that width * height cannot wrap. A 2 x 2 file with offset 54 must be 70
  // bytes, and this keeps every read in the loop inside the buffer.
  if (Le(bytes, 2, 4) != bytes.size() || offset + std::uint64_t(width) * height * 4 != bytes.size()) return image;
  image.Width = width;
  image.Height = height;
  image.Rgb.resize(static_cast<std::size_t>(width) * height * 3);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      // Stored rows are bottom-up, so output row y comes from stored row height - 1 - y; each
      // stored pixel is B, G, R plus a fourth byte that is skipped.
      const std::size_t from = offset + (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
      const std::size_t to = (static_cast<std::size_t>(y) * width + x) * 3;
      image.Rgb[to] = static_cast<std::uint8_t>(bytes[from + 2]);
      image.Rgb[to + 1] = static_cast<std::uint8_t>(bytes[from + 1]);
      image.Rgb[to + 2] = static_cast<std::uint8_t>(bytes[from]);
    }
  }
  return image;
}

DecodedImage DecodePng(const std::string& bytes) {
  DecodedImage image;
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  // libpng's simplified reader needs the zeroed struct with only its version set; a buffer it
  // cannot parse leaves the image invalid.
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return image;
  // What the file itself holds, before the simplified reader converts anything.
  const bool rgb8 = png.format == PNG_FORMAT_RGB;
  // Asking for RGB output makes PNG_IMAGE_SIZE width * height * 3 with unpadded rows, which is the
  // layout of Rgb.
  png.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png));
  // A row stride of 0 means packed rows. A file whose own format was not 8-bit RGB is turned away
  // after reading, even though libpng converted it.
  if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr) || !rgb8) {
    png_image_free(&png);
    return image;
  }
  image.Width = static_cast<std::int32_t>(png.width);
  image.Height = static_cast<std::int32_t>(png.height);
  image.Rgb = std::move(pixels);
  return image;
}
