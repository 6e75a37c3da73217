// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ConvertRun.h"
#include "DecodedImage.h"
#include "FileContents.h"

namespace {

using Args = std::vector<std::string>;

// Joins a bare example file name onto the QUORVEL_EXAMPLES folder, a string macro that the build
// has to define, with one '/' between them.
std::string Example(const char* name) { return std::string(QUORVEL_EXAMPLES "/") + name; }

// Builds a byte string from numbers, so expected file contents can be written field by field. Each
// value is cut to one char, so 0x10 stays 0x10 and 2, 0, 0, 0 spells a little-endian 32-bit 2.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes.push_back(static_cast<char>(v));
  return bytes;
}

// Packs red into bits 0-7, green into bits 8-15 and blue into bits 16-23, so Color(0x10, 0x20,
// 0x30) is 0x302010. The tests compare it with DecodedImage's Color, so both must pack a pixel the
// same way.
std::uint32_t Color(int r, int g, int b) { return r | g << 8 | b << 16; }

// Two whole pixels and the closing brace: six values, so the pixel view has three pixels,
// the third one black (entries 6 to 8 were never written).

class ConverterTest : public ::testing::Test {
protected:
  // Each test gets its own folder. Write puts a file in it and returns its path, and Path names a
  // file inside it without creating that file.
  TempFolder temp;
};

// The one test that pins the whole log, an empty standard output and every byte of both output
// files for a 2 x 2 picture.
TEST_F(ConverterTest, WritesTheDrawingAndTheTextureAndLogsToStandardError) {
  const std::string source = temp.Write("small.c", kSmallSource);
  const ConvertRun run =
      RunConvert({"--width", "2", "--height", "2", "--bmp", temp.Path("s.bmp"), "--tex", temp.Path("s.tex"), source});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(run.Out, "");
  // The byte counts 38 and 6 come from kSmallSource. Only the texture save logs anything, and its
  // last line names the file without its folder, even though the option gave a full path.
  EXPECT_EQ(run.Err,
            "\n"
            "---------------------------------------------------- \n"
            "- Quorvel hex literal parser v0.6.0 \n"
            "- Written by the Quorvel developers \n"
            "\n"
            "- Initializing Engine ... \n"
            "- Checked buffer 1048576 bytes was cleared.\n"
            "- Checking source code .. \n"
            "- Parsed code loads on memory ... \n"
            "- It may be takes long time if data size is large ! \n"
            "\n"
            "- Merged data size is 38 bytes.\n"
            "- It will be do parsing for image data. \n"
            "- It also may be takes long time if data size is large !!\n"
            "- Parsing progress succefuly finished .\n"
            "- Total Data size is 6bytes.\n"
            "\n"
            "[i] Saving Texture binary file ...\n"
            "[i] Completed writing to s.tex\n");

  // The texture is two little-endian 32-bit sizes followed by 3 bytes per pixel, row by row. Here
  // that is 8 + 2 * 2 * 3 = 20 bytes, and only the first two pixels carry source data.
  EXPECT_EQ(ReadOrEmpty(temp.Path("s.tex")),
            Bytes({2, 0, 0, 0, 2, 0, 0, 0,                      // W, H
                   0x10, 0x20, 0x30, 0x40, 0x50, 0x60,          // row 0
                   0, 0, 0, 0, 0, 0}));                         // row 1: the black third pixel, then nothing
  // The 14-byte file header holds the total size 70 = 54 + 2 * 2 * 4 and the pixel offset 54. The
  // 40-byte info header holds width 2, a positive height 2, 1 plane, 32 bits, no compression and
  // an image size of 16. A positive height means rows are stored bottom-up, so the file's first
  // row is the picture's bottom row, and each pixel is B, G, R, 0.
  EXPECT_EQ(ReadOrEmpty(temp.Path("s.bmp")),
            Bytes({'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                   40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0,  // size, W, H, planes, bits
                   0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                   0, 0, 0, 0, 0, 0, 0, 0,                  // bottom row: the third pixel, then the black fill
                   0x30, 0x20, 0x10, 0, 0x60, 0x50, 0x40, 0}));  // top row, B G R 0
}

// A file source with a full log and a quiet run fed through standard input must give identical
// files. Only the error stream may differ.
TEST_F(ConverterTest, QuietAndStandardInputChangeNothingButTheLog) {
  const std::string source = temp.Write("small.c", kSmallSource);
  // The '--width=2' form takes its value after an equals sign. The height is left out, so it falls
  // back to 256.
  const ConvertRun loud = RunConvert({"--width=2", "--bmp", temp.Path("a.bmp"), "--tex", temp.Path("a.tex"), source});
  // The second argument to RunConvert is the text the run receives on standard input, and "-" as
  // the source tells the converter to read it.
  const ConvertRun quiet = RunConvert({"-q", "--width=2", "--bmp", temp.Path("b.bmp"), "--tex", temp.Path("b.tex"), "-"},
                                      kSmallSource);
  ASSERT_EQ(loud.Code, 0);
  ASSERT_EQ(quiet.Code, 0);
  EXPECT_EQ(quiet.Err, "");
  EXPECT_EQ(quiet.Out, "");
  EXPECT_NE(loud.Err, "");
  EXPECT_EQ(ReadOrEmpty(temp.Path("a.bmp")), ReadOrEmpty(temp.Path("b.bmp")));
  EXPECT_EQ(ReadOrEmpty(temp.Path("a.tex")), ReadOrEmpty(temp.Path("b.tex")));
  // 54 header bytes plus 2 wide * 256 high * 4 bytes gives 1078. This proves the missing height
  // became 256.
  EXPECT_EQ(ReadOrEmpty(temp.Path("a.bmp")).size(), 54u + 2 * 256 * 4);
}

// width and height are the option texts exactly as passed; w and h are the numbers they must turn
// into.
struct SizeCase {
  const char* name;
  std::string width, height;
  std::int32_t w, h;
};

// gtest calls this overload to print a parameter, so a failure report shows the case's name
// instead of raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class SizeTexts : public ::testing::TestWithParam<SizeCase> {
protected:
  TempFolder temp;
};

// Both outputs must carry the parsed size: the BMP's decoded width and height, and the texture's
// header and length.
TEST_P(SizeTexts, AreConvertedAsViewTextureConvertsThem) {
  const SizeCase& c = GetParam();
  const std::string source = temp.Write("s.c", kSmallSource);
  const ConvertRun run = RunConvert({"--width", c.width, "--height", c.height, "--bmp", temp.Path("s.bmp"), "--tex",
                                     temp.Path("s.tex"), source});
  ASSERT_EQ(run.Code, 0) << run.Err;
  const DecodedImage bmp = DecodeBmp(ReadOrEmpty(temp.Path("s.bmp")));
  EXPECT_EQ(bmp.Width, c.w);
  EXPECT_EQ(bmp.Height, c.h);
  const std::string tex = ReadOrEmpty(temp.Path("s.tex"));
  ASSERT_GE(tex.size(), 8u);
  // Only the two low bytes of each size are built, so the cases must stay below 65536. For
  // example, 64 gives 64, 0, 0, 0.
  EXPECT_EQ(tex.substr(0, 8), Bytes({c.w & 255, c.w >> 8, 0, 0, c.h & 255, c.h >> 8, 0, 0}));
  // 3 bytes per pixel after the 8-byte header, so 64 x 32 needs 6152 bytes.
  EXPECT_EQ(tex.size(), 8u + 3u * c.w * c.h);
}

// An empty text means 256. Both '$40' and '0x20' are hexadecimal (64 and 32). A leading blank and
// a '+' sign are accepted. 'X10' and '0X1' show the prefix works in upper case (16 and 1). The
// last argument gives each instance its case name.
INSTANTIATE_TEST_SUITE_P(Cases, SizeTexts,
                         ::testing::Values(SizeCase{"emptyBecomes256", "", "", 256, 256},
                                           SizeCase{"hexadecimal", "$40", "0x20", 64, 32},
                                           SizeCase{"leadingBlankAndSign", " 7", "+3", 7, 3},
                                           SizeCase{"upperCaseHex", "X10", "0X1", 16, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  // The text may contain a NUL, so it is held as a std::string and written as bytes.
  std::string source;  // written to in.c
  // Any entry spelled exactly out.bmp, out.tex or out.png is rewritten to that file's path in the
  // test folder before the run.
  Args options;        // before the source; outputs are named out.*
  // The exit status: 1 for bad content or sizes, 3 when the source cannot be read as text.
  int code;
  // The first "IN" is replaced by the source path in single quotes before the comparison.
  std::string message;  // the whole error stream in quiet mode, after "quorvel-convert: "
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class Failures : public ::testing::TestWithParam<FailureCase> {
protected:
  TempFolder temp;
};

// A failing run must end with its status, print exactly one message line, and leave none of the
// three output files behind.
TEST_P(Failures, EndWithTheirStatusAMessageAndNoFile) {
  const FailureCase& c = GetParam();
  const std::string source = temp.Write("in.c", c.source);
  // Quiet mode keeps the engine's log out of the error stream, so the stream holds only the
  // converter's message.
  Args args = {"-q"};
  for (const std::string& option : c.options) {
    std::string arg = option;
    for (const char* out : {"out.bmp", "out.tex", "out.png"})
      if (arg == out) arg = temp.Path(out);
    args.push_back(arg);
  }
  args.push_back(source);
  const ConvertRun run = RunConvert(args);
  EXPECT_EQ(run.Code, c.code);
  EXPECT_EQ(run.Out, "");
  std::string expected = "quorvel-convert: " + c.message + "\n";
  // Only the first "IN" is replaced, which is enough because each message names the source at most
  // once.
  if (const auto at = expected.find("IN"); at != std::string::npos) expected.replace(at, 2, "'" + source + "'");
  EXPECT_EQ(run.Err, expected);
  // Checked for all three names, including kinds the case never asked for.
  for (const char* out : {"out.bmp", "out.tex", "out.png"}) EXPECT_FALSE(FileExists(temp.Path(out))) << out;
}

// Width 0 is refused for BMP and PNG, though a texture accepts it. A trailing blank after a size
// is refused, though a leading one is accepted. 40000 x 40000 x 4 bytes is too large for a BMP.
// 30000 x 30000 x 3 = 2.7e9 texture bytes exceeds 2147483647. The NUL case gives the length 10 so
// that the string does not stop at the embedded NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, Failures,
    ::testing::Values(
        FailureCase{"emptySource", "", {"--bmp", "out.bmp"}, 1, "IN: the source is empty: nothing to draw"},
        FailureCase{"badLiteral", "0x5, 0xA\xE2\x80\xB0, 0x7,", {"--tex", "out.tex"}, 1,
                    "IN: '$a\xE2\x80\xB0' is not a valid integer value."},
        FailureCase{"badWidth", kSmallSource, {"--width", "abc", "--bmp", "out.bmp"}, 1,
                    "--width: 'abc' is not a valid integer value."},
        FailureCase{"blankAfterHeight", kSmallSource, {"--height", "64 ", "--tex", "out.tex"}, 1,
                    "--height: '64 ' is not a valid integer value."},
        FailureCase{"zeroWideBitmap", kSmallSource, {"--width", "0", "--bmp", "out.bmp"}, 1, "Invalid bitmap size 0 x 256."},
        FailureCase{"zeroWidePng", kSmallSource, {"--width", "0", "--png", "out.png"}, 1, "Invalid PNG size 0 x 256."},
        FailureCase{"bitmapTooLarge", kSmallSource, {"--width", "40000", "--height", "40000", "--bmp", "out.bmp"}, 1,
                    "Bitmap of 40000 x 40000 pixels is too large for a BMP file."},
        FailureCase{"textureTooLarge", kSmallSource, {"--width", "30000", "--height", "30000", "--tex", "out.tex"}, 1,
                    "cannot save the texture: 30000 x 30000 pixels need more than 2147483647 bytes"},
        FailureCase{"nulByte", std::string("0x1,\0 0x2,", 10), {"--bmp", "out.bmp"}, 3,
                    "cannot read IN: it holds a NUL byte, so it is no source text"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each failure to open, read or write a file exits with 3 and quotes the path and the system's
// reason.
TEST_F(ConverterTest, FileErrorsNameTheFileAndTheReason) {
  const std::string source = temp.Write("in.c", kSmallSource);
  const std::string missingFolder = temp.Path("no-such-folder/out");
  struct Case {
    Args args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{temp.Path("missing.c"), "--bmp", temp.Path("x.bmp")},
       "cannot read '" + temp.Path("missing.c") + "': No such file or directory"},
      {{temp.Path(""), "--bmp", temp.Path("x.bmp")}, "cannot read '" + temp.Path("") + "': Is a directory"},
      {{source, "--bmp", missingFolder}, "cannot create '" + missingFolder + "': No such file or directory"},
      {{source, "--png", missingFolder}, "cannot create '" + missingFolder + "': No such file or directory"},
      {{source, "--tex", missingFolder}, "cannot create '" + missingFolder + "': No such file or directory"},
      {{source, "--bmp", "/dev/full"}, "cannot write '/dev/full': No space left on device"},
      {{source, "--png", "/dev/full"}, "cannot write '/dev/full': No space left on device"},
      // The texture's header write raises the run-time's I/O error, named by its code.
      {{source, "--tex", "/dev/full"}, "cannot write '/dev/full': Disk full"},
  };
  for (const Case& c : cases) {
    Args args = c.args;
    // The long '--quiet' spelling goes first and must silence the log just as '-q' does.
    args.insert(args.begin(), "--quiet");
    const ConvertRun run = RunConvert(args);
    EXPECT_EQ(run.Code, 3) << c.message;
    EXPECT_EQ(run.Err, "quorvel-convert: " + c.message + "\n");
    EXPECT_EQ(run.Out, "");
  }
}

// Without -q the engine's own emergency line appears as well. The converter's message calls the
// source "standard input" instead of a quoted path.
TEST_F(ConverterTest, EmptyStandardInputHasNothingToDraw) {
  const ConvertRun run = RunConvert({"--bmp", temp.Path("x.bmp"), "-"}, "");
  EXPECT_EQ(run.Code, 1);
  EXPECT_NE(run.Err.find("[EMERGENCY ERROR] : There is no source availed to do check.\n"), std::string::npos);
  EXPECT_NE(run.Err.find("quorvel-convert: standard input: the source is empty: nothing to draw\n"), std::string::npos);
  // A run that draws nothing creates no bitmap.
  EXPECT_FALSE(FileExists(temp.Path("x.bmp")));
}

// A negative width is refused before the output is opened, so an existing file at that path keeps
// its bytes.
TEST_F(ConverterTest, ARefusedBitmapLeavesAnExistingFileAsItWas) {
  const std::string source = temp.Write("in.c", kSmallSource);
  const std::string kept = temp.Write("kept.bmp", "keep me");
  EXPECT_EQ(RunConvert({"-q", "--width", "-5", "--bmp", kept, source}).Code, 1);
  EXPECT_EQ(ReadOrEmpty(kept), "keep me");
}

TEST_F(ConverterTest, AZeroWideTextureIsItsHeaderAlone) {
  // View Texture draws a zero-wide texture in column 0 and the save writes what the size asks.
  const std::string source = temp.Write("in.c", kSmallSource);
  // Zero columns of nine rows hold no pixel data, so the file is the two size fields alone.
  ASSERT_EQ(RunConvert({"-q", "--width", "0", "--height", "9", "--tex", temp.Path("z.tex"), source}).Code, 0);
  EXPECT_EQ(ReadOrEmpty(temp.Path("z.tex")), Bytes({0, 0, 0, 0, 9, 0, 0, 0}));
}

struct PictureCase {
  const char* name;
  // The number of pixels GeneratedSource writes into the source.
  int pixels;
  std::string width, height;
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class PngPictures : public ::testing::TestWithParam<PictureCase> {
protected:
  TempFolder temp;
};

// For every size case the PNG must decode to the same width, height and RGB data as the BMP from
// the same run.
TEST_P(PngPictures, AreTheBitmapsPicture) {
  const PictureCase& c = GetParam();
  const std::string source = temp.Write("in.c", GeneratedSource(c.pixels));
  const ConvertRun run = RunConvert(
      {"-q", "--width", c.width, "--height", c.height, "--bmp", temp.Path("o.bmp"), "--png", temp.Path("o.png"), source});
  ASSERT_EQ(run.Code, 0) << run.Err;
  const DecodedImage bmp = DecodeBmp(ReadOrEmpty(temp.Path("o.bmp")));
  const DecodedImage png = DecodePng(ReadOrEmpty(temp.Path("o.png")));
  ASSERT_TRUE(bmp.Valid());
  // Valid is false for anything other than an 8-bit RGB PNG, which is what the message reports.
  ASSERT_TRUE(png.Valid()) << "not an 8-bit RGB PNG";
  EXPECT_EQ(png.Width, bmp.Width);
  EXPECT_EQ(png.Height, bmp.Height);
  // Comparing whole RGB buffers can pass when both pictures are empty. The check that follows
  // rules that out.
  EXPECT_TRUE(png.Rgb == bmp.Rgb);
  // Not two equal empty pictures: the first pixel is the source's.
  EXPECT_EQ(png.Color(0, 0), Color(0, 0, 0x55));
}

// The cases cover an exact square, more pixels than a 100 x 20 area holds, 50 pixels for a 16 x 16
// area, one column, and a width of 2100.
INSTANTIATE_TEST_SUITE_P(Cases, PngPictures,
                         ::testing::Values(PictureCase{"square", 64 * 64, "64", "64"},
                                           PictureCase{"rowsBelowTheHeight", 5000, "100", "20"},
                                           PictureCase{"fewerPixelsThanTheArea", 50, "16", "16"},
                                           PictureCase{"oneColumn", 9, "1", "12"},
                                           PictureCase{"widerThanTheSurface", 2 * 2100, "2100", "3"}),
                         [](const auto& info) { return std::string(info.param.name); });

// These expectations take pixel i of a generated source to be Color(i & 255, i >> 8, 0x55).
// Columns 0 to 2047 carry source pixels, column 2048 onward is black, and row 1 starts at pixel
// 2100, one width later.
TEST_F(ConverterTest, WiderThanTheSurfaceIsBlackBeyondIt) {
  const std::string source = temp.Write("in.c", GeneratedSource(2 * 2100));
  ASSERT_EQ(RunConvert({"-q", "--width", "2100", "--height", "2", "--bmp", temp.Path("w.bmp"), source}).Code, 0);
  const DecodedImage bmp = DecodeBmp(ReadOrEmpty(temp.Path("w.bmp")));
  ASSERT_TRUE(bmp.Valid());
  // 2047 gives red 255, green 7 and blue 0x55, the last column that still has source data.
  EXPECT_EQ(bmp.Color(2047, 0), Color(2047 & 255, 2047 >> 8, 0x55));
  EXPECT_EQ(bmp.Color(2048, 0), Color(0, 0, 0));
  EXPECT_EQ(bmp.Color(2099, 1), Color(0, 0, 0));
  // Row 1 starts at pixel 2100, not 2048, so the rows follow the requested width even past the
  // black columns.
  EXPECT_EQ(bmp.Color(0, 1), Color(2100 & 255, 2100 >> 8, 0x55));
}

// Each shipped example, including an RTF file, must convert to a 64 x 64 PNG with known corner
// colours.
TEST(Examples, ConvertToTheirPictures) {
  TempFolder temp;
  struct Case {
    const char* file;
    std::uint32_t topLeft, bottomRight;
  };
  // The checkerboard and the rings use one colour in both corners, so the extra checks after the
  // loop make sure the picture is not a single colour.
  for (const Case& c : {Case{"gradient.c", Color(0, 0, 128), Color(252, 252, 128)},
                        Case{"checkerboard.c", Color(0xF0, 0xE6, 0xC8), Color(0xF0, 0xE6, 0xC8)},
                        Case{"rings.rtf", Color(0x10, 0x10, 0x18), Color(0x10, 0x10, 0x18)}}) {
    const ConvertRun run =
        RunConvert({"-q", "--width", "64", "--height", "64", "--png", temp.Path("e.png"), Example(c.file)});
    ASSERT_EQ(run.Code, 0) << c.file << ": " << run.Err;
    const DecodedImage png = DecodePng(ReadOrEmpty(temp.Path("e.png")));
    ASSERT_TRUE(png.Valid()) << c.file;
    EXPECT_EQ(png.Color(0, 0), c.topLeft) << c.file;
    EXPECT_EQ(png.Color(63, 63), c.bottomRight) << c.file;
  }
  // The checkerboard's squares are 8 pixels wide; the rings' centre is their first band.
  const ConvertRun run = RunConvert({"-q", "--width", "64", "--png", temp.Path("c.png"), Example("checkerboard.c")});
  ASSERT_EQ(run.Code, 0);
  const DecodedImage board = DecodePng(ReadOrEmpty(temp.Path("c.png")));
  ASSERT_TRUE(board.Valid());
  // Column 8 starts the next square, so it shows the other colour. Moving 8 rows down as well
  // returns to the corner colour.
  EXPECT_EQ(board.Color(8, 0), Color(0x30, 0x3C, 0x78));
  EXPECT_EQ(board.Color(8, 8), Color(0xF0, 0xE6, 0xC8));
}

}  // namespace

namespace {

// Outputs that would destroy the source or each other are refused before anything is written.
struct OverlapCase {
  // Shown as the suffix of the test name.
  const char* name;
  // A function rather than a list, so a case can create links in the test folder before it returns
  // its options.
  std::function<Args(const TempFolder&, const std::string& source)> args;  // options before the source
  // Every occurrence of each mark is replaced before the comparison.
  std::string message;  // "SRC" is the source's name, "DIR" the folder
};

void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.name; }

class OutputOverlaps : public ::testing::TestWithParam<OverlapCase> {
protected:
  TempFolder temp;
};

// Each overlap is a usage error with status 2. The source must keep its text and no output may
// appear, not even one named '-'.
TEST_P(OutputOverlaps, AreUsageErrorsThatTouchNothing) {
  const OverlapCase& c = GetParam();
  const std::string source = temp.Write("src.c", kSmallSource);
  Args args = {"-q"};
  for (const std::string& arg : c.args(temp, source)) args.push_back(arg);
  args.push_back(source);
  const ConvertRun run = RunConvert(args);
  std::string expected = c.message;
  // Both marks are replaced in every place they occur, because one message can name the source
  // twice.
  for (const auto& [mark, text] : {std::pair<std::string, std::string>{"SRC", source}, {"DIR", temp.Root()}})
    for (std::size_t at; (at = expected.find(mark)) != std::string::npos;) expected.replace(at, mark.size(), text);
  EXPECT_EQ(run.Code, 2);
  EXPECT_EQ(run.Err, "quorvel-convert: " + expected + "\n");
  EXPECT_EQ(ReadOrEmpty(source), kSmallSource) << "the source is gone";
  for (const char* name : {"a.bmp", "b.png", "-"}) EXPECT_FALSE(FileExists(temp.Path(name))) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputOverlaps,
    ::testing::Values(
        OverlapCase{"BitmapOverTheSource", [](const TempFolder&, const std::string& s) { return Args{"--bmp", s}; },
                    "--bmp 'SRC' is the source 'SRC' itself: writing it would destroy the source"},
        OverlapCase{"TextureOverTheSource", [](const TempFolder&, const std::string& s) { return Args{"--tex", s}; },
                    "--tex 'SRC' is the source 'SRC' itself: writing it would destroy the source"},
        OverlapCase{"ThroughASymbolicLink",
                    [](const TempFolder& t, const std::string& s) {
                      // The symbolic link points at the source, so only resolving the link reveals
                      // the overlap. The message quotes the link path as given.
                      std::filesystem::create_symlink(s, t.Path("link.png"));
                      return Args{"--png", t.Path("link.png")};
                    },
                    "--png 'DIR/link.png' is the source 'SRC' itself: writing it would destroy the source"},
        OverlapCase{"ThroughAHardLink",
                    [](const TempFolder& t, const std::string& s) {
                      // A hard link shares the source's file, so comparing paths as text would
                      // miss it.
                      std::filesystem::create_hard_link(s, t.Path("hard.bmp"));
                      return Args{"--bmp", t.Path("hard.bmp")};
                    },
                    "--bmp 'DIR/hard.bmp' is the source 'SRC' itself: writing it would destroy the source"},
        OverlapCase{"TwoOutputsOneNewFile",
                    [](const TempFolder& t, const std::string&) {
                      // The same file spelled two ways: one path has an extra '/./'. Neither file
                      // exists yet.
                      return Args{"--bmp", t.Path("a.bmp"), "--png", t.Root() + "/./a.bmp"};
                    },
                    "--bmp 'DIR/a.bmp' and --png 'DIR/./a.bmp' name the same file"},
        OverlapCase{"TwoOutputsThroughALink",
                    [](const TempFolder& t, const std::string&) {
                      // The relative target is resolved in the link's own folder. a.bmp does not
                      // exist yet, so the link dangles and still counts as the same file.
                      std::filesystem::create_symlink("a.bmp", t.Path("b.png"));
                      return Args{"--bmp", t.Path("a.bmp"), "--png", t.Path("b.png")};
                    },
                    "--bmp 'DIR/a.bmp' and --png 'DIR/b.png' name the same file"},
        OverlapCase{"StandardOutputName",
                    [](const TempFolder&, const std::string&) { return Args{"--bmp", "-"}; },
                    "--bmp '-': a picture does not go to standard output; name a file ('./-' for a file named '-')"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same-file refusal does not apply here: the one device may take the bitmap, the PNG and the
// texture together with status 0.
TEST(OutputDevices, MayBeNamedTwice) {
  // /dev/null for every kind (a timing run, a check that the source converts) loses nothing.
  TempFolder temp;
  const std::string source = temp.Write("src.c", kSmallSource);
  EXPECT_EQ(RunConvert({"-q", "--bmp", "/dev/null", "--png", "/dev/null", "--tex", "/dev/null", source}).Code, 0);
}

}  // namespace

namespace {

/// text in UTF-16 with its byte order mark (text is ASCII here).
std::string Utf16(const std::string& text, bool bigEndian) {
  // The mark comes first: FE FF for big-endian, FF FE for little-endian.
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  // Each ASCII char becomes two bytes with a zero high byte, placed first when big-endian. Any
  // other char would give wrong UTF-16.
  for (const char c : text) bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  return bytes;
}

// The UTF-8 run is the reference. Each UTF-16 file, and piped UTF-16, must give its BMP and
// texture byte for byte.
TEST(Utf16Sources, ConvertAsTheirUtf8TextDoes) {
  TempFolder temp;
  const std::string text = GeneratedSource(100);
  const std::string utf8 = temp.Write("utf8.c", text);
  ASSERT_EQ(RunConvert({"-q", "--width", "10", "--bmp", temp.Path("utf8.bmp"), "--tex", temp.Path("utf8.tex"), utf8}).Code,
            0);
  for (const bool bigEndian : {false, true}) {
    const std::string name = bigEndian ? "be" : "le";
    const std::string source = temp.Write(name + ".c", Utf16(text, bigEndian));
    const ConvertRun run = RunConvert(
        {"-q", "--width", "10", "--bmp", temp.Path(name + ".bmp"), "--tex", temp.Path(name + ".tex"), source});
    ASSERT_EQ(run.Code, 0) << name << ": " << run.Err;
    EXPECT_EQ(ReadOrEmpty(temp.Path(name + ".bmp")), ReadOrEmpty(temp.Path("utf8.bmp"))) << name;
    EXPECT_EQ(ReadOrEmpty(temp.Path(name + ".tex")), ReadOrEmpty(temp.Path("utf8.tex"))) << name;
  }
  // The same units without the mark are bytes holding NULs: refused as before.
  const std::string unmarked = temp.Write("unmarked.c", Utf16(text, false).substr(2));
  const ConvertRun refused = RunConvert({"-q", "--bmp", temp.Path("x.bmp"), unmarked});
  EXPECT_EQ(refused.Code, 3);
  EXPECT_EQ(refused.Err, "quorvel-convert: cannot read '" + unmarked + "': it holds a NUL byte, so it is no source text\n");
  // And through standard input, the way a shell pipes a Windows editor's file.
  const ConvertRun piped = RunConvert({"-q", "--width", "10", "--bmp", temp.Path("in.bmp"), "-"}, Utf16(text, false));
  ASSERT_EQ(piped.Code, 0) << piped.Err;
  EXPECT_EQ(ReadOrEmpty(temp.Path("in.bmp")), ReadOrEmpty(temp.Path("utf8.bmp")));
}

}  // namespace

#include "BitmapFile.h"
#include "MemorySink.h"
#include "PngFile.h"
#include "TextureView.h"

namespace {

using namespace quorvel;

struct ViewCase {
  const char* name;
  // The loop writes at most MaxValues entries, while ValueCount still takes the full number.
  std::int32_t values;  // stored values: entry i holds i * 2654435761 (any bits)
  std::int32_t width, height;
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

// No fixture: each test builds its own store and surface.
class PictureWithoutSurface : public ::testing::TestWithParam<ViewCase> {};

// The converter saves the picture View Texture leaves on a fresh surface without drawing one:
// the files must be the drawn surface's, byte for byte.
TEST_P(PictureWithoutSurface, SavesTheDrawnSurfacesBytes) {
  // Each writer has a surface version and a callback version, and the two must produce the same
  // bytes.
  const ViewCase& c = GetParam();
  auto store = std::make_unique<ValueStore>();
  // The unsigned multiply wraps modulo 2^32 before the cast, so entries hold varied bit patterns
  // without signed overflow.
  for (std::int32_t i = 0; i < c.values && i < MaxValues; ++i) store->ValueBuffer[i] = static_cast<std::int32_t>(i * 2654435761u);
  store->ValueCount = c.values;
  auto surface = std::make_unique<Surface>();
  // The surface is drawn at its full SurfaceSize bounds, whatever size the case asks for.
  DrawTextureView(*surface, *store, c.width, SurfaceSize, SurfaceSize);
  // The writers call this for one row y, asking for count colours from column x. They are read
  // straight from the store through ViewColors, with no surface.
  const PictureColors picture = [&](std::int32_t y, std::int64_t x, std::int64_t count, std::uint32_t* colors) {
    ViewColors(*store, c.width, y, x, count, colors);
  };
  MemorySink drawnBmp, readBmp, drawnPng, readPng;
  // The surface writers take width and height separately from the drawing, so sizes beyond the
  // surface are tested too.
  WriteBitmap(drawnBmp, *surface, c.width, c.height);
  WriteBitmapColors(readBmp, c.width, c.height, picture);
  EXPECT_TRUE(drawnBmp.Bytes == readBmp.Bytes) << "BMP";
  WritePng(drawnPng, *surface, c.width, c.height);
  WritePngColors(readPng, c.width, c.height, picture);
  EXPECT_TRUE(drawnPng.Bytes == readPng.Bytes) << "PNG";
}

// The cases cover a few pixels, one column, more values than the region, widths past the surface
// and past 17000, rows that straddle writes, a height past the surface, a full store at 2048 x
// 2050, and an empty store.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureWithoutSurface,
    ::testing::Values(ViewCase{"FewPixels", 10, 4, 3}, ViewCase{"OneColumn", 300, 1, 120},
                      ViewCase{"MorePixelsThanTheRegion", 30000, 64, 32},
                      ViewCase{"WiderThanTheSurface", 3 * 2100 * 3, 2100, 5},
                      ViewCase{"WiderThanASpan", 3 * 17000 * 2, 17000, 3},
                      ViewCase{"RowsStraddleWrites", 3 * 3000 * 30, 3000, 31},
                      ViewCase{"HigherThanTheSurface", 3 * 2 * 2100, 2, 2100},
                      ViewCase{"FullStore", MaxValues, 2048, 2050},
                      ViewCase{"NothingStored", 0, 7, 7}),
    [](const auto& info) { return std::string(info.param.name); });


// A regular file is read in pieces and, when ASCII, compiled from its bytes; the same text
// behind a UTF-8 byte order mark is read whole and compiled as the editor's text. Both must
// give the same log, exit status and picture, whatever lies where the pieces meet, and a file
// that turns out not to be ASCII late must come out as the editor's text would. (Bytes that
// are no UTF-8 keep a byte order mark as text: those are compared with standard input, read
// whole, which takes the editor's text for any source that is not ASCII.)
struct StreamCase {
  const char* name;
  // Written as the plain file and, behind a byte order mark, as the marked file, or given on
  // standard input.
  std::string text;
  // When true, the whole-text run reads standard input instead of a marked file.
  bool againstStandardInput = false;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

// Pads text with spaces to reach offset + put.size() if needed, then overwrites from offset.
// At("abc", 5, "xy") gives "abc  xy".
std::string At(std::string text, std::size_t offset, const std::string& put) {
  text.resize(std::max(text.size(), offset + put.size()), ' ');
  return text.replace(offset, put.size(), put);
}

// 256 << 10 is 262144 bytes. Offsets near its multiples place text across the points where pieces
// meet.
constexpr std::size_t kPiece = 256 << 10;  // the converter's piece size

// 60000 generated pixels take several pieces.
std::string LargeSource() { return GeneratedSource(60000); }  // about 1.2 MB, several pieces
// About 5 MB: read in two halves at once, the second by a thread of its own from its first
// separator on.
std::string HugeSource() { return GeneratedSource(250000); }

class StreamedSource : public ::testing::TestWithParam<StreamCase> {
protected:
  TempFolder temp;
};

// One run reads the plain file in pieces. The other reads the marked file or standard input whole.
// Status, log and BMP must match.
TEST_P(StreamedSource, GivesWhatTheEditorsTextGives) {
  const std::string& text = GetParam().text;
  const std::string plain = temp.Write("plain.c", text);
  // EF BB BF is the UTF-8 byte order mark placed before the text.
  const std::string marked =
      GetParam().againstStandardInput ? std::string("-") : temp.Write("marked.c", "\xEF\xBB\xBF" + text);
  const ConvertRun byPieces = RunConvert({"--width", "300", "--height", "200", "--bmp", temp.Path("p.bmp"), plain});
  // The text is also passed as standard input, and it is what the run reads when marked is "-".
  const ConvertRun whole =
      RunConvert({"--width", "300", "--height", "200", "--bmp", temp.Path("m.bmp"), marked}, text);
  std::string wholeErr = whole.Err;
  // The marked file's name in the log becomes the plain file's name, so a mention of the file does
  // not fail the comparison. Standard input has no file name to replace.
  if (!GetParam().againstStandardInput)
    for (std::size_t at; (at = wholeErr.find(marked)) != std::string::npos;) wholeErr.replace(at, marked.size(), plain);
  EXPECT_EQ(byPieces.Code, whole.Code);
  EXPECT_EQ(byPieces.Err, wholeErr);
  EXPECT_EQ(ReadOrEmpty(temp.Path("p.bmp")), ReadOrEmpty(temp.Path("m.bmp")));
}

// Literals and line ends are split across piece boundaries. At kPiece - 1 the '0' ends one piece
// and the 'x' starts the next. Non-ASCII bytes and a NUL are placed in later pieces. The empty
// case, the two-halves cases and a 6 MiB comment with no separator cover the rest. The byte that
// is no UTF-8 is compared against standard input.
INSTANTIATE_TEST_SUITE_P(
    ConverterTest, StreamedSource,
    ::testing::Values(
        StreamCase{"SeveralPieces", LargeSource()},
        StreamCase{"LiteralAcrossPieces", At(LargeSource(), kPiece - 3, "0x1234,")},
        StreamCase{"ZeroAndXOnEitherSideOfAPiece", At(LargeSource(), kPiece - 1, "0x56,")},
        StreamCase{"CrLfAcrossPieces", At(At(LargeSource(), kPiece - 1, "\r\n"), 2 * kPiece - 1, "\r")},
        StreamCase{"NonAsciiInALaterPiece", At(LargeSource(), 3 * kPiece + 10, "/* caf\xC3\xA9 */")},
        StreamCase{"Utf8AtTheEnd", LargeSource() + "// caf\xC3\xA9\n"},
        StreamCase{"CodePageByteInALaterPiece", At(LargeSource(), 2 * kPiece, "/* \xE9 */"), true},
        StreamCase{"NulInALaterPiece", At(LargeSource(), 2 * kPiece + 5, std::string(1, '\0'))},
        StreamCase{"Empty", ""},
        StreamCase{"TwoHalves", HugeSource()},
        StreamCase{"NonAsciiInTheSecondHalf", At(HugeSource(), HugeSource().size() - 1000, "/* caf\xC3\xA9 */")},
        StreamCase{"NulInTheSecondHalf", At(HugeSource(), HugeSource().size() * 3 / 4, std::string(1, '\0'))},
        StreamCase{"NoSeparatorInTheSecondHalf", HugeSource() + "/*" + std::string(6 << 20, 'a') + "*/ 0x1\n"},
        StreamCase{"LoneCrsAroundTheMiddle", At(HugeSource(), HugeSource().size() / 2 - 2, "\r\r\n,\r")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A source that states a picture [ Compile ] does not draw gets one note on standard error;
// files and status stay those of a run without it.
struct NoteCase {
  const char* name;
  // The note names the source through this file name, whose extension may matter to the check.
  std::string fileName;
  std::string text;
  // Any "SOURCE" in it becomes the source path before the comparison.
  std::string note;  // empty: none
};

void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.name; }

class CompileNotes : public ::testing::TestWithParam<NoteCase> {};

// The note changes only the loud error stream. Status and bitmap must equal the quiet run's, and
// -q removes the note.
TEST_P(CompileNotes, SayHowToDrawAStatedPicture) {
  const NoteCase& c = GetParam();
  TempFolder temp;
  const std::string source = temp.Write(c.fileName, c.text);
  const ConvertRun loud = RunConvert({"--width", "2", "--bmp", temp.Path("loud.bmp"), source});
  const ConvertRun quiet = RunConvert({"-q", "--width", "2", "--bmp", temp.Path("quiet.bmp"), source});
  EXPECT_EQ(loud.Code, quiet.Code);
  EXPECT_EQ(ReadOrEmpty(temp.Path("loud.bmp")), ReadOrEmpty(temp.Path("quiet.bmp")));
  EXPECT_EQ(loud.Out, "");
  EXPECT_EQ(quiet.Err, "") << "-q silences the note too";
  std::string said;
  // Collects every line that starts with "note: ", with its newline, wherever it appears in the
  // loud log.
  for (std::size_t at = 0; (at = loud.Err.find("note: ", at)) != std::string::npos;) {
    const std::size_t end = loud.Err.find('\n', at);
    said += loud.Err.substr(at, end + 1 - at);
    at = end;
  }
  std::string expected;
  if (!c.note.empty()) {
    // The command names the source as the run did.
    expected = "note: '" + source + "' " + c.note + "\n";
    expected.replace(expected.find("SOURCE"), 6, source);
  }
  EXPECT_EQ(said, expected);
}

// An LVGL RGB565 descriptor and an XBM bitmap each get a note with a --decode command. RGB bytes
// with PIC_ defines, which Compile reads, and an xxd-style array with no stated size, get no note.
INSTANTIATE_TEST_SUITE_P(
    Sources, CompileNotes,
    ::testing::Values(
        NoteCase{"LvglRgb565", "hills.c",
                 "static const uint8_t hills_map[] = {0x00, 0xf8, 0xe0, 0x07, 0x1f, 0x00, 0xff, 0xff};\n"
                 "const lv_image_dsc_t hills = {\n  .header.cf = LV_COLOR_FORMAT_RGB565,\n  .header.w = 2,\n"
                 "  .header.h = 2,\n  .data_size = 8,\n  .data = hills_map,\n};\n",
                 "declares an LVGL RGB565 image 'hills' 2 x 2; to draw it: quorvel-convert --decode SOURCE --png "
                 "hills.png"},
        NoteCase{"Xbm", "dot.xbm",
                 "#define dot_width 8\n#define dot_height 2\nstatic unsigned char dot_bits[] = {0x01, 0x80};\n",
                 "declares an XBM bitmap 'dot_bits' 8 x 2; to draw it: quorvel-convert --decode SOURCE --png "
                 "dot_bits.png"},
        NoteCase{"RgbBytesAsCompileReadsThem", "plain.c",
                 "#define PIC_WIDTH 2\n#define PIC_HEIGHT 1\n#define PIC_FORMAT 4\nconst uint8_t pic[6] = {0x10, 0x20, 0x30, 0x40, 0x50, "
                 "0x60,};\n",
                 ""},
        NoteCase{"NoStatement", "xxd.h", "unsigned char pic[] = {0x10, 0x20, 0x30, 0x40};\nunsigned int pic_len = 4;\n",
                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
