// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestPictures.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <stdexcept>

namespace quorvel::test {

namespace {

using pixels::PackRgba;
using pixels::PixelImage;
using pixels::Rgba;

/// Channel widths in bits as the format's documentation states them (0: not stored).
struct Precision {
  // Widths in bits, in aggregate order, so the fifth initializer sets gray; a width of 0 means the
  // format stores no such channel.
  int red = 0, green = 0, blue = 0, alpha = 0;
  // The three colour channels must come back equal and are judged against the luma of the
  // original, not channel by channel.
  bool gray = false;
  // Set together with gray: each pixel must land on black or white by a threshold at mid-grey.
  bool mono = false;
  // Widths stay 0 because palette formats are judged by exactness or by average error, never by a
  // per-channel step.
  bool indexed = false;
  // Only the alpha channel is judged; whatever colour comes back is ignored.
  bool alphaOnly = false;
};

// Unknown names give nullopt, which ExpectWithinPrecision turns into a fatal assertion, so each
// new format needs an entry here; the names starting with alpha, mono and indexed are matched by
// prefix.
std::optional<Precision> PrecisionOf(std::string_view name) {
  if (name == "rgb888" || name == "bgr888" || name == "xrgb8888" || name == "bgrx8888") return Precision{8, 8, 8, 0};
  if (name == "rgba8888" || name == "bgra8888" || name == "argb8888" || name == "abgr8888")
    return Precision{8, 8, 8, 8};
  if (name == "rgb565" || name == "bgr565" || name == "rgb565be" || name == "bgr565be") return Precision{5, 6, 5, 0};
  if (name == "argb8565") return Precision{5, 6, 5, 8};
  if (name == "argb1555" || name == "rgba5551") return Precision{5, 5, 5, 1};
  if (name == "argb4444" || name == "rgba4444") return Precision{4, 4, 4, 4};
  if (name == "rgb332") return Precision{3, 3, 2, 0};
  if (name == "gray8") return Precision{8, 8, 8, 0, true};
  if (name == "gray-alpha") return Precision{8, 8, 8, 8, true};
  if (name.starts_with("alpha")) {
    // The digits after the five letters of "alpha" give the alpha width, so "alpha8" yields 8.
    Precision p{0, 0, 0, std::atoi(name.data() + 5)};
    p.alphaOnly = true;
    return p;
  }
  if (name.starts_with("mono")) {
    Precision p{1, 1, 1, 0, true};
    p.mono = true;
    return p;
  }
  if (name.starts_with("indexed")) {
    Precision p;
    p.indexed = true;
    return p;
  }
  return std::nullopt;
}

// Byte k of a packed colour: 0 red, 1 green, 2 blue, 3 alpha, the order EncodePng writes and Luma
// weights.
int Channel(Rgba c, int k) { return static_cast<int>((c >> (8 * k)) & 0xFF); }

// Lays c over background by c's alpha, rounded to nearest: alpha 128 and a channel of 200 over 0
// gives (25600 + 127) / 255 = 100.
Rgba Over(Rgba c, Rgba background) {
  const int a = Channel(c, 3);
  int out[3];
  for (int k = 0; k < 3; ++k) out[k] = (Channel(c, k) * a + Channel(background, k) * (255 - a) + 127) / 255;
  return PackRgba(static_cast<std::uint8_t>(out[0]), static_cast<std::uint8_t>(out[1]),
                  static_cast<std::uint8_t>(out[2]));
}

// Rec. 601 weights on the 0 to 255 scale, the grey a gray format is expected to store.
double Luma(Rgba c) { return 0.299 * Channel(c, 0) + 0.587 * Channel(c, 1) + 0.114 * Channel(c, 2); }

/// Half a step of a channel of that many bits, rounded up: what narrowing and widening by bit
/// replication may move a value.
int Tolerance(int bits) { return bits >= 8 ? 0 : (255 + (1 << bits) - 2) / (2 * ((1 << bits) - 1)) + 1; }

}  // namespace

// Built once on first call; the returned reference stays valid for the whole run.
const std::vector<std::string>& TestPictureNames() {
  static const std::vector<std::string> names = {"gradient", "alpha", "onebit"};
  return names;
}

// Any name outside TestPictureNames throws std::invalid_argument.
PixelImage TestPicture(const std::string& name) {
  PixelImage p;
  if (name == "gradient") {
    p.Width = 13;
    p.Height = 7;
    // Red runs 0 to 255 across the 13 columns (x * 255 / 12 reaches 255 at x = 12), green across
    // the 7 rows, and blue wraps modulo 256.
    for (int y = 0; y < p.Height; ++y)
      for (int x = 0; x < p.Width; ++x)
        p.Pixels.push_back(PackRgba(static_cast<std::uint8_t>(x * 255 / 12), static_cast<std::uint8_t>(y * 255 / 6),
                                    static_cast<std::uint8_t>((x * 19 + y * 41) & 0xFF)));
  } else if (name == "alpha") {
    p.Width = 9;
    p.Height = 5;
    // Pixel 0 is fully transparent and pixel 1 fully opaque; the rest ramp as i * 255 / 44, so
    // pixel 44 is opaque too; colour values above 255 wrap in the uint8_t cast.
    for (int i = 0; i < p.Width * p.Height; ++i)
      p.Pixels.push_back(PackRgba(static_cast<std::uint8_t>(i * 53), static_cast<std::uint8_t>(255 - i * 5),
                                  static_cast<std::uint8_t>(i * 29 + 7),
                                  static_cast<std::uint8_t>(i == 0   ? 0
                                                            : i == 1 ? 255
                                                                     : i * 255 / 44)));
  } else if (name == "onebit") {
    p.Width = 11;
    p.Height = 3;
    for (int y = 0; y < p.Height; ++y)
      for (int x = 0; x < p.Width; ++x) {
        // Column 10 is always white, so the last column of the odd width is always exercised.
        const bool on = (x * 7 + y * 3) % 5 < 2 || x == 10;
        p.Pixels.push_back(on ? PackRgba(255, 255, 255) : PackRgba(0, 0, 0));
      }
  } else {
    throw std::invalid_argument("no test picture " + name);
  }
  return p;
}

void ExpectWithinPrecision(const pixels::PixelFormat& format, const PixelImage& original, const PixelImage& back,
                           Rgba background, bool quantized) {
  const std::optional<Precision> precision = PrecisionOf(format.Name);
  // An ASSERT inside a void function returns from it on failure, so the checks below never run
  // without a model.
  ASSERT_TRUE(precision) << "no precision model for " << format.Name << ": add one";
  // Sizes must match before pixels are compared pairwise by index.
  ASSERT_EQ(back.Pixels.size(), original.Pixels.size());
  const Precision& p = *precision;
  if (p.indexed) {
    if (!quantized) {
      // Without quantizing, the picture already fits the palette and must come back exactly.
      EXPECT_EQ(back.Pixels, original.Pixels) << format.Name << ": a picture that fits the palette comes back exactly";
      return;
    }
    // The colours used may not exceed what a BitsPerPixel-wide index can address.
    EXPECT_LE(std::set<Rgba>(back.Pixels.begin(), back.Pixels.end()).size(), std::size_t{1} << format.BitsPerPixel);
    double error = 0;
    for (std::size_t i = 0; i < back.Pixels.size(); ++i)
      for (int k = 0; k < 4; ++k) error += std::abs(Channel(back.Pixels[i], k) - Channel(original.Pixels[i], k));
    // Noise would be about 85 off on average; two or four colours for a gradient are about 50.
    const double bound = format.BitsPerPixel <= 2 ? 64.0 : 32.0;
    // The summed error is divided by four channels times the pixel count, giving the mean absolute
    // error per channel.
    EXPECT_LT(error / (4.0 * back.Pixels.size()), bound) << format.Name << ": reduced colours far from the picture";
    return;
  }
  for (std::size_t i = 0; i < back.Pixels.size(); ++i) {
    // A format without alpha is expected to hold the original laid over background, not the
    // original itself.
    const Rgba before = p.alpha > 0 ? original.Pixels[i] : Over(original.Pixels[i], background);
    const Rgba after = back.Pixels[i];
    const std::string where = std::string(format.Name) + " pixel " + std::to_string(i);
    if (p.alphaOnly) {
      EXPECT_LE(std::abs(Channel(after, 3) - Channel(before, 3)), Tolerance(p.alpha)) << where;
      continue;
    }
    if (p.gray) {
      EXPECT_TRUE(Channel(after, 0) == Channel(after, 1) && Channel(after, 1) == Channel(after, 2)) << where;
      const double luma = Luma(before);
      if (p.mono) {
        // Pixels whose luma lies within 2 of the threshold are skipped because rounding may send
        // them either way.
        if (std::abs(luma - 127.5) > 2) {
          EXPECT_EQ(Channel(after, 0), luma > 127.5 ? 255 : 0) << where;
        }
      } else {
        // The stored grey may differ from the exact luma by at most 1.5.
        EXPECT_LE(std::abs(Channel(after, 0) - luma), 1.5) << where;
      }
    } else {
      // For rgb565, red at 5 bits allows (255 + 30) / 62 + 1 = 5 and green at 6 bits allows 317 /
      // 126 + 1 = 3.
      const int bits[3] = {p.red, p.green, p.blue};
      for (int k = 0; k < 3; ++k)
        EXPECT_LE(std::abs(Channel(after, k) - Channel(before, k)), Tolerance(bits[k])) << where << " channel " << k;
    }
    // A format without alpha must come back fully opaque.
    if (p.alpha > 0)
      EXPECT_LE(std::abs(Channel(after, 3) - Channel(before, 3)), Tolerance(p.alpha)) << where << " alpha";
    else
      EXPECT_EQ(Channel(after, 3), 255) << where << " alpha";
  }
}

// Returns an empty string when libpng fails at either step.
std::string EncodePng(const PixelImage& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.Width);
  image.height = static_cast<png_uint_32>(picture.Height);
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba;
  for (const Rgba c : picture.Pixels)
    for (int k = 0; k < 4; ++k) rgba.push_back(static_cast<std::uint8_t>(c >> (8 * k)));
  png_alloc_size_t size = 0;
  // With a null buffer libpng only stores the size the file needs in size.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) return {};
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr)) return {};
  // The second call stores the bytes actually written, so the string is trimmed to that.
  bytes.resize(size);
  return bytes;
}

PixelImage DecodePng(const std::string& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
  // Set after the header is read so libpng converts whatever the file holds into 8-bit RGBA.
  image.format = PNG_FORMAT_RGBA;
  // PNG_IMAGE_SIZE gives the buffer bytes for the width, height and format just set.
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return {};
  PixelImage picture;
  picture.Width = static_cast<int>(image.width);
  picture.Height = static_cast<int>(image.height);
  // The i + 3 bound never reads past the buffer, and a trailing partial pixel would be dropped.
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
    picture.Pixels.push_back(PackRgba(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]));
  return picture;
}

}  // namespace quorvel::test
