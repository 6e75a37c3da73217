// SPDX-License-Identifier: GPL-3.0-or-later
// Every generator layout of the study, written small, read back: the array a viewer wants,
// with its element width and values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CSourceReader.h"
#include "LayoutSources.h"

using namespace quorvel::csource;
namespace ts = quorvel::testsources;

namespace {

// Reads each generator-style source from LayoutSources.h with ReadCSource and checks what it finds
// for the named array: its element width, how many variants it has, the first variant's values,
// and that the offsets of those values rise strictly and lie between the array's InitBegin and
// End. LayoutCase rows drive the parameterized LayoutTable test, one row per generator. Two plain
// tests cover XPM's list of strings and the sizes written as macros, variables and struct fields
// beside the arrays.
struct LayoutCase {
  const char* name;
  std::string_view text;
  // The name given to FindArray. It can be a plain identifier, a struct member joined by a dot
  // such as gimp_image.pixel_data, or dot.[6] for the string that is the seventh value, counted
  // from zero, of a positional GdkPixdata initializer.
  std::string array;
  // The element width in bits that the reader takes from the declared type: 8 for the one-byte
  // types, 16 for unsigned short and uint16_t, 32 for unsigned long.
  int bits;
  std::vector<std::uint32_t> values;  // of the first variant
  // Only the lvgl8_true_color row sets this, to 4: one variant for each #if branch of its map.
  std::size_t variants = 1;
};

// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class LayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, ReadsTheArray) {
  const LayoutCase& c = GetParam();
  const std::string text(c.text);
  SourceDeclarations d = ReadCSource(text);
  // The streamed message is evaluated only when the expectation fails, which means Problems has an
  // entry, so front() is never called on an empty list.
  EXPECT_TRUE(d.Problems.empty()) << d.Problems.front();
  const ArrayDecl* a = d.FindArray(c.array);
  ASSERT_NE(a, nullptr) << "no array " << c.array;
  EXPECT_EQ(a->ElementBits, c.bits);
  // This is an assertion, not an expectation, so Variants[0] below is never read from an empty
  // list.
  ASSERT_EQ(a->Variants.size(), c.variants);
  const ArrayVariant& v = a->Variants[0];
  EXPECT_EQ(v.Values, c.values);
  // There is one offset per value, and each is checked against InitBegin and End, so offsets share
  // that position space.
  ASSERT_EQ(v.Offsets.size(), v.Values.size());
  // Offsets must rise strictly, so value i starts after value i-1.
  for (std::size_t i = 1; i < v.Offsets.size(); ++i) EXPECT_LT(v.Offsets[i - 1], v.Offsets[i]);
  for (std::uint32_t o : v.Offsets) {
    EXPECT_GE(o, a->InitBegin);
    // Every offset falls in the half-open span from InitBegin to End.
    EXPECT_LT(o, a->End);
  }
}

// The name lambda turns each row's name into its test name, so every name keeps to letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Generators, LayoutTable,
    ::testing::Values(
        LayoutCase{"xxd", ts::kXxd, "dot_rgb", 8, {255, 0, 0, 0, 255, 0}},
        LayoutCase{"xxd_binary", ts::kXxdUpperBinary, "DOT_BITS", 8, {0x80, 0x40}},
        LayoutCase{"bin2c", ts::kBin2c, "dot", 8, {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a}},
        LayoutCase{"cmake_hex", ts::kCMake, "icon_png", 8, {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a}},
        LayoutCase{"imagemagick_h",
                   ts::kMagickH,
                   "MagickImage",
                   8,
                   {0x50, 0x36, 0x0A, 0x32, 0x20, 0x31, 0x0A, 0x32, 0x35, 0x35, 0x0A, 0xFF, 0, 0, 0, 0xFF, 0}},
        LayoutCase{"gimp_struct", ts::kGimpStruct, "gimp_image.pixel_data", 8, {255, 0, 0, 0, 255, 0}},
        LayoutCase{"gimp_macros", ts::kGimpMacros, "GIMP_IMAGE_pixel_data", 8, {255, 0, 0, 0, 255, 0}},
        LayoutCase{"gimp_rgb565", ts::kGimpRgb565, "gimp_image.pixel_data", 8, {0x00, 0xf8, 0xe0, 0x07}},
        LayoutCase{"gimp_header", ts::kGimpHeader, "header_data", 8, {'!', '0', ']', '!', '!', '!', '!', '!'}},
        LayoutCase{"gimp_header_indexed", ts::kGimpIndexed, "header_data", 8, {0, 1}},
        LayoutCase{
            "gimp_header_indexed_cmap", ts::kGimpIndexed, "header_data_cmap", 8, {255, 0, 0, 0, 255, 0, 255, 255, 255}},
        LayoutCase{"gdk_pixdata_struct", ts::kPixdataStruct, "dot.[6]", 8, {255, 0, 0, 0, 255, 0}},
        LayoutCase{"gdk_pixbuf_stream", ts::kPixbufStream, "dot", 8, {'G', 'd', 'k', 'P', 0,   0, 0, 30, 1,   1,
                                                                      0,   1,   0,   0,   0,   6, 0, 0,  0,   2,
                                                                      0,   0,   0,   1,   255, 0, 0, 0,  255, 0}},
        LayoutCase{"xbm", ts::kXbm, "dot_bits", 8, {0x01, 0x02}},
        LayoutCase{"raylib", ts::kRaylib, "DOT_DATA", 8, {255, 0, 0, 0, 255, 0}},
        LayoutCase{"lvgl8_true_color", ts::kLvgl8TrueColor, "dot_map", 8, {0xe0, 0x1c}, 4},
        LayoutCase{"lvgl8_indexed", ts::kLvgl8Indexed, "dot_map", 8, {0, 0, 255, 255, 0, 255, 0, 255, 0x40}},
        LayoutCase{"lvgl9", ts::kLvgl9, "dot_map", 8, {0x00, 0xf8, 0xe0, 0x07}},
        LayoutCase{"image2cpp_arduino", ts::kImage2cppArduino, "epd_bitmap_dot", 8, {0x80, 0x40}},
        LayoutCase{"utft_rgb565_words", ts::kRgb565Words, "dot", 16, {0xF800, 0x07E0}},
        LayoutCase{"image2cpp_888_words", ts::kArgbWords, "epd_bitmap_dot", 32, {0xff0000, 0x00ff00}},
        LayoutCase{"lcd_image_converter", ts::kLcdImageConverter, "image_data_dot", 16, {0xf800, 0x07e0}},
        LayoutCase{"image2lcd", ts::kImage2Lcd, "gImage_dot", 8, {0x10, 0x10, 0, 2, 0, 1, 1, 0x1B, 0xF8, 0, 7, 0xE0}}),
    [](const auto& info) { return std::string(info.param.name); });

// XPM keeps its picture as a list of string literals. The reader keeps four of them (the header,
// two colour lines and the pixel row) and leaves out the comments between them. The bytes exclude
// the quotes, so the header's trailing space stays.
TEST(Layouts, XpmStrings) {
  SourceDeclarations d = ReadCSource(ts::kXpm);
  const ArrayDecl* a = d.FindArray("dot");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->Strings.size(), 4u);
  EXPECT_EQ(a->Strings[0].Bytes, "2 1 2 1 ");
  EXPECT_EQ(a->Strings[3].Bytes, "rg");
}

TEST(Layouts, SizesStatedBesideTheArrays) {
  SourceDeclarations xbm = ReadCSource(ts::kXbm);
  // The #define gives 10 even though the array holds two bytes, because ten one-bit pixels fill
  // two bytes of a row.
  EXPECT_EQ(xbm.Constant("dot_width"), 10);
  SourceDeclarations raylib = ReadCSource(ts::kRaylib);
  // The trailing // comment on the #define does not stop it being read as 4.
  EXPECT_EQ(raylib.Constant("DOT_FORMAT"), 4);
  EXPECT_EQ(raylib.FindArray("DOT_DATA")->Bounds.at(0).Value, 6);
  SourceDeclarations gimp = ReadCSource(ts::kGimpMacros);
  EXPECT_EQ(gimp.Constant("GIMP_IMAGE_HEIGHT"), 1);
  // The bound 2 * 1 * 3 + 1 is evaluated to 7: six pixel bytes plus the string's terminating zero,
  // which LayoutTable's values leave out.
  EXPECT_EQ(gimp.FindArray("GIMP_IMAGE_pixel_data")->Bounds.at(0).Value, 7);
  SourceDeclarations header = ReadCSource(ts::kGimpHeader);
  // A static unsigned int variable with an initializer counts as a constant too.
  EXPECT_EQ(header.Constant("width"), 2);
  SourceDeclarations lcd = ReadCSource(ts::kLcdImageConverter);
  ASSERT_EQ(lcd.Structs.size(), 1u);
  EXPECT_EQ(lcd.Structs[0].Fields.at(0).Identifier, "image_data_dot");
  // The tImage initializer is positional: field 0 names the array and field 1 holds the width 2.
  EXPECT_EQ(lcd.Structs[0].Fields.at(1).Value, 2);
  SourceDeclarations lvgl = ReadCSource(ts::kLvgl8TrueColor);
  ASSERT_EQ(lvgl.Structs.size(), 1u);
  // Designated fields keep their designator, and .header.w comes fourth, after cf, always_zero and
  // reserved.
  EXPECT_EQ(lvgl.Structs[0].Fields.at(3).Designator, ".header.w");
  EXPECT_EQ(lvgl.Structs[0].Fields.at(3).Value, 2);
}

}  // namespace
