// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CompilePass.h"
#include "SourceWriter.h"
#include "TempFolder.h"

using namespace quorvel;
using namespace quorvel::csource;

namespace {

// An operation log that discards every line, so the compile runs print nothing.
class SilentLog : public OperationLog {
 public:
  void LogLine(std::string) override {}
};

// Widens each char on its own. This holds only for ASCII text, which is all the writer produces
// here.
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

/// An rgb888 picture of width x height whose bytes all differ from their neighbours.
EncodedPicture Rgb888(int width, int height, int stride = 0) {
  // Neighbouring values differ by 37 mod 256, which is never 0, so a value shifted by one place
  // shows up. Any padding bytes at the end of a row are filled as well.
  EncodedPicture picture;
  picture.FormatName = "rgb888";
  picture.BitsPerPixel = 24;
  picture.Width = width;
  picture.Height = height;
  picture.StrideBytes = stride > 0 ? stride : 3 * width;
  picture.Elements.resize(static_cast<std::size_t>(picture.StrideBytes) * height);
  for (std::size_t i = 0; i < picture.Elements.size(); ++i) picture.Elements[i] = (i * 37 + 11) & 0xFF;
  return picture;
}

// Picture size, stride (0 means 3 x width, unpadded) and the naming and line style of the source.
struct CompileCase {
  std::string label;
  int width, height, stride;
  SourceStyle style;
};

void PrintTo(const CompileCase& c, std::ostream* os) { *os << c.label; }

class PlainSourceCompiles : public ::testing::TestWithParam<CompileCase> {};

// The plain rgb888 source pasted into the windows: [ Compile ] must store exactly the picture's
// bytes, in order, plus the one 0 the closing "}" adds.
TEST_P(PlainSourceCompiles, ToExactlyThePictureBytes) {
  const CompileCase& c = GetParam();
  const EncodedPicture picture = Rgb888(c.width, c.height, c.stride);
  const SourceWriter writer(SourceLayout::Plain, c.style);
  // Check must pass before Write is called, since Write is given only pictures that Check has
  // accepted.
  ASSERT_EQ(writer.Check(picture), "");
  const std::string text = writer.Write(picture);
  auto store = std::make_unique<ValueStore>();
  SilentLog log;
  ASSERT_TRUE(RunCompilePass(*store, Widen(text), log));
  // The source text is printed on failure, so the layout that broke can be read.
  ASSERT_EQ(store->ValueCount, static_cast<std::int32_t>(picture.Elements.size()) + 1) << text;
  for (std::size_t i = 0; i < picture.Elements.size(); ++i)
    ASSERT_EQ(static_cast<std::uint32_t>(store->ValueBuffer[i]), picture.Elements[i]) << "value " << i << "\n" << text;
  EXPECT_EQ(store->ValueBuffer[picture.Elements.size()], 0);
}

// A source style from a name, the values per line and whether hex digits are upper case.
SourceStyle Style(std::string name, int perLine = 0, bool upper = false) { return SourceStyle{name, perLine, upper}; }

// The cases cover a single pixel, long rows, upper-case hex with 7 values a line and one value a
// line. They also cover rows padded from 9 to 12 bytes and a name that ends in a digit.
INSTANTIATE_TEST_SUITE_P(Layouts, PlainSourceCompiles,
                         ::testing::Values(CompileCase{"OnePixel", 1, 1, 0, Style("dot")},
                                           CompileCase{"Gradient640x3", 640, 3, 0, Style("wide_640")},
                                           CompileCase{"UpperCaseSevenPerLine", 5, 4, 0, Style("Logo", 7, true)},
                                           CompileCase{"OneValuePerLine", 3, 2, 0, Style("x_box", 1)},
                                           CompileCase{"PaddedStride", 3, 3, 12, Style("padded")},
                                           CompileCase{"NameEndingInZero", 10, 10, 0, Style("icon0", 3)}),
                         [](const auto& info) { return info.param.label; });

// The macros take the name in capitals. With four values a line, the six bytes break 4 + 2, and
// every value, the last included, is followed by a comma.
TEST(SourceWriter, PlainLayoutText) {
  EncodedPicture picture = Rgb888(2, 1);
  picture.Elements = {0xff, 0x00, 0x00, 0x00, 0xff, 0x00};
  EXPECT_EQ(SourceWriter(SourceLayout::Plain, Style("dot", 4)).Write(picture),
            "/* dot: 2 x 1 pixels in rgb888 (24 bits a pixel); rows of 6 bytes; 6 bytes */\n"
            "#include <stdint.h>\n"
            "\n"
            "#define DOT_WIDTH 2\n"
            "#define DOT_HEIGHT 1\n"
            "#define DOT_STRIDE 6\n"
            "\n"
            "const uint8_t dot[6] = {\n"
            "  0xff, 0x00, 0x00, 0x00,\n"
            "  0xff, 0x00,\n"
            "};\n");
}

// The element type follows ElementBits: uint16_t for 16 and uint32_t for 32. Upper case
// capitalises the hex digits but keeps the "0x" prefix in lower case.
TEST(SourceWriter, PlainLayoutWordsAndPalette) {
  EncodedPicture words;
  words.FormatName = "rgb565";
  words.BitsPerPixel = 16;
  words.Width = 2;
  words.Height = 1;
  words.StrideBytes = 4;
  words.ElementBits = 16;
  words.Elements = {0xf800, 0x07e0};
  EXPECT_EQ(SourceWriter(SourceLayout::Plain, Style("w", 0, true)).Write(words),
            "/* w: 2 x 1 pixels in rgb565 (16 bits a pixel); rows of 4 bytes; 4 bytes */\n"
            "#include <stdint.h>\n\n#define W_WIDTH 2\n#define W_HEIGHT 1\n#define W_STRIDE 4\n\n"
            "const uint16_t w[2] = {\n  0xF800, 0x07E0,\n};\n");

  EncodedPicture argb = words;
  argb.FormatName = "argb8888";
  argb.BitsPerPixel = 32;
  argb.ElementBits = 32;
  argb.StrideBytes = 8;
  argb.Elements = {0xff102030u, 0x00000001u};
  EXPECT_NE(SourceWriter(SourceLayout::Plain, Style("a"))
                .Write(argb)
                .find("const uint32_t a[2] = {\n  0xff102030, 0x00000001,\n};"),
            std::string::npos);
}

// The palette is written one row per colour as R G B A, from the low byte up. 0xff0000ff becomes
// ff 00 00 ff and 0x8000ff00 becomes 00 ff 00 80. The xxd form puts all 8 palette bytes on one
// line, with a _len of 2 x 4.
TEST(SourceWriter, PaletteBesideTheIndices) {
  EncodedPicture picture;
  picture.FormatName = "indexed2";
  picture.BitsPerPixel = 2;
  picture.Width = 3;
  picture.Height = 1;
  picture.StrideBytes = 1;
  picture.Palette = {0xff0000ffu, 0x8000ff00u};
  picture.Elements = {0x10};
  EXPECT_EQ(SourceWriter(SourceLayout::Plain, Style("p")).Write(picture),
            "/* p: 3 x 1 pixels in indexed2 (2 bits a pixel); rows of 1 bytes; 1 bytes; indices into p_palette: "
            "2 colours of R G B A */\n"
            "#include <stdint.h>\n\n#define P_WIDTH 3\n#define P_HEIGHT 1\n#define P_STRIDE 1\n\n"
            "const uint8_t p_palette[2][4] = {\n  0xff, 0x00, 0x00, 0xff,\n  0x00, 0xff, 0x00, 0x80,\n};\n\n"
            "const uint8_t p[1] = {\n  0x10,\n};\n");
  EXPECT_EQ(SourceWriter(SourceLayout::Xxd, Style("p")).Write(picture),
            "unsigned char p_palette[2][4] = {\n  0xff, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x80\n};\n"
            "unsigned int p_palette_len = 8;\n"
            "unsigned char p[] = {\n  0x10\n};\nunsigned int p_len = 1;\n");
}

TEST(SourceWriter, XxdLayoutText) {
  EncodedPicture picture = Rgb888(5, 1);
  // Values i*17 run from 0x00 up to 0xee for 15 bytes, so the first line holds 12 and the second
  // holds 3.
  for (std::size_t i = 0; i < picture.Elements.size(); ++i) picture.Elements[i] = static_cast<std::uint32_t>(i * 17);
  // As xxd -i: 12 a line, ", " between values, none after the last, then the length.
  EXPECT_EQ(SourceWriter(SourceLayout::Xxd, Style("dot_rgb")).Write(picture),
            "unsigned char dot_rgb[] = {\n"
            "  0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb,\n"
            "  0xcc, 0xdd, 0xee\n"
            "};\n"
            "unsigned int dot_rgb_len = 15;\n");
  // xxd -u writes the prefix in capitals too.
  EXPECT_NE(SourceWriter(SourceLayout::Xxd, Style("d", 0, true)).Write(picture).find("  0X00, 0X11,"),
            std::string::npos);
}

// The map starts with the palette, 2 entries of 4 bytes each, and then has 2 rows of stride 2.
// data_size is 8 + 2*2 = 12.
TEST(SourceWriter, LvglLayoutText) {
  EncodedPicture picture;
  picture.FormatName = "indexed1";
  picture.BitsPerPixel = 1;
  picture.Width = 3;
  picture.Height = 2;
  picture.StrideBytes = 2;
  picture.PaletteEntries = 2;
  picture.Elements = {0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xa0, 0x00, 0x40, 0x00};
  EXPECT_EQ(SourceWriter(SourceLayout::Lvgl, Style("dot")).Write(picture),
            "#if defined(LV_LVGL_H_INCLUDE_SIMPLE)\n#include \"lvgl.h\"\n#else\n#include \"lvgl/lvgl.h\"\n#endif\n\n"
            "#ifndef LV_ATTRIBUTE_MEM_ALIGN\n#define LV_ATTRIBUTE_MEM_ALIGN\n#endif\n\n"
            "static const LV_ATTRIBUTE_MEM_ALIGN uint8_t dot_map[] = {\n"
            "    0x00,0x00,0x00,0xff,0xff,0xff,0xff,0xff,\n"  // the palette, B G R A
            "    0xa0,0x00,\n"                                // one stride a line
            "    0x40,0x00,\n"
            "};\n"
            "\n"
            "const lv_image_dsc_t dot = {\n"
            "    .header.magic = LV_IMAGE_HEADER_MAGIC,\n"
            "    .header.cf = LV_COLOR_FORMAT_I1,\n"
            "    .header.flags = 0,\n"
            "    .header.w = 3,\n"
            "    .header.h = 2,\n"
            "    .header.stride = 2,\n"
            "    .data_size = 12,\n"
            "    .data = dot_map,\n"
            "};\n");
}

// Width 10 takes 2 bytes a row. The XBM header uses the lower-case name with _width, _height and
// _bits.
TEST(SourceWriter, XbmLayoutText) {
  EncodedPicture picture;
  picture.FormatName = "mono-lsb";
  picture.BitsPerPixel = 1;
  picture.Width = 10;
  picture.Height = 1;
  picture.StrideBytes = 2;
  picture.Elements = {0x01, 0x02};
  EXPECT_EQ(SourceWriter(SourceLayout::Xbm, Style("dot")).Write(picture),
            "#define dot_width 10\n#define dot_height 1\nstatic unsigned char dot_bits[] = {\n   0x01, 0x02,\n};\n");
}

// Layout, name and format to check, the element width, and the bytes added to the stride beyond
// its unpadded size.
struct RefusalCase {
  std::string label;
  SourceLayout layout;
  std::string name;
  std::string format;
  int elementBits;
  int strideExtra;
  std::string expected;  // a part of the message
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class SourceWriterRefuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SourceWriterRefuses, WithAMessageThatSaysWhy) {
  const RefusalCase& c = GetParam();
  EncodedPicture picture = Rgb888(4, 2);
  picture.FormatName = c.format;
  picture.ElementBits = c.elementBits;
  // mono-lsb is 1 bit a pixel, so 4 pixels fit in one stride byte. Adding strideExtra 1 then gives
  // the padded stride that XBM refuses.
  if (c.format == "mono-lsb") {
    picture.BitsPerPixel = 1;
    picture.StrideBytes = 1;
  }
  picture.StrideBytes += c.strideExtra;
  EXPECT_NE(SourceWriter(c.layout, Style(c.name)).Check(picture).find(c.expected), std::string::npos)
      << SourceWriter(c.layout, Style(c.name)).Check(picture);
}

// The plain layout refuses a name holding "0x" in either case. Names that are not identifiers, C
// or C++ keywords, alternative tokens and stdint type names are refused too. LVGL and xxd need
// 8-bit elements, and LVGL takes bgr888, not rgb888. XBM takes only mono-lsb with an unpadded
// stride.
INSTANTIATE_TEST_SUITE_P(
    Cases, SourceWriterRefuses,
    ::testing::Values(
        RefusalCase{"HexPrefixInPlainName", SourceLayout::Plain, "img_320x240", "rgb888", 8, 0, "holds \"0x\""},
        RefusalCase{"UpperHexPrefixInPlainName", SourceLayout::Plain, "IMG_320X240", "rgb888", 8, 0, "holds \"0x\""},
        RefusalCase{"NoIdentifier", SourceLayout::Xxd, "9lives", "rgb888", 8, 0, "no C identifier"},
        RefusalCase{"CKeywordName", SourceLayout::Plain, "int", "rgb888", 8, 0, "is a C or C++ keyword"},
        RefusalCase{"CppKeywordName", SourceLayout::Xxd, "class", "rgb888", 8, 0, "is a C or C++ keyword"},
        RefusalCase{"AlternativeTokenName", SourceLayout::Xxd, "and", "rgb888", 8, 0, "is a C or C++ keyword"},
        RefusalCase{"StdintTypeName", SourceLayout::Plain, "uint8_t", "rgb888", 8, 0, "keyword or type name"},
        RefusalCase{"LvglRgb888IsBgr", SourceLayout::Lvgl, "a", "rgb888", 8, 0, "that is bgr888"},
        RefusalCase{"LvglWords", SourceLayout::Lvgl, "a", "rgb565", 16, 0, "8-bit elements"},
        RefusalCase{"XxdWords", SourceLayout::Xxd, "a", "rgb565", 16, 0, "8-bit elements"},
        RefusalCase{"XbmNeedsMonoLsb", SourceLayout::Xbm, "a", "rgb888", 8, 0, "use mono-lsb"},
        RefusalCase{"XbmNoPaddedStride", SourceLayout::Xbm, "a", "mono-lsb", 8, 1, "no other stride"}),
    [](const auto& info) { return info.param.label; });

TEST(SourceWriter, XbmAndXxdKeepNamesWithHexPrefix) {
  // Only the plain layout is meant for [ Compile ]; the others take any identifier.
  EncodedPicture picture = Rgb888(1, 1);
  // The same kind of name that the plain layout refuses passes here in the xxd layout.
  EXPECT_EQ(SourceWriter(SourceLayout::Xxd, Style("img_10x10")).Check(picture), "");
}

// Names made from file names such as default.png or class.png: the source compiles as C and as
// C++ (GNU dialects, so that asm and typeof count too).
struct KeywordCase {
  // A file name to turn into an identifier and the layout to write it in.
  std::string file;
  SourceLayout layout;
};

void PrintTo(const KeywordCase& c, std::ostream* os) { *os << c.file << " " << SourceLayoutName(c.layout); }

class KeywordFileNames : public ::testing::TestWithParam<KeywordCase> {};

TEST_P(KeywordFileNames, GiveSourcesThatCompileAsCAndCpp) {
  const KeywordCase& c = GetParam();
  // The identifier comes from the file name, as the writer would make it, so keywords such as
  // default must already have been renamed.
  const std::string name = IdentifierFromFileName(c.file);
  const SourceWriter writer(c.layout, Style(name));
  const EncodedPicture picture = Rgb888(2, 1);
  ASSERT_EQ(writer.Check(picture), "") << name;
  TempFolder dir;
  // The source is written to a temporary folder; the 2> redirection overwrites errors.txt on each
  // compile.
  const std::string source = dir.Write("picture.c", writer.Write(picture));
  const std::string quiet = " -fsyntax-only -Werror " + source + " 2>" + dir.Path("errors.txt");
  // QUORVEL_TEST_CC and QUORVEL_TEST_CXX name the compilers. Each run checks syntax only, with
  // warnings treated as errors.
  for (const std::string& compile :
       {std::string(QUORVEL_TEST_CC) + " -x c -std=gnu2x", std::string(QUORVEL_TEST_CXX) + " -x c++ -std=gnu++20"}) {
    // Exit status 0 means the compiler accepted the source. Otherwise the compiler's messages read
    // back from errors.txt explain why.
    const int status = std::system((compile + quiet).c_str());
    std::ifstream errors(dir.Path("errors.txt"));
    const std::string said((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 0) << compile << " refused the name '" << name << "':\n" << said;
  }
}

// 16 file names, each written in the plain and the xxd layout, for 32 cases.
std::vector<KeywordCase> KeywordCases() {
  std::vector<KeywordCase> cases;
  for (const char* file : {"default.png", "switch.png", "int.bmp", "new.png", "class.gif", "delete.png", "and.png",
                           "or.png", "not_eq.png", "_Bool.png", "typeof.png", "asm.png", "char8_t.png",
                           "co_await.png", "uint8_t.png", "constexpr.jpg"})
    for (SourceLayout layout : {SourceLayout::Plain, SourceLayout::Xxd}) cases.push_back({file, layout});
  return cases;
}

// Each case is labelled by the identifier made from its file name and the name of its layout.
INSTANTIATE_TEST_SUITE_P(Names, KeywordFileNames, ::testing::ValuesIn(KeywordCases()), [](const auto& info) {
  std::string label = IdentifierFromFileName(info.param.file) + "_" + std::string(SourceLayoutName(info.param.layout));
  return label;
});

// A text handed out in pieces is the text Write returns, in pieces of about a megabyte.
TEST(SourceWriter, TextInPiecesIsTheWholeText) {
  // 400 x 400 rgb888 is 480000 bytes, and written as hex text that comes to about 2.9 MB.
  const EncodedPicture picture = Rgb888(400, 400);  // about 2.9 MB of text
  for (SourceLayout layout : AllSourceLayouts()) {
    EncodedPicture p = picture;
    // LVGL refuses rgb888 and XBM needs mono-lsb. Setting width to 8 x stride (9600) makes the
    // 1200-byte rows exactly unpadded.
    if (layout == SourceLayout::Lvgl) p.FormatName = "bgr888";
    if (layout == SourceLayout::Xbm) {
      p.FormatName = "mono-lsb";
      p.BitsPerPixel = 1;
      p.Width = 8 * p.StrideBytes;
    }
    const SourceWriter writer(layout, Style("picture"));
    ASSERT_EQ(writer.Check(p), "") << SourceLayoutName(layout);
    std::string joined;
    std::size_t pieces = 0, largest = 0;
    writer.Write(p, [&](std::string_view piece) {
      joined.append(piece);
      ++pieces;
      largest = std::max(largest, piece.size());
    });
    const std::string whole = writer.Write(p);
    EXPECT_EQ(joined, whole) << SourceLayoutName(layout);
    // whole.size() >> 20 is the number of whole megabytes, so a 2.9 MB text needs at least 2
    // pieces. Each piece may exceed 1 MB by less than 4096 bytes.
    EXPECT_GE(pieces, whole.size() >> 20) << SourceLayoutName(layout);
    EXPECT_LT(largest, (std::size_t{1} << 20) + 4096) << SourceLayoutName(layout);
  }
}

TEST(SourceWriter, IdentifierFromFileName) {
  // The table shows how names are made. Directories and the last extension are dropped, and other
  // non-identifier characters become '_'. A leading digit gets "img_" in front, and an x after a
  // digit is split off with '_'. An empty base gives "_png" and nothing usable gives "image".
  // Keywords get "_img" appended, matched by exact case.
  const std::pair<std::string, std::string> cases[] = {{"/tmp/pictures/logo.png", "logo"},
                                                       {"my icon-2.bmp", "my_icon_2"},
                                                       {"320x240.png", "img_320_x240"},
                                                       {"C:\\art\\IMG_0X1.jpg", "IMG_0_X1"},
                                                       {".png", "_png"},
                                                       {"---", "image"},
                                                       {"archive.tar.gz", "archive_tar"},
                                                       {"pictures/default.png", "default_img"},
                                                       {"xor_eq.png", "xor_eq_img"},
                                                       {"Default.png", "Default"},
                                                       {"sprite", "sprite"}};
  for (const auto& [file, expected] : cases) {
    EXPECT_EQ(IdentifierFromFileName(file), expected) << file;
    // Whatever the input, the result must also be a valid C identifier.
    EXPECT_TRUE(IsCIdentifier(IdentifierFromFileName(file))) << file;
  }
}

}  // namespace
