// SPDX-License-Identifier: GPL-3.0-or-later
// Format and size finding over small sources of each generator layout, inference where the
// answer is known, what the user gives, and every refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "CSourceReader.h"
#include "ImageFinder.h"
#include "LayoutSources.h"
#include "PixelFormat.h"

using namespace quorvel::pixels;
using quorvel::csource::ReadCSource;
using quorvel::csource::SourceDeclarations;
namespace ts = quorvel::testsources;

namespace {

// Expected colours, packed with PackRgba so they compare directly with the Rgba pixels that
// decoding returns.
constexpr Rgba Red = PackRgba(255, 0, 0);
constexpr Rgba Green = PackRgba(0, 255, 0);
constexpr Rgba Black = PackRgba(0, 0, 0);
constexpr Rgba White = PackRgba(255, 255, 255);

// Bundles the parsed declarations with the finder's result, because DecodeCandidate needs the same
// declarations the finding was made from when a test draws a candidate after Find has returned.
struct Found {
  SourceDeclarations Decls;
  FindResult Result;
  // Returns null when Result.Chosen is negative, meaning no array was picked; otherwise the index
  // is taken to be within Result.Arrays.
  const ArrayFinding* Chosen() const {
    return Result.Chosen < 0 ? nullptr : &Result.Arrays[static_cast<std::size_t>(Result.Chosen)];
  }
};

// Parses the text, then runs the finder over those declarations and the same text. The default
// request gives nothing, so every size and format must come from the source itself.
Found Find(std::string_view text, FindRequest request = {}) {
  Found f{ReadCSource(text), {}};
  f.Result = FindImages(f.Decls, text, request);
  return f;
}

// Candidates without a format pointer compare as "", which is how the container, GIMP header and
// XPM cases state their format.
std::string FormatName(const ImageCandidate& c) { return c.Layout.Format ? std::string(c.Layout.Format->Name) : ""; }

// ---- layouts whose size and format the source states ----

struct LayoutCase {
  const char* name;
  std::string_view text;
  std::string array;  // the array --decode draws by default
  ImageKind kind;
  std::string format;  // "" for containers, GIMP header, XPM
  // The expected StrideBytes of the best candidate; 0 in every case except the pixdata struct (6)
  // and LVGL 9 (4).
  int width, height, stride;
  std::vector<Rgba> first;  // the first pixels of the picture
};

// Lets gtest print a failing case by its name rather than as raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class StatedLayouts : public ::testing::TestWithParam<LayoutCase> {};

// The chosen array must be the one named by the case, and its first candidate must carry the
// stated kind, format, size and stride. Every candidate has to say where its format and size came
// from. The first pixels of the decoded picture are then compared, so a layout read with the right
// size but the wrong channel order still fails.
TEST_P(StatedLayouts, FindTheStatedLayoutAndDrawIt) {
  const LayoutCase& c = GetParam();
  const Found f = Find(c.text);
  const ArrayFinding* a = f.Chosen();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Name, c.array);
  // ASSERT rather than EXPECT, because front() on an empty list would be undefined; Problem is
  // printed to show why nothing was found.
  ASSERT_FALSE(a->Candidates.empty()) << a->Problem;
  const ImageCandidate& best = a->Candidates.front();
  EXPECT_EQ(best.Kind, c.kind);
  EXPECT_EQ(FormatName(best), c.format) << best.FormatFrom;
  EXPECT_EQ(best.Layout.Width, c.width) << best.SizeFrom;
  EXPECT_EQ(best.Layout.Height, c.height) << best.SizeFrom;
  EXPECT_EQ(best.Layout.StrideBytes, c.stride);
  EXPECT_FALSE(best.FormatFrom.empty());
  EXPECT_FALSE(best.SizeFrom.empty());
  // Only a stated format is held to the 0.75 floor. The inference test demands less than 0.75, so
  // this threshold is what separates a statement from a guess.
  if (best.FormatFrom.find("inferred") == std::string::npos) {
    EXPECT_GE(best.Confidence, 0.75);
  }
  const DecodeResult r = DecodeCandidate(f.Decls, *a, best);
  ASSERT_TRUE(r.Picture) << r.Error;
  // Guards the loop below so it never indexes past the decoded image; only this prefix of the
  // picture is compared.
  ASSERT_GE(r.Picture->Image.Pixels.size(), c.first.size());
  for (std::size_t i = 0; i < c.first.size(); ++i)
    EXPECT_EQ(r.Picture->Image.Pixels[i], c.first[i]) << "pixel " << i << " " << std::hex << r.Picture->Image.Pixels[i];
}

// Each case's name becomes the test name, so names must stay valid gtest identifiers. Two expected
// array names are not plain identifiers: "dot.[6]" for the pixdata struct, and "dot_map
// [LV_COLOR_DEPTH == 32]", the widest of the conditional LVGL 8 branches, which is the one drawn
// by default.
INSTANTIATE_TEST_SUITE_P(
    Generators, StatedLayouts,
    ::testing::Values(
        LayoutCase{
            "gimp_struct", ts::kGimpStruct, "gimp_image.pixel_data", ImageKind::Raw, "rgb888", 2, 1, 0, {Red, Green}},
        LayoutCase{
            "gimp_macros", ts::kGimpMacros, "GIMP_IMAGE_pixel_data", ImageKind::Raw, "rgb888", 2, 1, 0, {Red, Green}},
        LayoutCase{
            "gimp_rgb565", ts::kGimpRgb565, "gimp_image.pixel_data", ImageKind::Raw, "rgb565", 2, 1, 0, {Red, Green}},
        LayoutCase{"gimp_header", ts::kGimpHeader, "header_data", ImageKind::GimpHeader, "", 2, 1, 0, {Green, Black}},
        LayoutCase{
            "gimp_header_indexed", ts::kGimpIndexed, "header_data", ImageKind::Raw, "indexed8", 2, 1, 0, {Red, Green}},
        LayoutCase{
            "gdk_pixdata_struct", ts::kPixdataStruct, "dot.[6]", ImageKind::Raw, "rgb888", 2, 1, 6, {Red, Green}},
        LayoutCase{"gdk_pixbuf_stream", ts::kPixbufStream, "dot", ImageKind::Container, "", 2, 1, 0, {Red, Green}},
        LayoutCase{"imagemagick_pnm", ts::kMagickH, "MagickImage", ImageKind::Container, "", 2, 1, 0, {Red, Green}},
        LayoutCase{"xbm",
                   ts::kXbm,
                   "dot_bits",
                   ImageKind::Raw,
                   "mono-lsb",
                   10,
                   1,
                   0,
                   {Black, White, White, White, White, White, White, White, White, Black}},
        LayoutCase{"xpm", ts::kXpm, "dot", ImageKind::Xpm, "", 2, 1, 0, {Red, Green}},
        LayoutCase{"raylib", ts::kRaylib, "DOT_DATA", ImageKind::Raw, "rgb888", 2, 1, 0, {Red, Green}},
        LayoutCase{"lvgl8_true_color_widest_branch",
                   ts::kLvgl8TrueColor,
                   "dot_map [LV_COLOR_DEPTH == 32]",
                   ImageKind::Raw,
                   "bgra8888",
                   2,
                   1,
                   0,
                   {Red, Green}},
        LayoutCase{"lvgl8_indexed", ts::kLvgl8Indexed, "dot_map", ImageKind::Raw, "indexed1", 2, 1, 0, {Red, Green}},
        LayoutCase{"lvgl9", ts::kLvgl9, "dot_map", ImageKind::Raw, "rgb565", 2, 1, 4, {Red, Green}},
        LayoutCase{"image2cpp_comment_size",
                   ts::kImage2cppArduino,
                   "epd_bitmap_dot",
                   ImageKind::Raw,
                   "mono",
                   10,
                   1,
                   0,
                   {White, Black, Black, Black, Black, Black, Black, Black, Black, White}},
        LayoutCase{"utft_words_comment_size", ts::kRgb565Words, "dot", ImageKind::Raw, "rgb565", 2, 1, 0, {Red, Green}},
        LayoutCase{
            "image2cpp_888_words", ts::kArgbWords, "epd_bitmap_dot", ImageKind::Raw, "xrgb8888", 2, 1, 0, {Red, Green}},
        LayoutCase{"image2lcd_header", ts::kImage2Lcd, "gImage_dot", ImageKind::Raw, "rgb565be", 2, 1, 0, {Red, Green}},
        LayoutCase{"lcd_image_converter",
                   ts::kLcdImageConverter,
                   "image_data_dot",
                   ImageKind::Raw,
                   "rgb565",
                   2,
                   1,
                   0,
                   {Red, Green}}),
    [](const auto& info) { return std::string(info.param.name); });

// kLvgl8TrueColor holds one map whose conditional branches each become a finding. Every branch
// must decode to the same two pixels even though each has its own format.
TEST(Lvgl8, EachBranchOfTheMapGetsTheFormatItsConditionSays) {
  const Found f = Find(ts::kLvgl8TrueColor);
  std::vector<std::string> formats;
  for (const ArrayFinding& a : f.Result.Arrays) {
    ASSERT_FALSE(a.Candidates.empty()) << a.Name;
    formats.push_back(FormatName(a.Candidates[0]));
    const DecodeResult r = DecodeCandidate(f.Decls, a, a.Candidates[0]);
    ASSERT_TRUE(r.Picture) << a.Name << ": " << r.Error;
    EXPECT_EQ(r.Picture->Image.Pixels, (std::vector<Rgba>{Red, Green})) << a.Name;
  }
  // Comparing the whole vector also requires exactly four findings, in the source order of their
  // branches.
  EXPECT_EQ(formats, (std::vector<std::string>{"rgb332", "rgb565", "rgb565be", "bgra8888"}));
}

// ---- comments and bounds ----

struct HintCase {
  const char* name;
  std::string text;
  int width, height;
  std::string format;
};

void PrintTo(const HintCase& c, std::ostream* os) { *os << c.name; }

class Hints : public ::testing::TestWithParam<HintCase> {};

// Gives n comma-separated decimals (i * 37) & 0xFF, leaving a trailing comma before the closing
// brace. The first values are 0, 37, 74, 111, 148, 185, 222, 3 (259 & 255), so an array is never
// constant.
std::string Bytes(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += std::to_string((i * 37) & 0xFF) + ",";
  return s;
}

// Only the first candidate's size and format are checked here; these cases are not decoded.
TEST_P(Hints, GiveTheSize) {
  const HintCase& c = GetParam();
  const Found f = Find(c.text);
  const ArrayFinding* a = f.Chosen();
  ASSERT_NE(a, nullptr);
  ASSERT_FALSE(a->Candidates.empty()) << a->Problem;
  EXPECT_EQ(a->Candidates[0].Layout.Width, c.width) << a->Candidates[0].SizeFrom;
  EXPECT_EQ(a->Candidates[0].Layout.Height, c.height) << a->Candidates[0].SizeFrom;
  EXPECT_EQ(FormatName(a->Candidates[0]), c.format);
}

// Element counts match the expected size: 72 bytes is 6 × 4 × 3 for rgb888, 24 words is 6 × 4 for
// rgb565, and 96 is 6 × 4 × 4 for rgba8888. A bound of 6 * 4 * 3 + 1 still yields 6 × 4. With
// IMG_STRIDE 16, 64 bytes is four rows of 16 bytes, each holding 5 × 3 = 15 bytes of pixels. The
// 0x12 in a comment and the 320x240 in another array's name must not be read as this array's size.
INSTANTIATE_TEST_SUITE_P(
    CommentsAndBounds, Hints,
    ::testing::Values(
        HintCase{"comment_wxh_px", "// 'logo', 6x4px\nconst uint8_t logo[] = {" + Bytes(72) + "};", 6, 4, "rgb888"},
        HintCase{"comment_spaced", "/* Dimensions : 6 x 4 pixels */\nconst uint16_t logo[] = {" + Bytes(24) + "};", 6,
                 4, "rgb565"},
        HintCase{"comment_words", "// width: 6, height = 4\nconst uint8_t logo[] = {" + Bytes(24) + "};", 6, 4,
                 "gray8"},
        HintCase{"hex_in_comment_is_no_size", "// 0x12 bytes, 6x4\nconst uint8_t logo[] = {" + Bytes(72) + "};", 6, 4,
                 "rgb888"},
        HintCase{"name_with_size_is_not_read_for_another",
                 "const uint8_t a_320x240[] = {1,2};\n// 6x4\nconst uint8_t logo[] = {" + Bytes(72) + "};", 6, 4,
                 "rgb888"},
        HintCase{"bounds_product", "const uint8_t px[6 * 4 * 3 + 1] = {" + Bytes(73) + "};", 6, 4, "rgb888"},
        HintCase{"bounds_with_defines", "#define W 6\n#define H 4\nconst uint8_t px[W * H * 4] = {" + Bytes(96) + "};",
                 6, 4, "rgba8888"},
        HintCase{"bounds_rows_of_words", "const uint16_t px[4][6] = {" + Bytes(24) + "};", 6, 4, "rgb565"},
        HintCase{
            "camel_case_constants",
            "const uint16_t dotWidth = 6;\nconst uint16_t dotHeight = 4;\nconst uint8_t dot[] = {" + Bytes(72) + "};",
            6, 4, "rgb888"},
        HintCase{"stride_define",
                 "#define IMG_WIDTH 5\n#define IMG_HEIGHT 4\n#define IMG_STRIDE 16\nconst uint8_t img_data[] = {" +
                     Bytes(64) + "};",
                 5, 4, "rgb888"},
        // A format named by the array or by a comment beside it is believed before inference.
        HintCase{"name_bgr24", "// 6x4\nconst uint8_t logo_bgr24[] = {" + Bytes(72) + "};", 6, 4, "bgr888"},
        HintCase{"name_rgb565be", "// 6x4\nconst uint8_t img_rgb565be[] = {" + Bytes(48) + "};", 6, 4, "rgb565be"},
        HintCase{"name_monob", "// 16x4\nconst uint8_t icon_monob[] = {" + Bytes(8) + "};", 16, 4, "mono"},
        HintCase{"comment_names_format",
                 "/* logo: 6 x 4 pixels in bgr888 (24 bits a pixel) */\nconst uint8_t logo[] = {" + Bytes(72) + "};", 6,
                 4, "bgr888"},
        HintCase{"prose_names_no_format",
                 "/* 3:RGB, 4:RGBA, gray */\n// 6x4\nconst uint8_t logo[] = {" + Bytes(72) + "};", 6, 4, "rgb888"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- inference: nothing stated, a picture whose answer is known ----

// A smooth picture with a shape in it: gradients and a filled triangle off the centre.
PixelImage Sample(int w, int h) {
  // Fills the picture row by row, so pixel (x, y) lands at index y * w + x.
  PixelImage img{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A triangle whose corner sits at (w/5, h/6) and which widens by two columns a row. At 40 ×
      // 30 the corner is (8, 5), and (10, 7) is inside because 10 - 8 = 2 < (7 - 5) * 2 = 4.
      const bool inside = x > w / 5 && y > h / 6 && x - w / 5 < (y - h / 6) * 2;
      // Outside the triangle, one channel rises with x and another with y while the third stays at
      // 128. Since x < w, x * 255 / w never reaches 255.
      img.Pixels.push_back(inside ? PackRgba(20, 40, 200) : PackRgba(x * 255 / w, y * 255 / h, 128));
    }
  return img;
}

// Writes the values as an array named "picture", each value in hex with at least two digits,
// twelve to a line. The source carries no size, bound or format hint, so the finder has only the
// values to go on.
std::string ArraySource(const std::vector<std::uint32_t>& values, const char* type) {
  std::string s = "const " + std::string(type) + " picture[] = {\n";
  char buf[16];
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Sixteen chars hold the longest entry: "0x", eight hex digits, a comma, a newline and the
    // terminator make 13.
    std::snprintf(buf, sizeof buf, "0x%02x,%s", values[i], i % 12 == 11 ? "\n" : " ");
    s += buf;
  }
  return s + "};\n";
}

struct InferCase {
  const char* name;
  std::string format;
  // The width of the array's elements, used both to encode the picture and to choose the C element
  // type.
  int elementBits;
  int width, height;
};

void PrintTo(const InferCase& c, std::ostream* os) { *os << c.name; }

class Inference : public ::testing::TestWithParam<InferCase> {};

// Encodes a known picture in the case's format and hands the finder nothing but the values. The
// finder must recover format, width and height, mark the format as inferred, and report a
// confidence below the 0.75 that stated layouts reach.
TEST_P(Inference, FindsFormatAndWidthFromThePixels) {
  const InferCase& c = GetParam();
  PixelLayout layout;
  layout.Format = FindPixelFormat(c.format);
  layout.Width = c.width;
  layout.Height = c.height;
  PixelImage img = Sample(c.width, c.height);
  // For 1-bit formats the sample is first reduced to black and white: either of the two tested
  // channels above 150 gives White. This way the expected picture is one the format can hold.
  if (layout.Format->BitsPerPixel == 1) {
    for (Rgba& p : img.Pixels) p = (p & 0xFF) > 150 || ((p >> 16) & 0xFF) > 150 ? White : Black;
  }
  const std::vector<std::uint32_t> values = EncodePixels(img, layout, c.elementBits);
  ASSERT_FALSE(values.empty());
  // Any element width other than 8 or 16 is written as uint32_t.
  const char* type = c.elementBits == 8 ? "uint8_t" : c.elementBits == 16 ? "uint16_t" : "uint32_t";
  const std::string text = ArraySource(values, type);
  const Found f = Find(text);
  const ArrayFinding* a = f.Chosen();
  ASSERT_NE(a, nullptr);
  ASSERT_FALSE(a->Candidates.empty()) << a->Problem;
  const ImageCandidate& best = a->Candidates[0];
  EXPECT_EQ(FormatName(best), c.format);
  EXPECT_EQ(best.Layout.Width, c.width);
  EXPECT_EQ(best.Layout.Height, c.height);
  EXPECT_LT(best.Confidence, 0.75) << "an inference is no statement";
  EXPECT_NE(best.FormatFrom.find("inferred"), std::string::npos);
}

// The sizes differ from case to case, so a wrong width shows. The mono sizes are multiples of 8:
// rows of 48 pixels fill six bytes, and the 48 rows of the vertical case fill six pages.
INSTANTIATE_TEST_SUITE_P(Pictures, Inference,
                         ::testing::Values(InferCase{"rgb888_bytes", "rgb888", 8, 40, 30},
                                           InferCase{"rgb565_little_endian_bytes", "rgb565", 8, 36, 28},
                                           InferCase{"rgb565_big_endian_bytes", "rgb565be", 8, 36, 28},
                                           InferCase{"rgb565_words", "rgb565", 16, 50, 30},
                                           InferCase{"rgb565_swapped_words", "rgb565be", 16, 50, 30},
                                           InferCase{"xrgb_words", "xrgb8888", 32, 30, 20},
                                           InferCase{"mono_rows", "mono", 8, 48, 40},
                                           InferCase{"mono_vertical_pages", "mono-vertical", 8, 64, 48}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- what the user gives wins ----

TEST(Request, GivenValuesWinOverTheSource) {
  // A given format and width override what kRaylib states, and FormatFrom must read exactly
  // "given". The height the source states (1) still holds. The source's first pixel is Red in
  // rgb888 (see the raylib layout case), so read as bgr888 those bytes become blue. At 1 × 1 that
  // is the whole picture.
  FindRequest r;
  r.Format = "bgr888";
  r.Width = 1;
  const Found f = Find(ts::kRaylib, r);
  const ArrayFinding* a = f.Chosen();
  ASSERT_NE(a, nullptr);
  ASSERT_FALSE(a->Candidates.empty());
  EXPECT_EQ(FormatName(a->Candidates[0]), "bgr888");
  EXPECT_EQ(a->Candidates[0].FormatFrom, "given");
  EXPECT_EQ(a->Candidates[0].Layout.Width, 1);
  EXPECT_EQ(a->Candidates[0].Layout.Height, 1) << "DOT_HEIGHT is still the height";
  const DecodeResult d = DecodeCandidate(f.Decls, *a, a->Candidates[0]);
  ASSERT_TRUE(d.Picture) << d.Error;
  EXPECT_EQ(d.Picture->Image.Pixels, (std::vector<Rgba>{PackRgba(0, 0, 255)}));
}

// Array b is picked by name even though a is larger, and only the named array is judged. At 2 × 2
// rgb888 with an 8-byte stride, b needs 8 × 2 = 16 bytes, exactly what it holds, so it decodes.
// Naming an array that does not exist fails the whole find with an error.
TEST(Request, StrideAndArray) {
  FindRequest r;
  r.Array = "b";
  r.Width = 2;
  r.Height = 2;
  r.StrideBytes = 8;
  r.Format = "rgb888";
  const std::string text = "const uint8_t a[] = {" + Bytes(400) + "};\nconst uint8_t b[] = {" + Bytes(16) + "};\n";
  const Found f = Find(text, r);
  ASSERT_EQ(f.Result.Arrays.size(), 1u);
  const ArrayFinding* a = f.Chosen();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Name, "b");
  EXPECT_EQ(a->Candidates.at(0).Layout.StrideBytes, 8);
  EXPECT_TRUE(DecodeCandidate(f.Decls, *a, a->Candidates[0]).Picture);
  r.Array = "missing";
  EXPECT_EQ(Find(text, r).Result.Error, "no array named \"missing\"");
}

// Even with a 2^29-byte stride, no candidate may go past 65535 in either dimension, the largest
// size decoding accepts. The loop passes trivially if there are no candidates.
TEST(Request, AHugeStrideGivesNoOversizedPicture) {
  FindRequest r;
  r.StrideBytes = 1 << 29;
  r.Format = "rgb888";
  const Found f = Find("const uint8_t a[] = {" + Bytes(300) + "};\n", r);
  ASSERT_NE(f.Chosen(), nullptr);
  for (const ImageCandidate& c : f.Chosen()->Candidates) {
    EXPECT_LE(c.Layout.Width, 65535);
    EXPECT_LE(c.Layout.Height, 65535);
  }
}

// Among the arrays of kGimpIndexed the picture wins over the palette. Among plain arrays, the
// 300-byte one wins over the 4-byte one.
TEST(Choice, TheLargestPictureNotThePalette) {
  const Found f = Find(ts::kGimpIndexed);
  ASSERT_NE(f.Chosen(), nullptr);
  EXPECT_EQ(f.Chosen()->Name, "header_data");
  const Found g = Find("const uint8_t tiny[] = {1,2,3,4};\nconst uint8_t big[] = {" + Bytes(300) + "};\n");
  EXPECT_EQ(g.Chosen()->Name, "big");
}

// ---- refusals ----

struct RefusalCase {
  const char* name;
  std::string text;
  // A fragment that must appear somewhere in the refusal text; it is matched as a substring, not
  // as the whole message.
  std::string says;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

// A refused candidate is still listed first, with kind Refused. Drawing it yields no picture and
// an Error that equals the refusal text word for word.
TEST_P(Refusals, AreNamedNotDrawn) {
  const RefusalCase& c = GetParam();
  const Found f = Find(c.text);
  const ArrayFinding* a = f.Chosen();
  ASSERT_NE(a, nullptr);
  ASSERT_FALSE(a->Candidates.empty());
  EXPECT_EQ(a->Candidates[0].Kind, ImageKind::Refused);
  EXPECT_NE(a->Candidates[0].Refusal.find(c.says), std::string::npos) << a->Candidates[0].Refusal;
  const DecodeResult r = DecodeCandidate(f.Decls, *a, a->Candidates[0]);
  EXPECT_FALSE(r.Picture);
  EXPECT_EQ(r.Error, a->Candidates[0].Refusal);
}

// The two compressed-flag cases state the same thing, once with macro names and once with plain
// numbers, and both must be refused. The last case holds pixels only under a branch whose
// condition gives that colour format no reading.
INSTANTIATE_TEST_SUITE_P(
    Payloads, Refusals,
    ::testing::Values(
        RefusalCase{"lvgl9_compressed_flag",
                    "const uint8_t m[] = {" + Bytes(40) +
                        "};\nconst lv_image_dsc_t d = { .header.cf = LV_COLOR_FORMAT_RGB565, .header.flags = "
                        "LV_IMAGE_FLAGS_COMPRESSED, .header.w = 4, .header.h = 4, .data = m };\n",
                    "RLE and LZ4"},
        RefusalCase{"lvgl9_compressed_flag_number",
                    "const uint8_t m[] = {" + Bytes(40) +
                        "};\nconst lv_image_dsc_t d = { .header.cf = 0x12, .header.flags = 0x08, .header.w = 4, "
                        ".header.h = 4, .data = m };\n",
                    "compressed LVGL image"},
        RefusalCase{"gimp_rle", "static const guint8 gimp_image_rle_pixel_data[12] = (\"\\202\\377\\0\\0\");\n",
                    "run-length"},
        RefusalCase{"lvgl_raw_that_is_no_file",
                    "const uint8_t m[] = {" + Bytes(40) +
                        "};\nconst lv_img_dsc_t d = { .header.cf = LV_IMG_CF_RAW, .header.w = 4, .header.h = 4, "
                        ".data = m };\n",
                    "no known file"},
        RefusalCase{"lvgl8_swapped_alpha_branch",
                    "const uint8_t m[] = {\n#if LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP != 0\n" + Bytes(12) +
                        "\n#endif\n};\nconst lv_img_dsc_t d = { .header.cf = LV_IMG_CF_TRUE_COLOR_ALPHA, "
                        ".header.w = 2, .header.h = 2, .data = m };\n",
                    "has no format here"}),
    [](const auto& info) { return std::string(info.param.name); });

// Seven is prime, so the only shapes are 1 × 7 and 7 × 1. The finder reports that no size was
// found, yet it still lists candidates, each a single row or a single column.
TEST(NoSize, APrimeCountWithoutHintsIsNoSizeButListsTheStrips) {
  const Found f = Find("const uint16_t odd[] = {1, 2, 3, 4, 5, 6, 7};\n");
  const ArrayFinding* a = f.Chosen();
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a->Problem.find("size not found: 7 elements of 16 bits"), std::string::npos) << a->Problem;
  ASSERT_FALSE(a->Candidates.empty());
  EXPECT_TRUE(a->Candidates[0].Layout.Width == 1 || a->Candidates[0].Layout.Height == 1);
}

// A fixed-seed linear congruential sequence, with unsigned arithmetic wrapping modulo 2^32. Its
// top 8 bits give 4800 byte values, the same on every run. The Problem must call them noise.
TEST(NoSize, NoiseIsNoPicture) {
  std::string text = "const uint8_t noise[] = {";
  std::uint32_t x = 12345;
  for (int i = 0; i < 4800; ++i) {
    x = x * 1103515245u + 12345u;
    text += std::to_string(x >> 24) + ",";
  }
  const Found f = Find(text + "};\n");
  ASSERT_NE(f.Chosen(), nullptr);
  EXPECT_NE(f.Chosen()->Problem.find("noise"), std::string::npos) << f.Chosen()->Problem;
}

// ---- a source of many arrays ----

// Thousands of arrays are judged on several threads, with buffers and shapes kept from array to
// array: every array must still get what it gets judged alone, in source order. Sizes, element
// widths and widths of the picture vary so that a mix-up between arrays shows.
TEST(ManyArrays, EachGetsWhatItGetsAlone) {
  // Each array's traits come from its index. The byte count is kCounts[i % 9]; the elements are
  // 16-bit when i % 7 == 3; the row width is 2..7 and changes every nine arrays; when i % 5 == 4
  // the values come from a multiplicative hash, otherwise they form smooth rows. For example,
  // array 3 has 16 elements of 16 bits at width 2, with v = (k % 2) * 37 + (k / 2) * 11 + 3, so
  // its first word is 3 * 131 = 393.
  static constexpr int kCounts[] = {4, 6, 12, 16, 24, 48, 64, 96, 130};
  std::string text;
  constexpr int kArrays = 6000;
  for (int i = 0; i < kArrays; ++i) {
    const int count = kCounts[i % 9];
    const bool words = i % 7 == 3;
    const int width = 2 + (i / 9) % 6;
    char head[64];
    // Zero-padded five-digit names make source order and name order agree, and let the check below
    // rebuild a name from its index.
    std::snprintf(head, sizeof head, "const %s a%05d[] = {", words ? "uint16_t" : "uint8_t", i);
    text += head;
    for (int k = 0; k < count; ++k) {
      const int v = i % 5 == 4 ? (k * 2654435761u >> 7) % 251 : (k % width) * 37 + (k / width) * 11 + i % 13;
      // Word values stay below 65536 and byte values below 256; the last element closes the array.
      text += std::to_string(words ? v * 131 % 65536 : v % 256) + (k + 1 < count ? "," : "};\n");
    }
  }
  const Found all = Find(text);
  ASSERT_EQ(all.Result.Arrays.size(), std::size_t{kArrays});
  // Every 37th array (163 of them, 0 through 5994) is found again alone by name. Its whole finding
  // must match the one from the full run. Confidence is compared with exact equality, so results
  // must be identical, not just close.
  for (int i = 0; i < kArrays; i += 37) {
    const ArrayFinding& together = all.Result.Arrays[static_cast<std::size_t>(i)];
    char name[16];
    std::snprintf(name, sizeof name, "a%05d", i);
    ASSERT_EQ(together.Name, name);
    FindRequest one;
    one.Array = name;
    const Found alone = Find(text, one);
    ASSERT_EQ(alone.Result.Arrays.size(), 1u) << name;
    const ArrayFinding& single = alone.Result.Arrays[0];
    EXPECT_EQ(together.Problem, single.Problem) << name;
    ASSERT_EQ(together.Candidates.size(), single.Candidates.size()) << name;
    for (std::size_t k = 0; k < single.Candidates.size(); ++k) {
      const ImageCandidate& x = together.Candidates[k];
      const ImageCandidate& y = single.Candidates[k];
      EXPECT_EQ(FormatName(x), FormatName(y)) << name << " candidate " << k;
      EXPECT_EQ(x.Layout.Width, y.Layout.Width) << name << " candidate " << k;
      EXPECT_EQ(x.Layout.Height, y.Layout.Height) << name << " candidate " << k;
      EXPECT_EQ(x.FormatFrom, y.FormatFrom) << name << " candidate " << k;
      EXPECT_EQ(x.SizeFrom, y.SizeFrom) << name << " candidate " << k;
      EXPECT_EQ(x.Confidence, y.Confidence) << name << " candidate " << k;
    }
  }
}

// Sources too large to hold every finding at once are judged a block of arrays at a time: the
// findings must come in the order, with the choice and the error, that the whole result has.
struct InOrderCase {
  const char* name;
  std::string text;
  FindRequest request;
  // An empty string means no finding is chosen, so Chosen must be -1.
  std::string chosen;  // the name of the finding to draw; "" for none
};

void PrintTo(const InOrderCase& c, std::ostream* os) { *os << c.name; }

// n arrays of 4 bytes, and a larger picture as array number `bigAt` (none when negative).
std::string SmallArrays(int n, int bigAt) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    char head[48];
    std::snprintf(head, sizeof head, "const uint8_t a%05d[] = {", i);
    text += head;
    // Each small array starts with a different byte (i % 251) so that no two are alike. The big
    // one has 300 bytes.
    text += i == bigAt ? Bytes(300) : std::to_string(i % 251) + ",1,2,3";
    text += "};\n";
  }
  return text;
}

class InOrder : public ::testing::TestWithParam<InOrderCase> {};

// FindingsInOrder is built from the same declarations, text and request as the whole result. It
// must report the same Error, Chosen index and Count, and ForEach must visit indices 0, 1, 2 and
// so on, each finding equal field by field. An ASSERT inside the lambda returns only from that
// call. The final check on next catches a walk that stopped early or skipped indices.
TEST_P(InOrder, GivesWhatTheWholeResultHolds) {
  const InOrderCase& c = GetParam();
  const SourceDeclarations decls = ReadCSource(c.text);
  const FindResult whole = FindImages(decls, c.text, c.request);
  const FindingsInOrder found(decls, c.text, c.request);
  EXPECT_EQ(found.Error(), whole.Error);
  EXPECT_EQ(found.Chosen(), whole.Chosen);
  ASSERT_EQ(found.Count(), whole.Arrays.size());
  if (c.chosen.empty()) {
    EXPECT_EQ(found.Chosen(), -1);
  } else {
    ASSERT_GE(found.Chosen(), 0);
    EXPECT_EQ(whole.Arrays[static_cast<std::size_t>(found.Chosen())].Name, c.chosen);
  }
  std::size_t next = 0;
  found.ForEach([&](std::size_t i, const ArrayFinding& f) {
    ASSERT_EQ(i, next++);
    const ArrayFinding& w = whole.Arrays[i];
    ASSERT_EQ(f.Name, w.Name);
    EXPECT_EQ(f.ArrayIndex, w.ArrayIndex) << f.Name;
    EXPECT_EQ(f.VariantIndex, w.VariantIndex) << f.Name;
    EXPECT_EQ(f.ElementCount, w.ElementCount) << f.Name;
    EXPECT_EQ(f.ElementBits, w.ElementBits) << f.Name;
    EXPECT_EQ(f.ImageLike, w.ImageLike) << f.Name;
    EXPECT_EQ(f.Problem, w.Problem) << f.Name;
    EXPECT_EQ(f.Note, w.Note) << f.Name;
    ASSERT_EQ(f.Candidates.size(), w.Candidates.size()) << f.Name;
    for (std::size_t k = 0; k < f.Candidates.size(); ++k) {
      EXPECT_EQ(FormatName(f.Candidates[k]), FormatName(w.Candidates[k])) << f.Name << " candidate " << k;
      EXPECT_EQ(f.Candidates[k].Layout.Width, w.Candidates[k].Layout.Width) << f.Name << " candidate " << k;
      EXPECT_EQ(f.Candidates[k].Layout.Height, w.Candidates[k].Layout.Height) << f.Name << " candidate " << k;
      EXPECT_EQ(f.Candidates[k].SizeFrom, w.Candidates[k].SizeFrom) << f.Name << " candidate " << k;
      EXPECT_EQ(f.Candidates[k].Confidence, w.Candidates[k].Confidence) << f.Name << " candidate " << k;
    }
  });
  EXPECT_EQ(next, whole.Arrays.size());
}

// A request that names one array and leaves everything else to the source.
FindRequest Named(std::string array) {
  FindRequest r;
  r.Array = std::move(array);
  return r;
}

// The 40000-array case puts the picture in a later block; the 20000-array case puts it first. The
// palette case has a 48-byte cmap, larger than every 4-byte array, yet a00000 is drawn. The named
// case picks an array that is not the largest. The mixed case joins three generator sources, and
// the widest LVGL 8 branch wins. In the last case, 64 words win over the XPM.
INSTANTIATE_TEST_SUITE_P(
    Sources, InOrder,
    ::testing::Values(
        // More arrays than one block holds, the one to draw in a later block.
        InOrderCase{"picture_in_a_later_block", SmallArrays(40000, 38123), {}, "a38123"},
        InOrderCase{"picture_first_of_many", SmallArrays(20000, 0), {}, "a00000"},
        // A palette is drawn only when nothing else holds a picture: here the small arrays do.
        InOrderCase{"palette_larger_than_the_pictures",
                    SmallArrays(3, -1) + "const uint8_t cmap[] = {" + Bytes(48) + "};\n",
                    {},
                    "a00000"},
        InOrderCase{"only_a_palette", "const uint8_t cmap[] = {" + Bytes(48) + "};\n", {}, "cmap"},
        InOrderCase{"named_array", SmallArrays(20000, 5), Named("a19998"), "a19998"},
        InOrderCase{"no_such_array", SmallArrays(10, -1), Named("missing"), ""},
        InOrderCase{"nothing", "int x;\n", {}, ""},
        InOrderCase{"layouts_and_variants",
                    std::string(ts::kGimpIndexed) + std::string(ts::kLvgl8TrueColor) + std::string(ts::kLvgl9),
                    {},
                    "dot_map [LV_COLOR_DEPTH == 32]"},
        InOrderCase{"xpm_and_words", std::string(ts::kXpm) + "const uint16_t w[] = {" + Bytes(64) + "};\n", {}, "w"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
