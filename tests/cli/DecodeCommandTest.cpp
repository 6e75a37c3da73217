// SPDX-License-Identifier: GPL-3.0-or-later
// quorvel-convert --list and --decode, run in-process as the executable runs them.
#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "CSourceReader.h"
#include "ConvertRun.h"
#include "DecodedImage.h"
#include "FileContents.h"
#include "ImageFinder.h"
#include "ListCommand.h"
#include "TempFolder.h"

namespace {

// A 2 x 2 RGBA picture in LVGL 9's ARGB8888 layout (B, G, R, A bytes): red, green / blue, half-clear white.
const std::string kLvgl =
    "// 'dot', 2x2px\n"
    "static const uint8_t dot_map[] = {\n"
    "    0x00,0x00,0xff,0xff,0x00,0xff,0x00,0xff,\n"
    "    0xff,0x00,0x00,0xff,0xff,0xff,0xff,0x80,\n"
    "};\n"
    "const lv_image_dsc_t dot = {\n"
    "  .header.cf = LV_COLOR_FORMAT_ARGB8888,\n  .header.w = 2,\n  .header.h = 2,\n  .header.stride = 8,\n"
    "  .data = dot_map,\n};\n"
    "const uint8_t palette[] = { 1, 2, 3 };\n";

// Holds a PNG read back as 8-bit RGBA. When reading fails, Width and Height stay 0, so the tests'
// size assertions stop before Pixels is indexed.
struct Rgba8 {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Pixels;  // R, G, B, A
};

// Decodes PNG bytes with libpng's simplified API and always asks for RGBA, so tests compare four
// bytes per pixel whatever the file stores. For the 2 x 2 picture the buffer is PNG_IMAGE_SIZE = 2
// * 2 * 4 = 16 bytes. A failed begin returns with empty Pixels. A failed finish returns a default
// Rgba8, so a partly filled buffer is never compared.
Rgba8 ReadRgbaPng(const std::string& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Rgba8 out;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return out;
  // The format is set after begin_read, which fills in the file's own format. finish_read converts
  // to whatever format is set at that moment.
  image.format = PNG_FORMAT_RGBA;
  out.Pixels.resize(PNG_IMAGE_SIZE(image));
  // Row stride 0 means packed rows of width times four bytes. Because the output keeps alpha, no
  // background colour is passed.
  if (!png_image_finish_read(&image, nullptr, out.Pixels.data(), 0, nullptr)) return {};
  out.Width = static_cast<int>(image.width);
  out.Height = static_cast<int>(image.height);
  return out;
}

TEST(ListCommand, OneLinePerArrayWithWhatAutoUsesAndWhy) {
  TempFolder dir;
  const std::string source = dir.Write("dot.c", kLvgl);
  const ConvertRun run = RunConvert({"--list", source});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_NE(run.Out.find("* dot_map  line 2  uint8_t x 16  bgra8888 2x2 stride 8  (format: descriptor dot .header.cf = "
                         "LV_COLOR_FORMAT_ARGB8888; size: descriptor dot .header.w, .header.h; stride: descriptor dot "
                         ".header.stride)  confidence 0.95\n"),
            std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("  palette  line 13  uint8_t x 3"), std::string::npos) << run.Out;
}

// Uses the --list=PATH spelling. The JSON gives arrays in source order, so index 0 is dot_map and
// index 1 is the palette. Only dot_map has chosen set to true, and its first candidate carries the
// descriptor's format, width and stride.
TEST(ListCommand, JsonForScripts) {
  TempFolder dir;
  const std::string source = dir.Write("dot.c", kLvgl);
  const ConvertRun run = RunConvert({"--list=" + source, "--json"});
  ASSERT_EQ(run.Code, 0) << run.Err;
  const nlohmann::json doc = nlohmann::json::parse(run.Out);
  ASSERT_EQ(doc["arrays"].size(), 2u);
  const auto& a = doc["arrays"][0];
  EXPECT_EQ(a["name"], "dot_map");
  EXPECT_EQ(a["line"], 2);
  EXPECT_EQ(a["count"], 16);
  EXPECT_EQ(a["chosen"], true);
  EXPECT_EQ(a["candidates"][0]["format"], "bgra8888");
  EXPECT_EQ(a["candidates"][0]["width"], 2);
  EXPECT_EQ(a["candidates"][0]["stride"], 8);
  EXPECT_EQ(doc["arrays"][1]["chosen"], false);
}

// One run writes both files. In the PNG, the first source pixel 00,00,ff,ff (B, G, R, A) reads
// back as red 255,0,0,255, and the last keeps its 0x80 alpha. The bitmap is a 54-byte header plus
// 2 rows x 2 pixels x 4 bytes = 70 bytes. Its first stored pixel is blue from the bottom row, with
// the fourth byte zero instead of the alpha.
TEST(DecodeCommand, PngKeepsAlphaBmpIsTheWindowsLayout) {
  TempFolder dir;
  const std::string source = dir.Write("dot.c", kLvgl);
  const ConvertRun run = RunConvert({"--decode", source, "--png", dir.Path("dot.png"), "--bmp", dir.Path("dot.bmp")});
  ASSERT_EQ(run.Code, 0) << run.Err;
  std::string png, bmp;
  ASSERT_TRUE(ReadFile(dir.Path("dot.png"), png));
  const Rgba8 p = ReadRgbaPng(png);
  ASSERT_EQ(p.Width, 2);
  ASSERT_EQ(p.Height, 2);
  EXPECT_EQ(p.Pixels, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 0x80}));
  ASSERT_TRUE(ReadFile(dir.Path("dot.bmp"), bmp));
  ASSERT_EQ(bmp.size(), 54u + 16u);
  const DecodedImage b = DecodeBmp(bmp);
  ASSERT_TRUE(b.Valid());
  EXPECT_EQ(b.Color(0, 0), 0x0000FFu);
  EXPECT_EQ(b.Color(1, 0), 0x00FF00u);
  EXPECT_EQ(b.Color(0, 1), 0xFF0000u);
  EXPECT_EQ(b.Color(1, 1), 0xFFFFFFu);
  EXPECT_EQ(bmp.substr(54, 4), std::string("\xff\x00\x00\x00", 4)) << "bottom row first, B, G, R, 0";
}

// -q and --quiet mean what they mean in the Compile mode: the same file, nothing on standard error.
TEST(DecodeCommand, QuietWritesTheSameFileAndNoLine) {
  // The loud run shows that without -q the array name appears on standard error. Each quiet
  // spelling then rewrites quiet.png. Every rewrite is compared with loud.png, so both spellings
  // must give the same bytes.
  TempFolder dir;
  const std::string source = dir.Write("dot.c", kLvgl);
  const ConvertRun loud = RunConvert({"--decode", source, "--png", dir.Path("loud.png")});
  ASSERT_EQ(loud.Code, 0) << loud.Err;
  EXPECT_NE(loud.Err.find("dot_map"), std::string::npos);
  for (const char* quiet : {"-q", "--quiet"}) {
    const ConvertRun run = RunConvert({quiet, "--decode", source, "--png", dir.Path("quiet.png")});
    ASSERT_EQ(run.Code, 0) << quiet << ": " << run.Err;
    EXPECT_EQ(run.Err, "") << quiet;
    std::string a, b;
    ASSERT_TRUE(ReadFile(dir.Path("loud.png"), a));
    ASSERT_TRUE(ReadFile(dir.Path("quiet.png"), b));
    EXPECT_EQ(a, b) << quiet;
  }
}

// Every given value overrides the descriptor. dot_map's 16 bytes are read as gray8 4x2 with stride
// 8, so each row takes the first 4 bytes of its 8. Row 0 is 00,00,ff,ff, so pixel 2 is 0xff at
// RGBA index 8. Row 1 starts at source byte 8, which is 0xff, and lands at index 16.
TEST(DecodeCommand, GivenFormatSizeAndArrayWin) {
  TempFolder dir;
  const std::string source = dir.Write("dot.c", kLvgl);
  const ConvertRun run = RunConvert({"--decode", source, "--array", "dot_map", "--format", "gray8", "--width", "4",
                                     "--height", "2", "--stride", "8", "--png", dir.Path("g.png")});
  ASSERT_EQ(run.Code, 0) << run.Err;
  std::string png;
  ASSERT_TRUE(ReadFile(dir.Path("g.png"), png));
  const Rgba8 p = ReadRgbaPng(png);
  ASSERT_EQ(p.Width, 4);
  ASSERT_EQ(p.Height, 2);
  EXPECT_EQ(p.Pixels[4 * 2], 0xff) << "third byte of row 0";
  EXPECT_EQ(p.Pixels[4 * 4], 0xff) << "row 1 starts at byte 8";
}

// Seven 16-bit elements with no descriptor or define for the size. Seven is prime, so one pixel
// per element fits only as 1x7 or 7x1. The run must fail with status 1, name a candidate, and
// leave no PNG behind.
TEST(DecodeCommand, SizeNotFoundListsTheCandidates) {
  TempFolder dir;
  const std::string source = dir.Write("odd.c", "const uint16_t odd[] = {1, 2, 3, 4, 5, 6, 7};\n");
  const ConvertRun run = RunConvert({"--decode", source, "--png", dir.Path("o.png")});
  EXPECT_EQ(run.Code, 1);
  EXPECT_NE(run.Err.find("odd: size not found"), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find("candidate: rgb565 1x7"), std::string::npos) << run.Err;
  EXPECT_FALSE(FileExists(dir.Path("o.png")));
}

// A descriptor flagged as compressed is refused with status 1. An --array name that matches
// nothing gets status 1 and exactly one error line.
TEST(DecodeCommand, RefusedPayloadAndMissingArray) {
  TempFolder dir;
  const std::string source =
      dir.Write("z.c",
                "const uint8_t m[] = {1,2,3,4,5,6,7,8};\nconst lv_image_dsc_t d = { .header.cf = "
                "LV_COLOR_FORMAT_RGB565, .header.flags = LV_IMAGE_FLAGS_COMPRESSED, .header.w = 2, .header.h = "
                "2, .data = m };\n");
  ConvertRun run = RunConvert({"--decode", source, "--png", dir.Path("z.png")});
  EXPECT_EQ(run.Code, 1);
  EXPECT_NE(run.Err.find("RLE and LZ4 payloads are not decoded"), std::string::npos) << run.Err;
  run = RunConvert({"--decode", source, "--array", "nope", "--png", dir.Path("z.png")});
  EXPECT_EQ(run.Code, 1);
  EXPECT_EQ(run.Err, "quorvel-convert: no array named \"nope\"\n");
}

// One bad command line. name becomes the test's suffix, args go to RunConvert as they stand, and
// error is the text expected between the program prefix and the help hint.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  std::string error;
};

// GoogleTest finds this overload through argument-dependent lookup, so a failure prints the case
// name instead of the struct's raw bytes.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class DecodeUsage : public ::testing::TestWithParam<UsageCase> {};

// Every usage error ends with status 2. Standard error must hold exactly the prefix, the message
// and one hint line, and the hint names --decode --help even for --list cases.
TEST_P(DecodeUsage, EndsWithStatusTwo) {
  const UsageCase& c = GetParam();
  const ConvertRun run = RunConvert(c.args);
  EXPECT_EQ(run.Code, 2);
  EXPECT_EQ(run.Err, "quorvel-convert: " + c.error + "\nTry 'quorvel-convert --decode --help'.\n");
}

// a.c is never created, so these messages must come from argument checks made before any source is
// read. Upper-case extensions given to -o still count as PNG or bitmap. The width parser rejects
// the hexadecimal spelling 0x40.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeUsage,
    ::testing::Values(
        UsageCase{"pngTwice", {"--decode", "a.c", "--png", "a.png", "--png", "b.png"}, "option '--png' given twice"},
        UsageCase{"bmpTwice", {"--decode", "a.c", "--bmp=a.bmp", "--bmp", "b.bmp"}, "option '--bmp' given twice"},
        UsageCase{"pngAndOutputNamingAPng",
                  {"--decode", "a.c", "--png", "a.png", "-o", "b.PNG"},
                  "options '--png' and '-o' both ask for the PNG"},
        UsageCase{"outputNamingABitmapAndBmp",
                  {"--decode", "a.c", "-o", "a.BMP", "--bmp", "b.bmp"},
                  "options '-o' and '--bmp' both ask for the bitmap"},
        UsageCase{"both", {"--list", "--decode", "a.c", "--png", "x"}, "--list and --decode do not go together"},
        UsageCase{"badFormat",
                  {"--list", "a.c", "--format", "rgb"},
                  "unknown format 'rgb'; did you mean 'rgba'? (see --decode --help for the names)"},
        UsageCase{"misspeltFormat",
                  {"--list", "a.c", "--format", "rgb656"},
                  "unknown format 'rgb656'; did you mean 'rgb565'? (see --decode --help for the names)"},
        UsageCase{"farFromAnyFormat",
                  {"--list", "a.c", "--format", "yuv420p"},
                  "unknown format 'yuv420p' (see --decode --help for the names)"},
        UsageCase{"badWidth",
                  {"--list", "a.c", "--width", "0x40"},
                  "--width wants a whole number from 1 to 65535, not '0x40'"},
        UsageCase{
            "listWithPng", {"--list", "a.c", "--png", "x.png"}, "--png, --bmp and -o go with --decode, not --list"},
        UsageCase{"noSource", {"--list"}, "no SOURCE given"},
        UsageCase{"compileOption", {"--list", "a.c", "--tex", "t"}, "unknown option '--tex'"}),
    [](const auto& info) { return std::string(info.param.name); });

/// Runs in the folder as the working directory, then goes back.
class InFolder {
 public:
  // Saves the current directory, then enters the folder. If the path needs more than 4096 bytes,
  // getcwd fails and back_ stays empty, so the later chdir fails and is reported. A failed chdir
  // is recorded as a failure, but the test goes on.
  explicit InFolder(const std::string& folder) {
    char here[4096];
    if (getcwd(here, sizeof here)) back_ = here;
    EXPECT_EQ(chdir(folder.c_str()), 0);
  }
  // Runs even when an ASSERT returns early, so later tests start in the original directory.
  ~InFolder() { EXPECT_EQ(chdir(back_.c_str()), 0); }

 private:
  std::string back_;
};

// No output named: NAME.png in the working directory, said on standard error.
TEST(DecodeCommand, WithoutAnOutputWritesTheArraysPngHere) {
  // named.png is made with an explicit output before the directory change, as the reference. After
  // InFolder, the bare run must write dot_map.png, named after the array, with the same bytes. The
  // last run passes a relative source name that equals that picture name. It must end with status
  // 2 and leave the source's text intact.
  TempFolder dir;
  const std::string source = dir.Write("dot.c", kLvgl);
  const ConvertRun named = RunConvert({"--decode", source, "--png", dir.Path("named.png")});
  ASSERT_EQ(named.Code, 0) << named.Err;
  InFolder in(dir.Root());
  const ConvertRun run = RunConvert({"--decode", source});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_NE(run.Err.find("quorvel-convert: wrote 'dot_map.png'\n"), std::string::npos) << run.Err;
  EXPECT_EQ(ReadOrEmpty(dir.Path("dot_map.png")), ReadOrEmpty(dir.Path("named.png")));
  // A source whose name is that of the picture is never written over.
  const std::string odd = dir.Write("dot_map.png", kLvgl);
  const ConvertRun over = RunConvert({"--decode", "dot_map.png"});
  EXPECT_EQ(over.Code, 2);
  EXPECT_NE(over.Err.find("name the output with --png FILE"), std::string::npos) << over.Err;
  EXPECT_EQ(ReadOrEmpty(odd), kLvgl);
}

// -o FILE: the one output, a bitmap when the name ends in .bmp, else a PNG.
TEST(DecodeCommand, OutputByItsExtension) {
  // a.png and a.bmp are the references. b.BMP shows the extension test ignores case. b.image, with
  // an extension that is neither, must come out as the PNG.
  TempFolder dir;
  const std::string source = dir.Write("dot.c", kLvgl);
  ASSERT_EQ(RunConvert({"-q", "--decode", source, "--png", dir.Path("a.png"), "--bmp", dir.Path("a.bmp")}).Code, 0);
  ASSERT_EQ(RunConvert({"-q", "--decode", source, "-o", dir.Path("b.BMP")}).Code, 0);
  ASSERT_EQ(RunConvert({"-q", "--decode", source, "-o", dir.Path("b.image")}).Code, 0);
  EXPECT_EQ(ReadOrEmpty(dir.Path("b.BMP")), ReadOrEmpty(dir.Path("a.bmp")));
  EXPECT_EQ(ReadOrEmpty(dir.Path("b.image")), ReadOrEmpty(dir.Path("a.png")));
}

// LVGL's name for the descriptor's format draws what the descriptor draws, and says how it was read.
TEST(DecodeCommand, LvglFormatNameAsLvglMeansIt) {
  // The upper-case LVGL name must be mapped to bgra8888. Standard error says so, and the PNG must
  // match the one decoded without --format.
  TempFolder dir;
  const std::string source = dir.Write("dot.c", kLvgl);
  ASSERT_EQ(RunConvert({"-q", "--decode", source, "--png", dir.Path("auto.png")}).Code, 0);
  const ConvertRun run = RunConvert({"--decode", source, "--format", "ARGB8888", "--png", dir.Path("named.png")});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_NE(run.Err.find("format 'ARGB8888' read as LVGL's ARGB8888: bgra8888"), std::string::npos) << run.Err;
  EXPECT_EQ(ReadOrEmpty(dir.Path("named.png")), ReadOrEmpty(dir.Path("auto.png")));
}

// A missing source gives status 3, unlike 1 for decode failures and 2 for usage errors. The
// message quotes the path and the system's error text.
TEST(DecodeCommand, UnreadableSourceIsAFileError) {
  TempFolder dir;
  const ConvertRun run = RunConvert({"--list", dir.Path("missing.c")});
  EXPECT_EQ(run.Code, 3);
  EXPECT_NE(run.Err.find("cannot read '" + dir.Path("missing.c") + "': No such file or directory"), std::string::npos);
}

// Help goes to standard output with status 0. Each name is searched with two spaces before and one
// after. That keeps a name such as rgb888 from being matched inside argb8888.
TEST(DecodeCommand, HelpListsEveryFormat) {
  const ConvertRun run = RunConvert({"--decode", "--help"});
  EXPECT_EQ(run.Code, 0);
  for (const char* name : {"rgb888", "rgb565be", "mono-vertical", "indexed4", "argb8888"})
    EXPECT_NE(run.Out.find(std::string("  ") + name + " "), std::string::npos) << name;
}

// "-" as SOURCE reads standard input, which RunConvert's second argument supplies.
TEST(DecodeCommand, StandardInput) {
  const ConvertRun run = RunConvert({"--list", "-"}, kLvgl);
  EXPECT_EQ(run.Code, 0);
  EXPECT_NE(run.Out.find("* dot_map"), std::string::npos);
}

// --list prints the findings as they come, a block of arrays at a time: the text and the JSON
// must be what the whole result gives, and the JSON one document as its parser writes it.
struct ListPrintCase {
  // name labels the test case, and text is the C source parsed in memory.
  const char* name;
  std::string text;
  std::string source;  // the name the JSON gives the source
};

// Same role as the UsageCase overload: failures show the case name.
void PrintTo(const ListPrintCase& c, std::ostream* os) { *os << c.name; }

// Builds n four-element arrays named a0 to a(n-1), then a 64-element array named big. i % 256
// keeps each first value within uint8_t. big's values run from 0 to 63 * 3 = 189, so they fit too.
// The trailing comma before the closing brace is legal in a C initializer.
std::string ManySmallArrays(int n) {
  std::string text;
  for (int i = 0; i < n; ++i)
    text += "const uint8_t a" + std::to_string(i) + "[] = {" + std::to_string(i % 256) + ",1,2,3};\n";
  text += "const uint8_t big[] = {";  // the one to draw, in the last block
  for (int i = 0; i < 64; ++i) text += std::to_string(i * 3) + ",";
  return text + "};\n";
}

class ListPrinting : public ::testing::TestWithParam<ListPrintCase> {};

// Prints the whole FindImages result and the FindingsInOrder result through both printers, and
// requires byte-equal text and JSON. The JSON must also equal ordered_json's dump with indent 2
// plus a newline. ordered_json keeps key order, so the printer's key order and escaping must match
// the library's. The odd source names need valid UTF-8 and escaped quotes and newline, or the
// parse or the comparison fails.
TEST_P(ListPrinting, AsFoundIsWhatTheWholeResultGives) {
  const ListPrintCase& c = GetParam();
  const quorvel::csource::SourceDeclarations decls = quorvel::csource::ReadCSource(c.text);
  const quorvel::pixels::FindResult whole = quorvel::pixels::FindImages(decls, c.text, {});
  const quorvel::pixels::FindingsInOrder found(decls, c.text, {});
  std::ostringstream wholeText, foundText, wholeJson, foundJson;
  quorvel::PrintArrayList(wholeText, decls, whole);
  quorvel::PrintArrayList(foundText, decls, found);
  quorvel::PrintArrayJson(wholeJson, c.source, decls, whole);
  quorvel::PrintArrayJson(foundJson, c.source, decls, found);
  EXPECT_EQ(foundText.str(), wholeText.str());
  EXPECT_EQ(foundJson.str(), wholeJson.str());
  const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(foundJson.str());
  EXPECT_EQ(foundJson.str(), doc.dump(2) + "\n");
  ASSERT_EQ(doc["arrays"].size(), whole.Arrays.size());
  // With no arrays, Chosen indexes nothing, so these checks are skipped.
  if (!whole.Arrays.empty()) {
    EXPECT_EQ(doc["arrays"].back()["name"],
              decls.Arrays[static_cast<std::size_t>(whole.Arrays.back().ArrayIndex)].Name);
    EXPECT_EQ(doc["arrays"][static_cast<std::size_t>(whole.Chosen)]["chosen"], true);
  }
}

// The cases cover no arrays, descriptor and palette, source names that need escaping, and a mix of
// XPM, RLE-named, embedded PNG and #if-split arrays. The last case has enough arrays that the
// listing spans several blocks.
INSTANTIATE_TEST_SUITE_P(
    Sources, ListPrinting,
    ::testing::Values(ListPrintCase{"no_arrays", "int x;\n", "none.c"},
                      ListPrintCase{"descriptor_and_palette", kLvgl, "dot.c"},
                      ListPrintCase{"source_name_no_utf8", kLvgl, "dir/\xff\xfe.c"},
                      ListPrintCase{"quotes_and_newline_in_name", kLvgl, "a \"b\"\nc.c"},
                      ListPrintCase{
                          "xpm_container_refusal_and_variants",
                          "/* XPM */\nstatic char *dot[] = {\n\"2 1 2 1 \",\n\"r c #FF0000\",\n"
                          "\"g c #00FF00\",\n\"rg\"\n};\n"
                          "static const unsigned char logo_rle_pixel_data[] = {1,2,3,4,5,6};\n"
                          "const unsigned char icon_png[] = {0x89,0x50,0x4e,0x47,0x0d,0x0a,0x1a,0x0a,0,0,0,"
                          "13,0x49,0x48,0x44,0x52,0,0,0,2,0,0,0,1,8,6,0,0,0,1,2,3,4};\n"
                          "const unsigned char m[] = {\n#if A\n1,2,\n#endif\n#if B\n3,4,\n#endif\n6,7,8,9};\n",
                          "kinds.c"},
                      ListPrintCase{"more_arrays_than_a_block", ManySmallArrays(17000), "many.c"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
