// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CompilePass.h"
#include "ConvertRun.h"
#include "FileContents.h"
#include "PictureSource.h"
#include "TempFolder.h"
#include "TestPictures.h"
#include "ToCCommand.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

using Args = std::vector<std::string>;

TEST(ToCArguments, DefaultsAndValues) {
  // The option is found alone or with "=value" and anywhere in the arguments, except after "--",
  // which ends the options.
  EXPECT_FALSE(IsToCRequest({"--width", "2", "--bmp", "a.bmp", "a.c"}));
  EXPECT_FALSE(IsToCRequest({"--", "--to-c"}));
  EXPECT_TRUE(IsToCRequest({"pic.png", "--to-c=out.c"}));

  // With only an output name and a picture, Format stays empty, the layout is Plain and the
  // background is black.
  const ToCParse defaults = ParseToCArguments({"--to-c", "out.c", "pic.png"});
  ASSERT_EQ(defaults.Error, "");
  EXPECT_EQ(defaults.Options.Output, "out.c");
  EXPECT_EQ(defaults.Options.Picture, "pic.png");
  EXPECT_FALSE(defaults.Options.Format);
  EXPECT_EQ(defaults.Options.Request.Layout, csource::SourceLayout::Plain);
  EXPECT_EQ(defaults.Options.Request.Background, pixels::PackRgba(0, 0, 0));

  // Every option at once, with "-" as the output and as the picture, which the run below reads as
  // standard output and standard input.
  const ToCParse all = ParseToCArguments(
      {"--to-c=-", "--format", "rgb565", "--name=logo", "--layout", "lvgl", "--element-bits", "16", "--swap-bytes",
       "--stride-align", "4", "--values-per-line", "8", "--hex-case", "upper", "--background", "#102030", "-q", "-"});
  ASSERT_EQ(all.Error, "");
  const ToCOptions& o = all.Options;
  EXPECT_EQ(o.Output, "-");
  EXPECT_EQ(o.Picture, "-");
  EXPECT_EQ(*o.Format, "rgb565");
  EXPECT_EQ(*o.Name, "logo");
  EXPECT_EQ(o.Request.Layout, csource::SourceLayout::Lvgl);
  EXPECT_EQ(o.Request.ElementBits, 16);
  EXPECT_TRUE(o.Request.SwapBytes);
  EXPECT_EQ(o.Request.StrideAlign, 4);
  EXPECT_EQ(o.Request.Style.ValuesPerLine, 8);
  EXPECT_TRUE(o.Request.Style.UpperCaseHex);
  EXPECT_EQ(o.Request.Background, pixels::PackRgba(0x10, 0x20, 0x30));
  EXPECT_TRUE(o.Quiet);

  // "--help" right after --to-c sets Help and is not taken as the output name.
  EXPECT_TRUE(ParseToCArguments({"--to-c", "--help"}).Options.Help) << "help is no file name";
  // -o names the source's file as --to-c's value does.
  for (const Args& args : {Args{"--to-c", "-o", "out.c", "pic.png"}, Args{"pic.png", "--to-c", "-o=out.c"}}) {
    const ToCParse parse = ParseToCArguments(args);
    // args[2] is "out.c" in the first case and "-o=out.c" in the second, which names the failing
    // spelling.
    ASSERT_EQ(parse.Error, "") << args[2];
    EXPECT_EQ(parse.Options.Output, "out.c");
    EXPECT_EQ(parse.Options.Picture, "pic.png");
  }
}

TEST(ToCArguments, UsageErrors) {
  // Each case pairs arguments with a fragment that the run's standard error must contain.
  const std::pair<Args, std::string> cases[] = {
      {{"--to-c", "o.c"}, "no PICTURE given"},
      {{"--to-c", "o.c", "a.png", "b.png"}, "more than one PICTURE"},
      {{"--to-c", "o.c", "--layout", "svg", "a.png"}, "unknown layout 'svg'"},
      {{"--to-c", "o.c", "--element-bits", "12", "a.png"}, "8, 16 or 32"},
      {{"--to-c", "o.c", "--stride-align", "0", "a.png"}, "1 to 4096"},
      {{"--to-c", "o.c", "--values-per-line", "x", "a.png"}, "--values-per-line"},
      {{"--to-c", "o.c", "--hex-case", "mixed", "a.png"}, "lower or upper"},
      {{"--to-c", "o.c", "--background", "#12345", "a.png"}, "#rrggbb"},
      {{"--to-c", "o.c", "--width", "4", "a.png"}, "unknown option '--width' with --to-c"},
      {{"--to-c=", "a.png"}, "needs a file name"},
      {{"a.png", "--format"}, "needs a value"},
      {{"--to-c", "a.c", "--to-c", "b.c", "a.png"}, "option '--to-c' given twice"},
      {{"--to-c=a.c", "a.png", "--to-c=a.c"}, "option '--to-c' given twice"},
      {{"--to-c", "a.c", "-o", "b.c", "a.png"}, "option '--to-c' given twice (or with -o)"},
      {{"--to-c", "-o", "a.c", "-o", "b.c", "a.png"}, "option '--to-c' given twice (or with -o)"},
      {{"--to-c", "-o", "a.png"}, "no PICTURE given"},
      {{"--to-c", "o.c", "--format", "rgb656", "a.png"}, "unknown format 'rgb656'; did you mean 'rgb565'?"}};
  for (const auto& [args, message] : cases) {
    Args withToC = args;
    // Cases that do not name --to-c get "--to-c=o.c" put first so that they reach the --to-c
    // parser; for example, {"a.png", "--format"} becomes {"--to-c=o.c", "a.png", "--format"}. A
    // case that starts with "--to-c=" but does not exactly equal it, such as "--to-c=a.c", also
    // gets the prefix, and it still reports the option given twice.
    if (std::find(args.begin(), args.end(), "--to-c") == args.end() && args[0] != "--to-c=")
      withToC.insert(withToC.begin(), "--to-c=o.c");
    const ConvertRun run = RunConvert(withToC);
    // Exit status 2 is what every usage error here expects.
    EXPECT_EQ(run.Code, 2) << message;
    EXPECT_NE(run.Err.find(message), std::string::npos) << run.Err;
  }
}

class ToCRun : public ::testing::Test {
 protected:
  TempFolder temp;
  // Writes the picture as a PNG into the test's own temporary folder and returns the path, so
  // names never clash between tests.
  std::string Png(const std::string& name, const pixels::PixelImage& picture) {
    return temp.Write(name, EncodePng(picture));
  }
};

class SilentLog : public OperationLog {
 public:
  // The compile pass takes a log; these tests only need the stored values.
  void LogLine(std::string) override {}
};

// quorvel-convert --to-c with no other option: the source [ Compile ] reads, named after the
// file, with the picture's R, G, B bytes.
TEST_F(ToCRun, DefaultSourceIsWhatCompileReads) {
  const pixels::PixelImage picture = TestPicture("gradient");
  const std::string png = Png("my-gradient.png", picture);
  const ConvertRun run = RunConvert({"--to-c", temp.Path("g.c"), png});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  const std::string text = ReadOrEmpty(temp.Path("g.c"));
  // The macro and array names come from the file name "my-gradient", upper-cased or kept, with '-'
  // turned into '_'; the picture is 13 x 7.
  EXPECT_NE(text.find("#define MY_GRADIENT_WIDTH 13\n#define MY_GRADIENT_HEIGHT 7\n"), std::string::npos) << text;
  // The 273 bytes are 13 * 7 pixels times 3.
  EXPECT_NE(text.find("const uint8_t my_gradient[273] = {"), std::string::npos) << text;
  auto store = std::make_unique<ValueStore>();
  SilentLog log;
  // Each byte becomes one UTF-16 unit, which holds for this ASCII text.
  ASSERT_TRUE(RunCompilePass(*store, std::u16string(text.begin(), text.end()), log));
  // The store holds 274 entries, one past the 273 bytes written; only the first 273 are compared.
  ASSERT_EQ(store->ValueCount, 3 * 13 * 7 + 1);
  for (std::size_t i = 0; i < picture.Pixels.size(); ++i)
    for (int k = 0; k < 3; ++k)
      ASSERT_EQ(store->ValueBuffer[3 * i + k], static_cast<int>((picture.Pixels[i] >> (8 * k)) & 0xFF)) << i;
}

TEST_F(ToCRun, StandardInputToStandardOutputAndNotes) {
  const std::string png = EncodePng(TestPicture("gradient"));
  // The PNG bytes go to the converter's standard input, and the source comes back on standard
  // output.
  const ConvertRun run = RunConvert({"--to-c", "-", "--format", "indexed1", "-"}, png);
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_NE(run.Out.find("const uint8_t image["), std::string::npos) << run.Out;
  EXPECT_EQ(run.Err, "quorvel-convert: 91 colours reduced to 2 for indexed1 (libimagequant, dithered)\n");

  const ConvertRun alpha = RunConvert({"--to-c", "-", "-"}, EncodePng(TestPicture("alpha")));
  ASSERT_EQ(alpha.Code, 0) << alpha.Err;
  EXPECT_EQ(alpha.Err, "quorvel-convert: transparent pixels laid over the background (rgb888 has no alpha)\n");
  // The same alpha picture with -q writes no note.
  const ConvertRun quiet = RunConvert({"--to-c", "-", "-q", "-"}, EncodePng(TestPicture("alpha")));
  EXPECT_EQ(quiet.Err, "");
}

TEST_F(ToCRun, Failures) {
  const std::string png = Png("p.png", TestPicture("gradient"));
  // The first 40 bytes of a valid PNG, so the file starts like a PNG but cannot be read to the
  // end.
  const std::string damaged = temp.Write("damaged.png", EncodePng(TestPicture("gradient")).substr(0, 40));
  // A 2 x 2 run-length TGA without footer: one packet of a repeated pixel, then nothing.
  const std::string cutRle =
      temp.Write("cut.tga", std::string("\0\0\x0a\0\0\0\0\0\0\0\0\0\x02\0\x02\0\x18\0", 18) + "\x80\x10\x20\x30");
  struct Case {
    Args args;
    int code;
    std::string message;
  };
  // Status 3 is used for files that cannot be read or created, and 1 for content or option
  // combinations the converter refuses.
  const Case cases[] = {
      {{"--to-c", temp.Path("o.c"), temp.Path("missing.png")}, 3, "cannot read '" + temp.Path("missing.png") + "'"},
      {{"--to-c", temp.Path("o.c"), damaged}, 1, damaged},
      {{"--to-c", temp.Path("o.c"), temp.Write("text.c", "const unsigned char a[] = {0x01};\n")}, 1, "text.c"},
      {{"--to-c", temp.Path("o.c"), "--layout", "lvgl", "--format", "rgb888", png}, 1, "that is bgr888"},
      {{"--to-c", temp.Path("o.c"), "--format", "rgb888", "--swap-bytes", png}, 1, "24-bit pixels"},
      {{"--to-c", temp.Path("o.c"), "--name", "img_0x1", png}, 1, "holds \"0x\""},
      {{"--to-c", temp.Path("o.c"), "--name", "int", png}, 1, "the name 'int' is a C or C++ keyword"},
      {{"--to-c", temp.Path("o.c"), "--name", "delete", png}, 1, "the name 'delete' is a C or C++ keyword"},
      // Run-length packets that stop before the last pixel: no picture of black made up for them.
      {{"--to-c", temp.Path("o.c"), cutRle}, 1, "the TGA file is cut short: its run-length data ends after 1 of its 4"},
      {{"--to-c", temp.Path("no/such/folder/o.c"), png}, 3, "cannot create '" + temp.Path("no/such/folder/o.c")}};
  for (const Case& c : cases) {
    const ConvertRun run = RunConvert(c.args);
    EXPECT_EQ(run.Code, c.code) << run.Err;
    EXPECT_NE(run.Err.find(c.message), std::string::npos) << run.Err;
  }
  // Every case fails, so the shared output path must still be missing or empty afterwards.
  EXPECT_EQ(ReadOrEmpty(temp.Path("o.c")), "") << "a failed run writes no source";
}

// Turns the picture into packed R, G, B bytes and writes it through an stb writer or a hand-made
// PPM; an unknown kind gives "".
std::string StbWrite(const pixels::PixelImage& picture, const std::string& kind) {
  std::vector<std::uint8_t> rgb;
  for (const pixels::Rgba c : picture.Pixels)
    for (int k = 0; k < 3; ++k) rgb.push_back(static_cast<std::uint8_t>(c >> (8 * k)));
  std::string out;
  // The lambda captures nothing, so it converts to the plain function pointer the stb callbacks
  // take; the context is the output string.
  const auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  if (kind == "bmp") stbi_write_bmp_to_func(append, &out, picture.Width, picture.Height, 3, rgb.data());
  if (kind == "tga") {
    // stb's global switch is turned off so the TGA is stored uncompressed, and it stays off for
    // the rest of the process.
    stbi_write_tga_with_rle = 0;
    stbi_write_tga_to_func(append, &out, picture.Width, picture.Height, 3, rgb.data());
  }
  if (kind == "jpg") stbi_write_jpg_to_func(append, &out, picture.Width, picture.Height, 3, rgb.data(), 100);
  if (kind == "ppm") {
    // A binary PPM needs only this text header (magic, width, height, maximum 255) followed by the
    // raw R, G, B bytes.
    out = "P6\n" + std::to_string(picture.Width) + " " + std::to_string(picture.Height) + "\n255\n";
    out.append(rgb.begin(), rgb.end());
  }
  return out;
}

// LVGL's and ffmpeg's names for a format give the source of the table's format; LVGL's RGB888
// (B, G, R bytes) with a note.
TEST_F(ToCRun, FormatNamesOfOtherTools) {
  const std::string png = Png("p.png", TestPicture("gradient"));
  // Each name typed the other tools' way must give byte for byte the output of the table name;
  // case matters, since "RGB888" maps to bgr888 and "Rgb888" to rgb888.
  const std::pair<std::string, std::string> cases[] = {{"RGB565_SWAPPED", "rgb565be"},
                                                       {"bgr24", "bgr888"},
                                                       {"I4", "indexed4"},
                                                       {"RGB888", "bgr888"},
                                                       {"Rgb888", "rgb888"}};
  for (const auto& [typed, format] : cases) {
    const ConvertRun run = RunConvert({"--to-c", "-", "-q", "--format", typed, png});
    const ConvertRun table = RunConvert({"--to-c", "-", "-q", "--format", format, png});
    ASSERT_EQ(run.Code, 0) << typed << ": " << run.Err;
    EXPECT_EQ(run.Out, table.Out) << typed;
  }
  // Without -q, the LVGL reading of the name is explained on standard error.
  const ConvertRun lvgl = RunConvert({"--to-c", "-", "--format", "RGB888", png});
  EXPECT_EQ(lvgl.Err,
            "quorvel-convert: format 'RGB888' read as LVGL's RGB888: bgr888, bytes B, G, R in memory "
            "(ours of that name is 'rgb888')\n");
}

// Every kind of picture file is read; TGA, which has no magic, too.
TEST_F(ToCRun, ReadsEveryPictureFileKind) {
  const pixels::PixelImage picture = TestPicture("onebit");
  // The expected text uses the default request with the name "picture", the stem of every file
  // written below.
  const std::string expected = csource::WritePictureSource(picture,
                                                           [] {
                                                             csource::PictureSourceRequest request;
                                                             request.Style.Name = "picture";
                                                             return request;
                                                           }())
                                   .Text;
  // Every lossless kind holds the same pixels, so stdout must match the expected text exactly.
  for (const std::string kind : {"png", "bmp", "tga", "ppm"}) {
    const std::string bytes = kind == "png" ? EncodePng(picture) : StbWrite(picture, kind);
    const ConvertRun run = RunConvert({"--to-c", "-", temp.Write("picture." + kind, bytes)});
    EXPECT_EQ(run.Code, 0) << kind << ": " << run.Err;
    EXPECT_EQ(run.Out, expected) << kind;
  }
  // A lossy file: only its size is sure.
  const ConvertRun jpeg = RunConvert({"--to-c", "-", temp.Write("picture.jpg", StbWrite(picture, "jpg"))});
  EXPECT_EQ(jpeg.Code, 0) << jpeg.Err;
  // 11 x 3 is the size of the "onebit" picture.
  EXPECT_NE(jpeg.Out.find("picture: 11 x 3 pixels in rgb888"), std::string::npos);
  // The smallest GIF there is: one white pixel.
  const std::string gif("GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0,\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;", 35);
  const ConvertRun one = RunConvert({"--to-c", "-", "--name", "dot", temp.Write("dot.gif", gif)});
  EXPECT_EQ(one.Code, 0) << one.Err;
  // --name sets the array name, and the single pixel gives three bytes.
  EXPECT_NE(one.Out.find("const uint8_t dot[3] = {\n  0xff, 0xff, 0xff,\n};"), std::string::npos) << one.Out;
}

// The round trips: picture -> --to-c -> --decode -> picture, for every writable format in every
// layout that can hold it.
struct TripCase {
  std::string format;
  std::string layout;
  std::string picture;
  // The defaults match the converter's defaults, which TripName leaves out of the test name.
  int strideAlign = 1;
  int elementBits = 8;
  bool swapBytes = false;
};

// For example, {"rgb565", "plain", "gradient", 1, 16, true} gives
// "rgb565_plain_gradient_bits16_swapped"; '-' becomes '_' because gtest names allow only letters,
// digits and underscores, so mono-lsb reads mono_lsb.
std::string TripName(const TripCase& c) {
  std::string name = c.format + "_" + c.layout + "_" + c.picture;
  if (c.strideAlign != 1) name += "_align" + std::to_string(c.strideAlign);
  if (c.elementBits != 8) name += "_bits" + std::to_string(c.elementBits);
  if (c.swapBytes) name += "_swapped";
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

// Failure messages show the same name as the test.
void PrintTo(const TripCase& c, std::ostream* os) { *os << TripName(c); }

std::vector<TripCase> TripCases() {
  std::vector<TripCase> cases;
  // Only writable formats are listed; each gets plain and xxd, plus lvgl when the writer knows an
  // LVGL colour format for it, and xbm only for mono-lsb.
  for (const pixels::PixelFormat& format : pixels::AllPixelFormats()) {
    if (!format.Writable) continue;
    const std::string name(format.Name);
    std::vector<std::string> layouts = {"plain", "xxd"};
    if (!csource::SourceWriter::LvglColorFormat(name).empty()) layouts.push_back("lvgl");
    if (name == "mono-lsb") layouts.push_back("xbm");
    for (const std::string& layout : layouts) {
      for (const std::string& picture : TestPictureNames()) cases.push_back({name, layout, picture});
      // An odd stride: every row padded to a multiple of 7 bytes (XBM has only byte padding).
      if (layout != "xbm") cases.push_back({name, layout, "gradient", 7});
    }
    // Formats of 16 or 32 bits a pixel are also written with elements of that width, using the
    // alpha picture.
    if (format.BitsPerPixel == 16 || format.BitsPerPixel == 32)
      cases.push_back({name, "plain", "alpha", 1, format.BitsPerPixel});
  }
  // rgb565 with swapped bytes is tried with 8-bit and with 16-bit elements.
  cases.push_back({"rgb565", "plain", "gradient", 1, 8, true});
  cases.push_back({"rgb565", "plain", "gradient", 1, 16, true});
  return cases;
}

// Each round trip gets its own temporary folder from ToCRun.
class ToCRoundTrip : public ToCRun, public ::testing::WithParamInterface<TripCase> {};

TEST_P(ToCRoundTrip, DecodesBackToThePicture) {
  const TripCase& c = GetParam();
  const pixels::PixelImage picture = TestPicture(c.picture);
  const std::string png = Png("picture.png", picture);
  // The background and rounding are fixed so that the in-process request below can match them.
  Args toC = {"--to-c",
              temp.Path("picture.c"),
              "--format",
              c.format,
              "--layout",
              c.layout,
              "--stride-align",
              std::to_string(c.strideAlign),
              "--element-bits",
              std::to_string(c.elementBits),
              "--background",
              "#204060",
              "--rounding",
              "nearest",
              "-q",
              png};
  // --swap-bytes goes after the picture, since options are accepted on either side of it.
  if (c.swapBytes) toC.push_back("--swap-bytes");
  const ConvertRun written = RunConvert(toC);
  ASSERT_EQ(written.Code, 0) << written.Err;
  const std::string source = ReadOrEmpty(temp.Path("picture.c"));

  // What the converter wrote, made in-process, gives the format written and the stride.
  csource::PictureSourceRequest request;
  request.FormatName = c.format;
  // Every layout name from TripCases is a known layout, so the result is dereferenced without a
  // check.
  request.Layout = *csource::FindSourceLayout(c.layout);
  request.Style.Name = "picture";
  request.StrideAlign = c.strideAlign;
  request.ElementBits = c.elementBits;
  request.SwapBytes = c.swapBytes;
  request.Background = pixels::PackRgba(0x20, 0x40, 0x60);
  // The nearest value, which the precision below describes; the default cut is checked
  // against LVGL's converter in lvgl_image_test.
  request.Rounding = csource::Narrowing::Nearest;
  const csource::PictureSource expected = csource::WritePictureSource(picture, request);
  ASSERT_EQ(expected.Error, "");
  // The converter's file must be byte for byte the text written in-process.
  EXPECT_EQ(source, expected.Text);

  // The layouts that state the size are read with nothing but the format; xxd states nothing.
  Args decode = {"--decode", temp.Path("picture.c"), "--format", expected.FormatName, "--png", temp.Path("back.png")};
  // xxd output holds only bytes, so the width, height and stride of each row must be given to
  // --decode.
  if (c.layout == "xxd")
    decode.insert(decode.end(), {"--width", std::to_string(picture.Width), "--height", std::to_string(picture.Height),
                                 "--stride", std::to_string(expected.Encoded.StrideBytes)});
  const ConvertRun read = RunConvert(decode);
  // The source is printed as well, so a failed decode shows what was read.
  ASSERT_EQ(read.Code, 0) << read.Err << "\n" << source;
  const pixels::PixelImage back = DecodePng(ReadOrEmpty(temp.Path("back.png")));
  ASSERT_EQ(back.Width, picture.Width) << source;
  ASSERT_EQ(back.Height, picture.Height) << source;
  // Pixels are compared within the precision of the written format, passing the background and the
  // Quantized value of the in-process result.
  ExpectWithinPrecision(*pixels::FindPixelFormat(expected.FormatName), picture, back, request.Background,
                        expected.Quantized);
}

// TripCases runs once, when the tests are registered, and TripName names each case.
INSTANTIATE_TEST_SUITE_P(EveryFormatAndLayout, ToCRoundTrip, ::testing::ValuesIn(TripCases()),
                         [](const auto& info) { return TripName(info.param); });

}  // namespace
