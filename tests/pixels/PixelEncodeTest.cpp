// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "FormatCodec.h"
#include "PixelFormat.h"
#include "PixelLayout.h"

using namespace quorvel::pixels;

namespace {

// One case of the encode/decode round trip: a format, an element width of 8, 16 or 32 bits, a
// picture size, row padding, a start offset and where the palette comes from.
struct RoundTrip {
  const PixelFormat* Format;
  int ElementBits;
  int Width;
  int Height;
  int ExtraStride;  ///< bytes of padding after each row (0: packed rows)
  // Bytes before the first row, copied into the layout's OffsetBytes.
  std::size_t Offset;
  // Given or InlineBgra for indexed formats; AllRoundTrips sets None for every other format.
  PaletteSource Palette;
};

// Builds the gtest name of a case, such as rgb565_e16_9x10_pad3_off5; dashes become underscores
// because gtest parameter names may hold only letters, digits and underscores.
std::string NameOf(const RoundTrip& t) {
  std::string name(t.Format->Name);
  for (char& ch : name)
    if (ch == '-') ch = '_';
  name += "_e" + std::to_string(t.ElementBits) + "_" + std::to_string(t.Width) + "x" + std::to_string(t.Height);
  if (t.ExtraStride) name += "_pad" + std::to_string(t.ExtraStride);
  if (t.Offset) name += "_off" + std::to_string(t.Offset);
  if (t.Palette == PaletteSource::InlineBgra) name += "_inline";
  return name;
}

// Lets gtest print a failing parameter by its name rather than as raw bytes.
void PrintTo(const RoundTrip& t, std::ostream* os) { *os << NameOf(t); }

// Crosses every format with three element widths, four sizes (one with no padding or offset,
// others with odd widths, padding and offsets) and the palette sources that apply.
std::vector<RoundTrip> AllRoundTrips() {
  std::vector<RoundTrip> trips;
  for (const PixelFormat& format : AllPixelFormats())
    for (int elementBits : {8, 16, 32})
      for (auto [width, height, extra, offset] :
           {std::tuple{1, 1, 0, std::size_t{0}}, std::tuple{13, 3, 0, std::size_t{0}},
            std::tuple{9, 10, 3, std::size_t{5}}, std::tuple{7, 17, 1, std::size_t{2}}})
        for (PaletteSource palette : {PaletteSource::Given, PaletteSource::InlineBgra}) {
          // A non-indexed format gets one case per shape, not two, since it has no palette to
          // inline.
          if (!format.Indexed && palette == PaletteSource::InlineBgra) continue;
          trips.push_back(
              {&format, elementBits, width, height, extra, offset, format.Indexed ? palette : PaletteSource::None});
        }
  return trips;
}

PixelLayout LayoutOf(const RoundTrip& t, const std::vector<Rgba>& palette) {
  PixelLayout layout;
  layout.Format = t.Format;
  layout.Width = t.Width;
  layout.Height = t.Height;
  layout.OffsetBytes = t.Offset;
  layout.Palette = t.Palette;
  layout.PaletteColours = palette;
  // Stride is set only when padding is asked for; otherwise StrideBytes keeps its default. The
  // stride is a packed row plus the extra bytes.
  if (t.ExtraStride) layout.StrideBytes = static_cast<int>(RowBytes(layout)) + t.ExtraStride;
  return layout;
}

/// How far a channel of w bits may land from the 8-bit value it was given: half a step.
int Tolerance(ChannelBits bits) {
  // Channels of 8 bits or more must come back exactly, and an absent channel (width 0) has nothing
  // to compare.
  if (bits.Width == 0 || bits.Width >= 8) return 0;
  const int top = (1 << bits.Width) - 1;
  // This is ceil(255 / (2 * top)) plus one for rounding. For 5 bits: top = 31, (255 + 61) / 62 =
  // 5, tolerance 6; for 1 bit: top = 1, 128 + 1 = 129.
  return (255 + 2 * top - 1) / (2 * top) + 1;
}

// Byte i of a packed colour, 0 being the lowest; the test code reads byte 0 as red.
int Channel(Rgba c, int i) { return static_cast<int>((c >> (8 * i)) & 0xFF); }

/// A random picture of what the format can hold at all: grey for the grey formats, opaque
/// where there is no alpha, black where there is only alpha, palette colours for indices.
std::vector<Rgba> Picture(const RoundTrip& t, const FormatCodec& codec, const std::vector<Rgba>& palette,
                          std::mt19937& random) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<Rgba> pixels(static_cast<std::size_t>(t.Width) * static_cast<std::size_t>(t.Height));
  for (Rgba& p : pixels) {
    if (t.Format->Indexed) {
      // Indexed pictures use only palette colours, so decoding must give them back exactly.
      p = palette[static_cast<std::size_t>(byte(random)) % palette.size()];
      continue;
    }
    // A channel the codec lacks is drawn as 0, so the expected and decoded values agree.
    const auto v = [&](ChannelBits bits) { return static_cast<std::uint8_t>(bits.Width ? byte(random) : 0); };
    std::uint8_t r = v(codec.Red), g = v(codec.Green), b = v(codec.Blue);
    // Grey formats get equal red, green and blue, taken from the red draw.
    if (codec.Gray) g = b = r;
    // Without an alpha channel the pixel is opaque, since an opaque result is what can come back.
    p = PackRgba(r, g, b, codec.Alpha.Width ? static_cast<std::uint8_t>(byte(random)) : 255);
  }
  return pixels;
}

class EncodeRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(EncodeRoundTrip, DecodeGivesThePictureBackWithinTheFormatsPrecision) {
  const RoundTrip& t = GetParam();
  const FormatCodec& codec = *CodecOf(t.Format);
  // The seed comes only from width and element width, so each case draws the same picture on every
  // run.
  std::mt19937 random(static_cast<unsigned>(t.Width * 131 + t.ElementBits));
  std::vector<Rgba> palette;
  // An indexed format gets 2^BitsPerPixel palette entries; the uint8 casts let i * 37 wrap, and
  // 200 + i % 56 keeps alpha at or below 255.
  for (int i = 0; i < (t.Format->Indexed ? 1 << t.Format->BitsPerPixel : 0); ++i)
    palette.push_back(PackRgba(static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i),
                               static_cast<std::uint8_t>(i * 11), static_cast<std::uint8_t>(200 + i % 56)));
  const PixelLayout layout = LayoutOf(t, palette);
  PixelImage image{t.Width, t.Height, Picture(t, codec, palette, random)};

  const std::vector<std::uint32_t> elements = EncodePixels(image, layout, t.ElementBits);
  const std::size_t elementBytes = static_cast<std::size_t>(t.ElementBits / 8);
  // Element count is the needed bytes rounded up to whole elements: 10 bytes in 32-bit elements
  // give 3.
  ASSERT_EQ(elements.size(), (NeededBytes(layout) + elementBytes - 1) / elementBytes);
  // Shifting by ElementBits - 1 and then by 1 keeps the shift below 32, which a single shift by 32
  // would not for 32-bit elements; any bit left over means the element overflowed its width.
  for (std::uint32_t e : elements) ASSERT_EQ(e >> (t.ElementBits - 1) >> 1, 0u) << "an element wider than its type";

  const DecodeResult decoded = DecodePixels({elements, t.ElementBits}, layout);
  ASSERT_TRUE(decoded.Picture) << decoded.Error;
  const std::vector<Rgba>& back = decoded.Picture->Image.Pixels;
  ASSERT_EQ(back.size(), image.Pixels.size());
  // Per-channel tolerance in the same order Channel numbers the bytes.
  const int tolerance[4] = {Tolerance(codec.Red), Tolerance(codec.Green), Tolerance(codec.Blue),
                            Tolerance(codec.Alpha)};
  for (std::size_t i = 0; i < back.size(); ++i)
    for (int ch = 0; ch < 4; ++ch)
      ASSERT_LE(std::abs(Channel(back[i], ch) - Channel(image.Pixels[i], ch)), t.Format->Indexed ? 0 : tolerance[ch])
          << "pixel " << i << " channel " << ch << std::hex << ": gave 0x" << image.Pixels[i] << ", got 0x" << back[i];

  // What came back is exactly representable: a second trip changes nothing, bit for bit.
  const std::vector<std::uint32_t> again = EncodePixels(decoded.Picture->Image, layout, t.ElementBits);
  EXPECT_EQ(again, elements);
}

// Each instantiated test is named by NameOf rather than by its index.
INSTANTIATE_TEST_SUITE_P(AllFormats, EncodeRoundTrip, testing::ValuesIn(AllRoundTrips()),
                         [](const testing::TestParamInfo<RoundTrip>& info) { return NameOf(info.param); });

// Encodes a row-major picture of one named format. Height is the pixel count divided by width, so
// a partial last row is dropped.
std::vector<std::uint32_t> Encode(const char* format, std::vector<Rgba> pixels, int width, int elementBits,
                                  int stride = 0) {
  PixelLayout layout;
  layout.Format = FindPixelFormat(format);
  layout.Width = width;
  layout.Height = static_cast<int>(pixels.size()) / width;
  layout.StrideBytes = stride;
  return EncodePixels({layout.Width, layout.Height, std::move(pixels)}, layout, elementBits);
}

constexpr Rgba Red = PackRgba(255, 0, 0);
constexpr Rgba White = PackRgba(255, 255, 255);
constexpr Rgba Black = PackRgba(0, 0, 0);

TEST(EncodePixels, WritesTheValuesGeneratorsWrite) {
  // Red in rgb565 is 0xF800. As 8-bit elements the low byte comes first, and the be variant
  // reverses the byte order in both element widths.
  EXPECT_EQ(Encode("rgb565", {Red}, 1, 16), std::vector<std::uint32_t>{0xF800});
  EXPECT_EQ(Encode("rgb565", {Red}, 1, 8), (std::vector<std::uint32_t>{0x00, 0xF8}));
  EXPECT_EQ(Encode("rgb565be", {Red}, 1, 8), (std::vector<std::uint32_t>{0xF8, 0x00}));
  EXPECT_EQ(Encode("rgb565be", {Red}, 1, 16), std::vector<std::uint32_t>{0x00F8});
  // PackRgba(1, 2, 3, 4) is red 1 ... alpha 4, so an argb word holds alpha in its top byte.
  EXPECT_EQ(Encode("argb8888", {PackRgba(1, 2, 3, 4)}, 1, 32), std::vector<std::uint32_t>{0x04010203});
  EXPECT_EQ(Encode("argb8888", {PackRgba(1, 2, 3, 4)}, 1, 8), (std::vector<std::uint32_t>{4, 1, 2, 3}));
  EXPECT_EQ(Encode("bgra8888", {PackRgba(1, 2, 3, 4)}, 1, 8), (std::vector<std::uint32_t>{3, 2, 1, 4}));
  // The X byte is written as 0 like image2cpp's 0x00RRGGBB words.
  EXPECT_EQ(Encode("xrgb8888", {PackRgba(1, 2, 3, 4)}, 1, 32), std::vector<std::uint32_t>{0x00010203});
  // Ten pixels take two bytes a row; the six unused bits stay 0.
  const std::vector<Rgba> row = {White, Black, Black, Black, Black, Black, Black, Black, Black, White};
  // In mono, pixel 0 is the top bit and white is 1, so the tenth pixel sets 0x40 of the second
  // byte. mono-lsb fills from bit 0 and, by these values, writes white as 0.
  EXPECT_EQ(Encode("mono", row, 10, 8), (std::vector<std::uint32_t>{0x80, 0x40}));
  EXPECT_EQ(Encode("mono-lsb", row, 10, 8), (std::vector<std::uint32_t>{0xFE, 0x01}));
  // A stride of 3 adds one padding byte, written as 0.
  EXPECT_EQ(Encode("mono", row, 10, 8, 3), (std::vector<std::uint32_t>{0x80, 0x40, 0x00}));
  // Red and green give about 0.299 * 255 and 0.587 * 255, the luma weights.
  EXPECT_EQ(Encode("gray8", {PackRgba(255, 0, 0), PackRgba(0, 255, 0)}, 2, 8), (std::vector<std::uint32_t>{76, 150}));
}

TEST(EncodePixels, PicksTheNearestPaletteColourAndWritesAnInlinePalette) {
  PixelLayout layout;
  layout.Format = FindPixelFormat("indexed1");
  layout.Width = 3;
  layout.Height = 1;
  layout.Palette = PaletteSource::InlineBgra;
  layout.PaletteColours = {PackRgba(0, 0, 0), PackRgba(250, 250, 250, 128)};
  const std::vector<std::uint32_t> elements = EncodePixels(
      {3, 1, {PackRgba(10, 10, 10), PackRgba(240, 255, 240, 128), PackRgba(200, 200, 200, 128)}}, layout, 8);
  // The inline palette comes first as B, G, R, A per entry. The pixels then pick entries 0, 1, 1,
  // matching by alpha as well as colour, which packs MSB first into 011 followed by five zero
  // bits, 0x60.
  EXPECT_EQ(elements, (std::vector<std::uint32_t>{0, 0, 0, 255, 250, 250, 250, 128, 0x60}));
}

TEST(EncodePixels, RefusesWhatItCannotWrite) {
  PixelLayout layout;
  layout.Format = FindPixelFormat("rgb888");
  layout.Width = 2;
  layout.Height = 1;
  // Each refusal returns an empty vector rather than a partial result.
  EXPECT_TRUE(EncodePixels({1, 1, {Red}}, layout, 8).empty()) << "picture and layout differ in size";
  EXPECT_TRUE(EncodePixels({2, 1, {Red}}, layout, 8).empty()) << "fewer pixels than the size says";
  // Only 8, 16 and 32-bit elements are written.
  EXPECT_TRUE(EncodePixels({2, 1, {Red, Red}}, layout, 24).empty()) << "24-bit elements";
  layout.Format = FindPixelFormat("indexed4");
  layout.Palette = PaletteSource::InlineBgra;
  EXPECT_TRUE(EncodePixels({2, 1, {Red, Red}}, layout, 8).empty()) << "an inline palette needs its colours";
  layout.Format = nullptr;
  EXPECT_TRUE(EncodePixels({2, 1, {Red, Red}}, layout, 8).empty());
  // 65535 rows of 2 GiB strides: refused without taking the memory.
  layout.Format = FindPixelFormat("gray8");
  layout.Palette = PaletteSource::None;
  layout.Width = 1;
  layout.Height = 65535;
  layout.StrideBytes = 0x7FFFFFFF;
  // 65535 rows of 0x7FFFFFFF bytes come to about 1.4e14 bytes, so the size must be checked before
  // anything is allocated.
  EXPECT_TRUE(EncodePixels({1, 65535, std::vector<Rgba>(65535, Red)}, layout, 8).empty());
}

}  // namespace
