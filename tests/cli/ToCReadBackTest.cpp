// SPDX-License-Identifier: GPL-3.0-or-later
// What a user does with the converter's own C source: --to-c, then --decode with nothing given.
// The layouts that state the format (plain: its header comment; lvgl: the descriptor; xbm: the
// X11 names) must read back as the picture written, whatever the element width. xxd states
// neither format nor size, so it has no place here.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ConvertRun.h"
#include "FileContents.h"
#include "PictureSource.h"
#include "TempFolder.h"
#include "TestPictures.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

using Args = std::vector<std::string>;

struct ReadBackCase {
  std::string format;
  std::string layout;
  int elementBits = 8;
  std::string picture;
};

std::string ReadBackName(const ReadBackCase& c) {
  std::string name = c.layout + "_" + c.format + "_bits" + std::to_string(c.elementBits) + "_" + c.picture;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

void PrintTo(const ReadBackCase& c, std::ostream* os) { *os << ReadBackName(c); }

csource::PictureSourceRequest RequestOf(const ReadBackCase& c) {
  csource::PictureSourceRequest request;
  request.FormatName = c.format;
  request.Layout = *csource::FindSourceLayout(c.layout);
  request.Style.Name = "picture";
  request.ElementBits = c.elementBits;
  request.Background = pixels::PackRgba(0x20, 0x40, 0x60);
  // The nearest value, which the precision checked describes.
  request.Rounding = csource::Narrowing::Nearest;
  return request;
}

// Every writable format in every layout that states it, in every element width the writer
// takes for it, on pictures of odd widths (rows padded to bytes) and one with every alpha.
std::vector<ReadBackCase> ReadBackCases() {
  std::vector<ReadBackCase> cases;
  for (const pixels::PixelFormat& format : pixels::AllPixelFormats()) {
    if (!format.Writable) continue;
    const std::string name(format.Name);
    std::vector<std::string> layouts = {"plain"};
    if (!csource::SourceWriter::LvglColorFormat(name).empty()) layouts.push_back("lvgl");
    if (name == "mono-lsb") layouts.push_back("xbm");
    for (const std::string& layout : layouts)
      for (const int bits : {8, 16, 32})
        for (const std::string& picture : {std::string("gradient"), std::string("alpha"), std::string("onebit")}) {
          const ReadBackCase c{name, layout, bits, picture};
          if (csource::WritePictureSource(TestPicture(picture), RequestOf(c)).Error.empty()) cases.push_back(c);
        }
  }
  return cases;
}

class ToCReadBack : public ::testing::TestWithParam<ReadBackCase> {
 protected:
  TempFolder temp;
};

TEST_P(ToCReadBack, DecodesWithNothingGiven) {
  const ReadBackCase& c = GetParam();
  const pixels::PixelImage picture = TestPicture(c.picture);
  const std::string png = temp.Write("picture.png", EncodePng(picture));
  const ConvertRun written =
      RunConvert({"--to-c", temp.Path("picture.c"), "--format", c.format, "--layout", c.layout, "--element-bits",
                  std::to_string(c.elementBits), "--background", "#204060", "--rounding", "nearest", "-q", png});
  ASSERT_EQ(written.Code, 0) << written.Err;
  const std::string source = ReadOrEmpty(temp.Path("picture.c"));
  const csource::PictureSource expected = csource::WritePictureSource(picture, RequestOf(c));

  const ConvertRun read = RunConvert({"--decode", temp.Path("picture.c"), "--png", temp.Path("back.png")});
  ASSERT_EQ(read.Code, 0) << read.Err << "\n" << source;
  // "picture: mono 9x5 stride 2  (format: ...": the format the reading took.
  const std::size_t colon = read.Err.find(": ");
  ASSERT_NE(colon, std::string::npos) << read.Err;
  EXPECT_EQ(read.Err.substr(colon + 2, read.Err.find(' ', colon + 2) - colon - 2), expected.FormatName)
      << read.Err << "\n"
      << source;
  const pixels::PixelImage back = DecodePng(ReadOrEmpty(temp.Path("back.png")));
  ASSERT_EQ(back.Width, picture.Width) << source;
  ASSERT_EQ(back.Height, picture.Height) << source;
  ExpectWithinPrecision(*pixels::FindPixelFormat(expected.FormatName), picture, back,
                        pixels::PackRgba(0x20, 0x40, 0x60), expected.Quantized);
}

INSTANTIATE_TEST_SUITE_P(EveryStatedLayout, ToCReadBack, ::testing::ValuesIn(ReadBackCases()),
                         [](const auto& info) { return ReadBackName(info.param); });

}  // namespace
