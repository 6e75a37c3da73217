// SPDX-License-Identifier: GPL-3.0-or-later
// What the writer writes, read by the C source reader: the same elements, the stated size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "CSourceReader.h"
#include "PictureSource.h"
#include "TestPictures.h"

using namespace quorvel;
using namespace quorvel::csource;

namespace {

// One configuration of the writer: format name, layout, element width in bits, stride alignment
// and hex letter case.
struct WrittenCase {
  std::string format;
  SourceLayout layout;
  int elementBits;
  int strideAlign;
  bool upperCase;
};

// Test names may hold only letters, digits and underscores, so a format such as "gray-alpha"
// becomes "gray_alpha" here.
std::string WrittenName(const WrittenCase& c) {
  std::string name = c.format + "_" + std::string(SourceLayoutName(c.layout)) + "_bits" +
                     std::to_string(c.elementBits) + "_align" + std::to_string(c.strideAlign) +
                     (c.upperCase ? "_upper" : "");
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

// googletest calls this to print the parameter in failure messages, so failures show the same name
// as the test.
void PrintTo(const WrittenCase& c, std::ostream* os) { *os << WrittenName(c); }

// Every writable format gets a Plain and an Xxd case; Lvgl only when LvglColorFormat names an LVGL
// format; Xbm only for mono-lsb; formats of 16 bits or more also get Plain with one pixel-wide
// element, with 24 bits rounded up to 32.
std::vector<WrittenCase> WrittenCases() {
  std::vector<WrittenCase> cases;
  for (const pixels::PixelFormat& format : pixels::AllPixelFormats()) {
    if (!format.Writable) continue;
    const std::string name(format.Name);
    cases.push_back({name, SourceLayout::Plain, 8, 1, false});
    cases.push_back({name, SourceLayout::Xxd, 8, 3, true});
    if (!SourceWriter::LvglColorFormat(name).empty()) cases.push_back({name, SourceLayout::Lvgl, 8, 4, false});
    if (name == "mono-lsb") cases.push_back({name, SourceLayout::Xbm, 8, 1, true});
    if (format.BitsPerPixel >= 16) cases.push_back({name, SourceLayout::Plain, format.BitsPerPixel == 24 ? 32 : format.BitsPerPixel, 1, true});
  }
  return cases;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Scans structs then fields for the first name and designator that match; nullopt when either is
// missing.
std::optional<std::int64_t> Field(const SourceDeclarations& d, const std::string& structName, const std::string& field) {
  for (const StructDecl& s : d.Structs)
    if (s.Name == structName)
      for (const StructField& f : s.Fields)
        if (f.Designator == field) return f.Value;
  return std::nullopt;
}

class WrittenSourceReadsBack : public ::testing::TestWithParam<WrittenCase> {};

TEST_P(WrittenSourceReadsBack, ElementsAndSize) {
  const WrittenCase& c = GetParam();
  PictureSourceRequest request;
  request.FormatName = c.format;
  request.Layout = c.layout;
  request.ElementBits = c.elementBits;
  request.StrideAlign = c.strideAlign;
  request.Style.Name = "art";
  request.Style.UpperCaseHex = c.upperCase;
  // The "alpha" picture, 9 x 5, is what the width and height checks below expect.
  const PictureSource source = WritePictureSource(test::TestPicture("alpha"), request);
  ASSERT_EQ(source.Error, "");
  const SourceDeclarations read = ReadCSource(source.Text);
  EXPECT_TRUE(read.Problems.empty()) << read.Problems.front();

  // Each layout names the pixel array differently, the Plain and Xxd layouts using the bare style
  // name.
  const std::string arrayName = c.layout == SourceLayout::Lvgl  ? "art_map"
                                : c.layout == SourceLayout::Xbm ? "art_bits"
                                                                : "art";
  const ArrayDecl* array = read.FindArray(arrayName);
  ASSERT_NE(array, nullptr) << source.Text;
  EXPECT_EQ(array->ElementBits, c.elementBits);
  ASSERT_EQ(array->Variants.size(), 1u);
  // Exactly one variant must be read, and its values must equal the writer's encoded elements in
  // order.
  EXPECT_EQ(array->Variants[0].Values, source.Encoded.Elements);

  if (!source.Encoded.Palette.empty()) {
    // The colours beside the indices: R, G, B, A bytes in an array of [N][4].
    const ArrayDecl* palette = read.FindArray("art_palette");
    ASSERT_NE(palette, nullptr) << source.Text;
    ASSERT_EQ(palette->Bounds.size(), 2u);
    EXPECT_EQ(palette->Bounds[1].Value, 4);
    // Each palette colour is split low byte first, which gives R, G, B, A as the declaration
    // stores them.
    std::vector<std::uint32_t> bytes;
    for (const std::uint32_t c : source.Encoded.Palette)
      for (int k = 0; k < 4; ++k) bytes.push_back((c >> (8 * k)) & 0xFF);
    EXPECT_EQ(palette->Variants[0].Values, bytes);
  } else {
    // Formats without a palette must not declare one.
    EXPECT_EQ(read.FindArray("art_palette"), nullptr);
  }

  const std::int64_t width = 9, height = 5;
  switch (c.layout) {
    case SourceLayout::Plain:
      EXPECT_EQ(read.Constant("ART_WIDTH"), width);
      EXPECT_EQ(read.Constant("ART_HEIGHT"), height);
      // The stride constant must agree with the encoder's row bytes.
      EXPECT_EQ(read.Constant("ART_STRIDE"), source.Encoded.StrideBytes);
      ASSERT_EQ(array->Bounds.size(), 1u);
      EXPECT_EQ(array->Bounds[0].Value, static_cast<std::int64_t>(source.Encoded.Elements.size()));
      break;
    case SourceLayout::Xxd:
      // For Xxd only the element count is declared, not the picture size.
      EXPECT_EQ(read.Constant("art_len"), static_cast<std::int64_t>(source.Encoded.Elements.size()));
      break;
    case SourceLayout::Lvgl:
      EXPECT_EQ(Field(read, "art", ".header.w"), width);
      EXPECT_EQ(Field(read, "art", ".header.h"), height);
      EXPECT_EQ(Field(read, "art", ".header.stride"), source.Encoded.StrideBytes);
      EXPECT_EQ(Field(read, "art", ".data_size"), static_cast<std::int64_t>(source.Encoded.Elements.size()));
      // An Lvgl row stride must be a multiple of the case's alignment of 4.
      EXPECT_EQ(source.Encoded.StrideBytes % c.strideAlign, 0);
      break;
    case SourceLayout::Xbm:
      EXPECT_EQ(read.Constant("art_width"), width);
      EXPECT_EQ(read.Constant("art_height"), height);
      break;
  }
}

// Each instance is named by WrittenName, so a failure names its format, layout, bits, alignment
// and case.
INSTANTIATE_TEST_SUITE_P(EveryFormatAndLayout, WrittenSourceReadsBack, ::testing::ValuesIn(WrittenCases()),
                         [](const auto& info) { return WrittenName(info.param); });

}  // namespace
