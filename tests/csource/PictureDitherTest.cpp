// SPDX-License-Identifier: GPL-3.0-or-later
// Narrowing, thresholds and dithering of pictures written as C source, on pictures whose
// result can be worked out by hand.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PictureSource.h"
#include "PixelLayout.h"

using namespace quorvel;
using namespace quorvel::csource;
using namespace quorvel::pixels;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a picture of width x height pixels that all share one colour. The count is multiplied in
// std::size_t, so a large size cannot overflow int.
PixelImage Flat(int width, int height, Rgba colour) {
  return PixelImage{width, height, std::vector<Rgba>(static_cast<std::size_t>(width) * height, colour)};
}

// Sets the format name first and then lets adjust change any field, including the format. The
// result comes straight from WritePictureSource, so its Error has to be checked before its bytes
// are read.
PictureSource Write(const PixelImage& picture, const std::string& format,
                    const std::function<void(PictureSourceRequest&)>& adjust) {
  PictureSourceRequest request;
  request.FormatName = format;
  adjust(request);
  return WritePictureSource(picture, request);
}

// Narrows each encoded element to one byte. This matches the expected values below only while
// elements are 8 bits wide, which they are when the request leaves ElementBits alone.
Bytes BytesOf(const PictureSource& source) {
  return Bytes(source.Encoded.Elements.begin(), source.Encoded.Elements.end());
}

// An opaque grey: the same level g in R, G and B, cast to a byte, so g must lie within 0 to 255.
Rgba Grey(int g) {
  return PackRgba(static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g));
}

// A one-pixel picture, the format and narrowing it is written with, and the exact bytes expected
// back.
struct NarrowCase {
  std::string Name;
  std::string Format;
  Rgba Pixel;
  Narrowing Rounding;
  Bytes Expected;
};

// Lets gtest print a case by its name instead of dumping its raw bytes.
void PrintTo(const NarrowCase& c, std::ostream* os) { *os << c.Name; }

class Narrowings : public ::testing::TestWithParam<NarrowCase> {};

// Writes a single pixel, so the output is just that pixel's encoding, in one or two bytes.
TEST_P(Narrowings, KeepHighBitsUnlessNearestIsAsked) {
  const NarrowCase& c = GetParam();
  const PictureSource source = Write(PixelImage{1, 1, {c.Pixel}}, c.Format, [&](auto& r) { r.Rounding = c.Rounding; });
  ASSERT_EQ(source.Error, "");
  EXPECT_EQ(BytesOf(source), c.Expected);
}

// Worked example for rgb565 of (0xFF, 0x07, 0x0F). Cutting keeps 31, 7>>2 = 1 and 15>>3 = 1,
// giving 0xF821, stored low byte first as 0x21, 0xF8. Nearest gives 7*63/255 ≈ 1.7 → 2 and
// 15*31/255 ≈ 1.8 → 2, giving 0xF842. In rgb332, 0x1F, 0x1F, 0x3F all cut to 0. Nearest rounds
// each up to 1, giving 1<<5 | 1<<2 | 1 = 0x25. In argb4444, alpha 0x7F is cut to 7 in the top
// nibble.
INSTANTIATE_TEST_SUITE_P(
    PlainLayout, Narrowings,
    ::testing::Values(
        NarrowCase{"Rgb565Cut", "rgb565", PackRgba(0xFF, 0x07, 0x0F), Narrowing::Truncate, {0x21, 0xF8}},
        NarrowCase{"Rgb565Nearest", "rgb565", PackRgba(0xFF, 0x07, 0x0F), Narrowing::Nearest, {0x42, 0xF8}},
        NarrowCase{"Rgb332Cut", "rgb332", PackRgba(0x1F, 0x1F, 0x3F), Narrowing::Truncate, {0x00}},
        NarrowCase{"Rgb332Nearest", "rgb332", PackRgba(0x1F, 0x1F, 0x3F), Narrowing::Nearest, {0x25}},
        NarrowCase{"Argb4444AlphaCut", "argb4444", PackRgba(0, 0, 0, 0x7F), Narrowing::Truncate, {0x00, 0x70}}),
    [](const auto& info) { return info.param.Name; });

// A grey ramp 0, 36, ... 252 in one byte of mono (1 white, leftmost pixel in the high bit).
PixelImage Ramp() {
  // The picture starts empty and is filled in row order, so pixel i holds grey 36*i.
  PixelImage ramp{8, 1, {}};
  for (int i = 0; i < 8; ++i) ramp.Pixels.push_back(Grey(36 * i));
  return ramp;
}

// One ramp written in a one-bit format with a threshold and an invert flag; the single expected
// byte covers all 8 pixels.
struct OneBitCase {
  std::string Name;
  std::string Format;
  int Threshold;
  bool Invert;
  std::uint8_t Expected;
};

void PrintTo(const OneBitCase& c, std::ostream* os) { *os << c.Name; }

class OneBit : public ::testing::TestWithParam<OneBitCase> {};

// Each case changes only Threshold and Invert, leaving the other request fields at their defaults.
TEST_P(OneBit, ThresholdAndInvert) {
  const OneBitCase& c = GetParam();
  const PictureSource source = Write(Ramp(), c.Format, [&](auto& r) {
    r.Threshold = c.Threshold;
    r.Invert = c.Invert;
  });
  ASSERT_EQ(source.Error, "");
  EXPECT_EQ(BytesOf(source), Bytes{c.Expected});
}

// Worked example on the ramp 0, 36, 72, 108, 144, 180, 216, 252. Threshold 128 lights the last
// four pixels (0x0F), 100 the last five (0x1F) and 200 the last two (0x03). Inverting 128 gives
// the other four (0xF0). In mono-lsb, with threshold 100, the three darkest pixels 0, 36 and 72
// are black. They are the leftmost, so they take bits 0 to 2 (0x07).
INSTANTIATE_TEST_SUITE_P(Mono, OneBit,
                         ::testing::Values(OneBitCase{"MidGrey", "mono", 128, false, 0x0F},
                                           OneBitCase{"Threshold100", "mono", 100, false, 0x1F},
                                           OneBitCase{"Threshold200", "mono", 200, false, 0x03},
                                           OneBitCase{"Inverted", "mono", 128, true, 0xF0},
                                           // XBM's bits: 1 black, leftmost pixel in the low bit.
                                           OneBitCase{"XbmThreshold100", "mono-lsb", 100, false, 0x07}),
                         [](const auto& info) { return info.param.Name; });

// A flat grey at 128 lights exactly half of the 4x4 cell. Each row is one byte, with the pixels in
// its high nibble: 0xA0 lights columns 0 and 2, and 0x50 lights columns 1 and 3, so the lit pixels
// form a checkerboard.
TEST(Dither, BayerOnMidGreyIsTheHalfOfItsMap) {
  const PictureSource source = Write(Flat(4, 4, Grey(128)), "mono", [](auto& r) { r.Dither = DitherMethod::Bayer; });
  ASSERT_EQ(source.Error, "");
  EXPECT_EQ(BytesOf(source), (Bytes{0xA0, 0x50, 0xA0, 0x50}));
}

// A dithering method, a flat grey level and how far the share of lit pixels may stray from
// level/255.
struct SpreadCase {
  std::string Name;
  DitherMethod Method;
  int GreyLevel;
  double Tolerance;  ///< of the share of white pixels
};

void PrintTo(const SpreadCase& c, std::ostream* os) { *os << c.Name; }

class Spreads : public ::testing::TestWithParam<SpreadCase> {};

// On a flat grey the share of white pixels is the grey's share of white.
TEST_P(Spreads, KeepTheMeanOfAFlatGrey) {
  // The picture is 32x32, so it has 1024 pixels packed into 128 mono bytes.
  const SpreadCase& c = GetParam();
  const PixelImage picture = Flat(32, 32, Grey(c.GreyLevel));
  const PictureSource source = Write(picture, "mono", [&](auto& r) { r.Dither = c.Method; });
  ASSERT_EQ(source.Error, "");
  int white = 0;
  // In mono a set bit is a white pixel, so the popcount summed over every byte counts the white
  // pixels.
  for (const std::uint32_t byte : source.Encoded.Elements) white += __builtin_popcount(byte);
  EXPECT_NEAR(white / 1024.0, c.GreyLevel / 255.0, c.Tolerance);
  // Both bounds fail a method that leaves a flat mid-range grey all black or all white, even if
  // the mean check happened to pass within its tolerance.
  EXPECT_GT(white, 0);
  EXPECT_LT(white, 1024);
}

// Grey 64 should light about 64/255 ≈ 25% of the pixels (≈ 257 of 1024), and grey 192 about 75%.
// Bayer is allowed a sixteenth either way.
INSTANTIATE_TEST_SUITE_P(Methods, Spreads,
                         ::testing::Values(SpreadCase{"FloydSteinbergDark", DitherMethod::FloydSteinberg, 64, 0.02},
                                           SpreadCase{"FloydSteinbergLight", DitherMethod::FloydSteinberg, 192, 0.02},
                                           // Atkinson spreads 6/8 of the error: greys drift towards the ends.
                                           SpreadCase{"AtkinsonDark", DitherMethod::Atkinson, 64, 0.1},
                                           SpreadCase{"AtkinsonLight", DitherMethod::Atkinson, 192, 0.1},
                                           SpreadCase{"BayerDark", DitherMethod::Bayer, 64, 1 / 16.0},
                                           SpreadCase{"BayerLight", DitherMethod::Bayer, 192, 1 / 16.0}),
                         [](const auto& info) { return info.param.Name; });

// Red 134 lies between the 5-bit levels 132 and 140: cut, every pixel is 132; dithered, the
// mean comes back to 134.
TEST(Dither, Rgb565MeanBetweenLevels) {
  // Every method is tried in both the plain and the LVGL layout, so 3 x 2 combinations in all.
  for (const DitherMethod method : {DitherMethod::None, DitherMethod::FloydSteinberg, DitherMethod::Bayer}) {
    for (const SourceLayout layout : {SourceLayout::Plain, SourceLayout::Lvgl}) {
      const PictureSource source = Write(Flat(16, 16, PackRgba(134, 0, 0)), "rgb565", [&](auto& r) {
        r.Dither = method;
        r.Layout = layout;
      });
      ASSERT_EQ(source.Error, "");
      double sum = 0;
      const Bytes bytes = BytesOf(source);
      // Elements come in little-endian pairs, so the red field is the top 5 bits of the second
      // byte.
      for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const int level = bytes[i + 1] >> 3;
        // Widens the 5-bit level back to 8 bits by repeating its top bits. Level 16 gives 128 | 4
        // = 132 and level 17 gives 136 | 4 = 140, so 134 can only come out as a mix of those two.
        sum += (level << 3) | (level >> 2);
      }
      // 16x16 = 256 pixels; the tolerance of 0.5 separates 132, 133 and 134.
      const double mean = sum / 256;
      // LVGL lays even opaque pixels over black: 134 becomes 133 first.
      const double wanted = method == DitherMethod::None ? 132 : layout == SourceLayout::Lvgl ? 133 : 134;
      EXPECT_NEAR(mean, wanted, 0.5) << static_cast<int>(method) << " layout " << static_cast<int>(layout);
    }
  }
}

// Each write pairs an option with a format or value the writer rejects. Only a non-empty Error is
// checked, not its wording.
TEST(Dither, Refusals) {
  const PixelImage picture = Flat(2, 2, Grey(100));
  EXPECT_NE(Write(picture, "rgb565", [](auto& r) { r.Threshold = 100; }).Error, "");
  EXPECT_NE(Write(picture, "gray8", [](auto& r) { r.Invert = true; }).Error, "");
  EXPECT_NE(Write(picture, "indexed4", [](auto& r) { r.Dither = DitherMethod::Atkinson; }).Error, "");
  EXPECT_NE(Write(picture, "mono", [](auto& r) { r.Threshold = 0; }).Error, "");
}

}  // namespace
