// SPDX-License-Identifier: GPL-3.0-or-later
// The options that shape a picture's pixels on the way to C source: how they are read, and
// what is refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ToCCommand.h"

using namespace quorvel;

namespace {

// One row of the table below. When Error is empty the parse must succeed and Check must then
// return true; otherwise Error must turn up inside the parse's error text, and Check is left empty
// and never called.
struct OptionCase {
  std::string Name;
  std::vector<std::string> Args;
  std::string Error;  ///< a part of the usage error, or empty when the arguments are taken
  std::function<bool(const ToCOptions&)> Check;
};

// Lets gtest print a case by its Name instead of dumping the struct's bytes.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.Name; }

class PictureOptions : public ::testing::TestWithParam<OptionCase> {};

// Each case gives only the options. They are framed by "--to-c out.c" before and the input
// "card.png" after, so every parse sees an output, the options and one input, in that order.
TEST_P(PictureOptions, AreReadOrRefused) {
  const OptionCase& c = GetParam();
  std::vector<std::string> args = {"--to-c", "out.c"};
  args.insert(args.end(), c.Args.begin(), c.Args.end());
  args.push_back("card.png");
  const ToCParse parse = ParseToCArguments(args);
  if (c.Error.empty()) {
    // ASSERT rather than EXPECT, so Check never runs on the options of a failed parse.
    ASSERT_EQ(parse.Error, "");
    EXPECT_TRUE(c.Check(parse.Options));
  } else {
    // A substring match, so a case names only the start of the message. For example, "--flip takes
    // h" matches whatever list of choices follows it.
    EXPECT_NE(parse.Error.find(c.Error), std::string::npos) << parse.Error;
  }
}

using csource::DitherMethod;
using csource::LvglCompression;
using csource::Narrowing;

// The last argument names each instance after its Name, so every Name must be unique and usable as
// a test name.
INSTANTIATE_TEST_SUITE_P(
    ToC, PictureOptions,
    ::testing::Values(
        OptionCase{
            "LvglOnlyFormat", {"--format", "RGB565A8"}, "", [](const ToCOptions& o) { return o.Format == "RGB565A8"; }},
        OptionCase{"LvglPrefixedFormat",
                   {"--format", "LV_COLOR_FORMAT_ARGB8888_PREMULTIPLIED"},
                   "",
                   [](const ToCOptions& o) { return o.Format == "LV_COLOR_FORMAT_ARGB8888_PREMULTIPLIED"; }},
        // LVGL's RGB888 is B, G, R: read as ours of that layout, with a note.
        OptionCase{"LvglRgb888IsBgr888",
                   {"--format", "RGB888"},
                   "",
                   [](const ToCOptions& o) { return o.Format == "bgr888" && !o.FormatNote.empty(); }},
        OptionCase{"Compression",
                   {"--compress", "LZ4"},
                   "",
                   [](const ToCOptions& o) { return o.Request.Compression == LvglCompression::Lz4; }},
        OptionCase{"Rounding",
                   {"--rounding", "nearest"},
                   "",
                   [](const ToCOptions& o) { return o.Request.Rounding == Narrowing::Nearest; }},
        OptionCase{
            "CutByDefault", {}, "", [](const ToCOptions& o) { return o.Request.Rounding == Narrowing::Truncate; }},
        OptionCase{"DitherThresholdInvert",
                   {"--dither", "atkinson", "--threshold", "90", "--invert"},
                   "",
                   [](const ToCOptions& o) {
                     // 90 lies inside the 1 to 255 range that ThresholdOutOfRange shows is
                     // enforced; 256 is refused.
                     return o.Request.Dither == DitherMethod::Atkinson && o.Request.Threshold == 90 && o.Request.Invert;
                   }},
        OptionCase{"TurnMirrorResize",
                   {"--rotate", "270", "--flip", "v", "--flip", "h", "--resize", "64x32:fill:nearest"},
                   "",
                   [](const ToCOptions& o) {
                     // Both --flip options take effect, so "v" then "h" sets both flags. The
                     // --resize value splits into WIDTHxHEIGHT, then the fit, then the filter.
                     const csource::PictureTransform& t = o.Request.Transform;
                     return t.Rotate == 270 && t.FlipHorizontal && t.FlipVertical && t.Width == 64 && t.Height == 32 &&
                            t.Fit == csource::ResizeFit::Fill && t.Filter == csource::ResizeFilter::Nearest;
                   }},
        OptionCase{"RotateByAnyAngle", {"--rotate", "45"}, "--rotate takes 90, 180 or 270", {}},
        OptionCase{"FlipDiagonal", {"--flip", "d"}, "--flip takes h", {}},
        OptionCase{"ResizeWithoutHeight", {"--resize", "64"}, "--resize takes WIDTHxHEIGHT", {}},
        OptionCase{"UnknownCompression", {"--compress", "zip"}, "--compress takes none, rle or lz4", {}},
        OptionCase{"UnknownRounding", {"--rounding", "up"}, "--rounding takes truncate or nearest", {}},
        OptionCase{"UnknownDither", {"--dither", "random"}, "--dither takes none", {}},
        OptionCase{"ThresholdOutOfRange", {"--threshold", "256"}, "--threshold takes a grey level from 1 to 255", {}},
        OptionCase{"UnknownFormat", {"--format", "RGB565A9"}, "unknown format 'RGB565A9'", {}}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
