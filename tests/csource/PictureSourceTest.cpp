// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CompilePass.h"
#include "PictureSource.h"
#include "PixelLayout.h"
#include "TestPictures.h"

using namespace quorvel;
using namespace quorvel::csource;
using namespace quorvel::pixels;
using namespace quorvel::test;

namespace {

/// Decodes what WritePictureSource encoded, with the layout it reports.
PixelImage DecodeBack(const PictureSource& source) {
  // Decodes with the layout the writer reports, not the one that was asked for, so any difference
  // between the two shows up here.
  const DecodeResult result =
      DecodePixels(ElementSpan{source.Encoded.Elements, source.Encoded.ElementBits}, source.Layout);
  EXPECT_TRUE(result.Picture) << result.Error;
  // On failure the EXPECT above records it and an empty image is returned, so the caller's size
  // assertions fail next.
  return result.Picture ? result.Picture->Image : PixelImage{};
}

// A writable format, a named test picture, the stride alignment in bytes and the element width in
// bits.
struct RoundTripCase {
  std::string format;
  std::string picture;
  int strideAlign;
  int elementBits;
};

// gtest parameter names allow only letters, digits and underscores, so the dash in names like
// mono-lsb becomes '_'.
std::string CaseName(const RoundTripCase& c) {
  std::string name =
      c.format + "_" + c.picture + "_align" + std::to_string(c.strideAlign) + "_bits" + std::to_string(c.elementBits);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << CaseName(c); }

// Every writable format gets each test picture at alignment 1 with 8-bit elements. The gradient is
// also written at alignment 7. Formats of 16 or 32 bits a pixel also get "alpha" with elements as
// wide as a pixel.
std::vector<RoundTripCase> AllCases() {
  std::vector<RoundTripCase> cases;
  for (const PixelFormat& format : AllPixelFormats()) {
    if (!format.Writable) continue;
    for (const std::string& picture : TestPictureNames()) {
      cases.push_back({std::string(format.Name), picture, 1, 8});
      // An odd stride: rows padded to a multiple of 7 bytes.
      if (picture == "gradient") cases.push_back({std::string(format.Name), picture, 7, 8});
    }
    // Pixels as wide as an element: one value a pixel.
    if (format.BitsPerPixel == 16 || format.BitsPerPixel == 32)
      cases.push_back({std::string(format.Name), "alpha", 1, format.BitsPerPixel});
  }
  return cases;
}

class PictureSourceRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// picture -> elements -> picture gives the picture back within what the format holds, and a
// second trip changes nothing.
TEST_P(PictureSourceRoundTrip, ComesBackWithinTheFormatsPrecision) {
  // The background is set for the compositing the format may need, and the precision check uses it
  // too.
  const RoundTripCase& c = GetParam();
  const PixelImage picture = TestPicture(c.picture);
  PictureSourceRequest request;
  request.FormatName = c.format;
  request.StrideAlign = c.strideAlign;
  request.ElementBits = c.elementBits;
  request.Background = PackRgba(0x20, 0x40, 0x60);
  // The nearest value, which the precision checked describes (the default cut is pinned in
  // lvgl_image_test).
  request.Rounding = Narrowing::Nearest;
  const PictureSource source = WritePictureSource(picture, request);
  ASSERT_EQ(source.Error, "");
  // Rows may be padded, but the stride must still be a whole multiple of the alignment asked for.
  EXPECT_EQ(source.Encoded.StrideBytes % c.strideAlign, 0);
  const PixelImage back = DecodeBack(source);
  ASSERT_EQ(back.Width, picture.Width);
  ASSERT_EQ(back.Height, picture.Height);
  // Whether the writer quantized is passed on, so the precision check knows whether palette
  // reduction may have moved colours.
  ExpectWithinPrecision(*FindPixelFormat(c.format), picture, back, request.Background, source.Quantized);

  // Writing the decoded picture again must be stable: it already fits the format, so nothing is
  // quantized and decoding gives the same pixels.
  const PictureSource again = WritePictureSource(back, request);
  ASSERT_EQ(again.Error, "");
  EXPECT_FALSE(again.Quantized) << "a reduced picture fits its palette";
  EXPECT_EQ(DecodeBack(again).Pixels, back.Pixels) << "a second round trip changed the picture";
}

// The case list is built once, from AllPixelFormats, when the suite is instantiated.
INSTANTIATE_TEST_SUITE_P(EveryWritableFormat, PictureSourceRoundTrip, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return CaseName(info.param); });

// An operation log that discards every line, so compiling prints nothing.
class SilentLog : public OperationLog {
 public:
  void LogLine(std::string) override {}
};

// The default source, pasted into the windows and compiled, holds the picture's R, G, B bytes
// (alpha laid over the background first).
TEST(PictureSource, DefaultSourceCompilesToThePictureBytes) {
  // The default request is rgb888, as the refusals below show. Only the background is set, to
  // white.
  const PixelImage picture = TestPicture("alpha");
  PictureSourceRequest request;
  request.Background = PackRgba(255, 255, 255);
  const PictureSource source = WritePictureSource(picture, request);
  ASSERT_EQ(source.Error, "");
  EXPECT_TRUE(source.Composited);
  auto store = std::make_unique<ValueStore>();
  SilentLog log;
  ASSERT_TRUE(RunCompilePass(*store, std::u16string(source.Text.begin(), source.Text.end()), log));
  // One value per channel per pixel, plus the 0 that the closing brace adds.
  ASSERT_EQ(store->ValueCount, 3 * picture.Width * picture.Height + 1);
  for (int i = 0; i < picture.Width * picture.Height; ++i) {
    const Rgba c = picture.Pixels[static_cast<std::size_t>(i)];
    // Channel k is read from bits 8k, so R is the low byte and alpha the top byte of an Rgba.
    const int a = static_cast<int>(c >> 24);
    for (int k = 0; k < 3; ++k) {
      const int channel = static_cast<int>((c >> (8 * k)) & 0xFF);
      // Blends over white with rounding. For example, channel 0 at alpha 128 gives (0 + 255*127 +
      // 127)/255 = 127.
      const int expected = (channel * a + 255 * (255 - a) + 127) / 255;
      ASSERT_EQ(store->ValueBuffer[3 * i + k], expected) << "pixel " << i << " channel " << k;
    }
  }
}

// indexed2 holds 4 colours, so a gradient with more colours has to be reduced. The count is taken
// before reducing and again after decoding.
TEST(PictureSource, MoreColoursThanThePaletteAreReduced) {
  const PixelImage picture = TestPicture("gradient");
  PictureSourceRequest request;
  request.FormatName = "indexed2";
  const PictureSource source = WritePictureSource(picture, request);
  ASSERT_EQ(source.Error, "");
  EXPECT_TRUE(source.Quantized);
  EXPECT_GT(source.ColoursBefore, 4u);
  const PixelImage back = DecodeBack(source);
  EXPECT_LE(std::set<Rgba>(back.Pixels.begin(), back.Pixels.end()).size(), 4u);
}

// Two writes of the same picture, differing only in SwapBytes.
TEST(PictureSource, SwapBytesWritesTheSwappedFormat) {
  const PixelImage picture = TestPicture("gradient");
  PictureSourceRequest plain, swapped;
  plain.FormatName = swapped.FormatName = "rgb565";
  swapped.SwapBytes = true;
  const PictureSource a = WritePictureSource(picture, plain);
  const PictureSource b = WritePictureSource(picture, swapped);
  ASSERT_EQ(b.Error, "");
  EXPECT_EQ(b.FormatName, "rgb565be");
  ASSERT_EQ(a.Encoded.Elements.size(), b.Encoded.Elements.size());
  // Each 16-bit pixel comes out with its two bytes exchanged, and the element count does not
  // change.
  for (std::size_t i = 0; i + 1 < a.Encoded.Elements.size(); i += 2) {
    EXPECT_EQ(a.Encoded.Elements[i], b.Encoded.Elements[i + 1]);
    EXPECT_EQ(a.Encoded.Elements[i + 1], b.Encoded.Elements[i]);
  }
  EXPECT_NE(b.Text.find("pixels in rgb565be"), std::string::npos);
}

// Each request changes one field of the default request, rgb888 with no padding, and checks part
// of the message that explains the refusal.
TEST(PictureSource, Refusals) {
  const PixelImage picture = TestPicture("gradient");
  const auto errorFor = [&](auto change) {
    PictureSourceRequest request;
    change(request);
    return WritePictureSource(picture, request).Error;
  };
  EXPECT_NE(
      errorFor([](auto& r) { r.FormatName = "rgb999"; }).find("unknown format 'rgb999'; writable formats: rgb888"),
      std::string::npos);
  EXPECT_NE(errorFor([](auto& r) { r.SwapBytes = true; }).find("rgb888 has 24-bit pixels"), std::string::npos);
  EXPECT_NE(errorFor([](auto& r) { r.StrideAlign = 0; }).find("stride alignment"), std::string::npos);
  EXPECT_NE(errorFor([](auto& r) { r.Layout = SourceLayout::Lvgl; }).find("that is bgr888"), std::string::npos);
  // An empty picture is refused before any format checks, with this exact message.
  EXPECT_EQ(WritePictureSource(PixelImage{}, PictureSourceRequest{}).Error, "the picture is empty");
}

}  // namespace
