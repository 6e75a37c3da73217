// SPDX-License-Identifier: GPL-3.0-or-later
// Turning, mirroring and resizing a picture before it is written, on pictures small enough to
// follow every pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PictureSource.h"
#include "PictureTransform.h"

using namespace quorvel;
using namespace quorvel::csource;
using namespace quorvel::pixels;

namespace {

// Pixels named by number: 1, 2, 3 / 4, 5, 6 (opaque reds of those values).
Rgba P(int n) { return PackRgba(static_cast<std::uint8_t>(n), 0, 0); }

// Pixels are stored row by row: the top row is P(1) P(2) P(3) and the bottom row is P(4) P(5)
// P(6).
PixelImage TwoByThree() { return PixelImage{3, 2, {P(1), P(2), P(3), P(4), P(5), P(6)}}; }

struct TransformCase {
  std::string Name;
  PixelImage Picture;
  PictureTransform Transform;
  PixelImage Expected;
};

void PrintTo(const TransformCase& c, std::ostream* os) { *os << c.Name; }

// A transform that only rotates, by degrees.
PictureTransform Turn(int degrees) {
  PictureTransform t;
  t.Rotate = degrees;
  return t;
}

// Both flips are set in one statement, using the comma operator.
PictureTransform Flip(bool h, bool v) {
  PictureTransform t;
  t.FlipHorizontal = h, t.FlipVertical = v;
  return t;
}

// Target size, fit mode and filter for a resize, with no rotation or flip.
PictureTransform Resize(int w, int h, ResizeFit fit, ResizeFilter filter) {
  PictureTransform t;
  t.Width = w, t.Height = h, t.Fit = fit, t.Filter = filter;
  return t;
}

class Transforms : public ::testing::TestWithParam<TransformCase> {};

TEST_P(Transforms, MoveEveryPixelWhereExpected) {
  const TransformCase& c = GetParam();
  // Calls TransformPicture directly, without writing any source, so the pixels can be compared one
  // by one.
  const PixelImage out = TransformPicture(c.Picture, c.Transform);
  EXPECT_EQ(out.Width, c.Expected.Width);
  EXPECT_EQ(out.Height, c.Expected.Height);
  EXPECT_EQ(out.Pixels, c.Expected.Pixels);
}

// The all-zero Rgba: fully transparent black.
const Rgba Clear = 0;

// Turning 90 degrees clockwise makes the left column, read bottom to top, into the top row: (4,
// 1). In StretchNearestHalves the kept pixels are those under each output pixel's centre. Output
// (0, 0) lands on source (1, 1), which is P(6), and output (1, 0) lands on (3, 1), which is P(8).
// The area average of 10, 20, 30 and 40 is 25. Weighting colour by alpha keeps red at 200 and puts
// the mean alpha 127.5 at 128. Fit scales 2x1 by 1 into a 2x3 target and centres it on row 1. Fill
// crops 4x1 to 2 wide, dropping one pixel at each end.
INSTANTIATE_TEST_SUITE_P(
    Small, Transforms,
    ::testing::Values(
        TransformCase{"Rotate90Clockwise", TwoByThree(), Turn(90), {2, 3, {P(4), P(1), P(5), P(2), P(6), P(3)}}},
        TransformCase{"Rotate180", TwoByThree(), Turn(180), {3, 2, {P(6), P(5), P(4), P(3), P(2), P(1)}}},
        TransformCase{"Rotate270", TwoByThree(), Turn(270), {2, 3, {P(3), P(6), P(2), P(5), P(1), P(4)}}},
        TransformCase{"FlipLeftRight", TwoByThree(), Flip(true, false), {3, 2, {P(3), P(2), P(1), P(6), P(5), P(4)}}},
        TransformCase{"FlipTopBottom", TwoByThree(), Flip(false, true), {3, 2, {P(4), P(5), P(6), P(1), P(2), P(3)}}},
        TransformCase{"StretchNearestHalves",
                      PixelImage{4, 2, {P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8)}},
                      Resize(2, 1, ResizeFit::Stretch, ResizeFilter::Nearest),
                      {2, 1, {P(6), P(8)}}},
        TransformCase{"AreaAverages",
                      PixelImage{2, 2, {P(10), P(20), P(30), P(40)}},
                      Resize(1, 1, ResizeFit::Stretch, ResizeFilter::Area),
                      {1, 1, {P(25)}}},
        // A transparent pixel gives its coverage, not its colour.
        TransformCase{"AreaWeighsColoursByAlpha",
                      PixelImage{2, 1, {PackRgba(200, 0, 0, 255), PackRgba(0, 0, 255, 0)}},
                      Resize(1, 1, ResizeFit::Stretch, ResizeFilter::Area),
                      {1, 1, {PackRgba(200, 0, 0, 128)}}},
        TransformCase{"FitCentresWithClearMargins",
                      PixelImage{2, 1, {P(1), P(2)}},
                      Resize(2, 3, ResizeFit::Fit, ResizeFilter::Nearest),
                      {2, 3, {Clear, Clear, P(1), P(2), Clear, Clear}}},
        TransformCase{"FillCutsTheOverhangEvenly",
                      PixelImage{4, 1, {P(1), P(2), P(3), P(4)}},
                      Resize(2, 1, ResizeFit::Fill, ResizeFilter::Nearest),
                      {2, 1, {P(2), P(3)}}}),
    [](const auto& info) { return info.param.Name; });

// Rotating 90 degrees turns 3x2 into 2x3, and the resize to 5x7 comes after that. Had it come
// first, the picture written would be 7x5.
TEST(PictureTransform, TurnsBeforeResizingSoTheSizeAskedIsWritten) {
  PictureSourceRequest request;
  request.Transform = Resize(5, 7, ResizeFit::Stretch, ResizeFilter::Area);
  request.Transform.Rotate = 90;
  const PictureSource source = WritePictureSource(TwoByThree(), request);
  ASSERT_EQ(source.Error, "");
  EXPECT_EQ(source.Encoded.Width, 5);
  EXPECT_EQ(source.Encoded.Height, 7);
}

// The text of a resize option and whether ParseResize should accept it.
struct ResizeText {
  std::string Name;
  std::string Text;
  bool Valid;
};

void PrintTo(const ResizeText& c, std::ostream* os) { *os << c.Name; }

class ResizeOption : public ::testing::TestWithParam<ResizeText> {};

TEST_P(ResizeOption, IsReadOrRefused) {
  const ResizeText& c = GetParam();
  PictureTransform t;
  // ParseResize returns an error text, and an empty one means the option was read.
  EXPECT_EQ(ParseResize(c.Text, t).empty(), c.Valid);
}

// Both sides must be present and non-zero, every extra word must be known, and a side of 65536 is
// too large.
INSTANTIATE_TEST_SUITE_P(Texts, ResizeOption,
                         ::testing::Values(ResizeText{"SizeOnly", "64x32", true},
                                           ResizeText{"FitNearest", "64x32:fit:nearest", true},
                                           ResizeText{"NoHeight", "64x", false}, ResizeText{"Zero", "0x32", false},
                                           ResizeText{"UnknownWord", "64x32:crop", false},
                                           ResizeText{"TooLarge", "65536x1", false}),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
