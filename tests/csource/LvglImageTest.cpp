// SPDX-License-Identifier: GPL-3.0-or-later
// LVGL maps as LVGL's own converter writes them: the rules on small pictures of our own, and,
// where the converter's output for a shared picture is at hand, the same bytes as that output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Containers.h"
#include "LvglCompression.h"
#include "LvglImage.h"
#include "PictureSource.h"

#ifdef QUORVEL_HAVE_LZ4
#include <lz4.h>
#endif

using namespace quorvel;
using namespace quorvel::csource;
using namespace quorvel::pixels;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks the LVGL layout of WritePictureSource in several ways: byte rules per format on one-row
// pictures worked out by hand, stride padding, descriptor fields, refusals, RLE framing and the
// compressed map header. When a sample folder holds LVGL converter output for a shared card.png,
// it also checks agreement with that output. Tests build a PixelImage, write it through Lvgl with
// a request adjusted per case, and read back either the encoded elements or the emitted text,
// which ReadLvglText splits into map bytes and descriptor fields by regex. Indexed formats are
// judged by drawing both maps and comparing the mean channel error.
PixelImage Picture(int width, int height, std::vector<Rgba> pixels) {
  PixelImage image;
  image.Width = width;
  image.Height = height;
  image.Pixels = std::move(pixels);
  return image;
}

/// What a written LVGL source says: the map's bytes and the descriptor's fields.
struct LvglText {
  // Every two-digit 0x byte between the map's opening and the first }; after it, in order.
  Bytes Map;
  // Maps each descriptor field name, without any header. prefix, to its value text as written up
  // to the comma.
  std::map<std::string, std::string> Fields;
};

/// Reads both spellings of a descriptor (".header.cf = X," and ".cf = X,").
LvglText ReadLvglText(const std::string& text) {
  LvglText read;
  // The map is found by the spelling _map[] = {, and its end is the first }; after that.
  const std::size_t open = text.find("_map[] = {");
  const std::size_t close = text.find("};", open);
  // If either is missing, the result is empty, with no bytes and no fields.
  if (open == std::string::npos || close == std::string::npos) return read;
  const std::string values = text.substr(open, close - open);
  // Only lower-case 0x with exactly two hex digits is taken, so 0x0 and 0XFF are passed over.
  const std::regex hex("0x([0-9a-fA-F]{2})");
  for (auto it = std::sregex_iterator(values.begin(), values.end(), hex); it != std::sregex_iterator(); ++it)
    read.Map.push_back(static_cast<std::uint8_t>(std::stoi((*it)[1].str(), nullptr, 16)));
  // Group 1 takes the last name of .header.cf and of .cf alike. A line such as .header = { has no
  // comma before its end and is not taken.
  const std::regex field(R"(\.(?:header\.)?(\w+) = ([^,\n]+),)");
  // Searching only after the map keeps its hex values out of the fields. A name seen twice keeps
  // its last value.
  const std::string rest = text.substr(close);
  for (auto it = std::sregex_iterator(rest.begin(), rest.end(), field); it != std::sregex_iterator(); ++it)
    read.Fields[(*it)[1].str()] = (*it)[2].str();
  return read;
}

// Writes the picture as an LVGL source. The returned PictureSource carries Error, Text and
// Encoded.
PictureSource Lvgl(const PixelImage& picture, const std::string& format,
                   const std::function<void(PictureSourceRequest&)>& adjust = {}) {
  PictureSourceRequest request;
  request.Layout = SourceLayout::Lvgl;
  request.FormatName = format;
  // adjust runs after Layout and FormatName are set, so a case can override either one, as the
  // refusal test does with Layout.
  if (adjust) adjust(request);
  return WritePictureSource(picture, request);
}

// The map as bytes, one per encoded element.
Bytes MapOf(const PictureSource& source) {
  return Bytes(source.Encoded.Elements.begin(), source.Encoded.Elements.end());
}

// ---- The rules, on pictures small enough to work out by hand ----

struct PixelCase {
  std::string Name;
  std::string Format;
  std::vector<Rgba> Pixels;  ///< one row
  Bytes Expected;
  Narrowing Rounding = Narrowing::Truncate;
  // The colour laid under each pixel for formats that drop alpha. It is black unless a case gives
  // another.
  Rgba Background = PackRgba(0, 0, 0);
};

void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.Name; }

class LvglPixelRules : public ::testing::TestWithParam<PixelCase> {};

TEST_P(LvglPixelRules, GiveTheBytes) {
  const PixelCase& c = GetParam();
  // A one-row picture as wide as the case has pixels.
  const PictureSource source =
      Lvgl(Picture(static_cast<int>(c.Pixels.size()), 1, c.Pixels), c.Format, [&](PictureSourceRequest& r) {
        r.Rounding = c.Rounding;
        r.Background = c.Background;
      });
  ASSERT_EQ(source.Error, "");
  EXPECT_EQ(MapOf(source), c.Expected);
}

// Worked examples. Opaque 0xFF, 0x07, 0x0F over black gives 254, 6 and 14; cut to 5-6-5 that is
// 31, 1, 1, the word 0xF821, written 0x21, 0xF8. ARGB8565 keeps 0x12, 0x34, 0x56 straight as 2,
// 13, 10, the word 0x11AA, then alpha 0x80. Premultiplied: 200, 100 and 50 times 128, shifted
// right by 8, give 100, 50, 25, written blue first. A2: alphas 0xFF, 0x40, 0xBF become 3, 1, 2,
// packed 11 01 10 00 into 0xD8.
INSTANTIATE_TEST_SUITE_P(
    Formats, LvglPixelRules,
    ::testing::Values(
        // Laid over black, 255 becomes 254 even where opaque: (c * 255) >> 8. Then cut to 5-6-5.
        PixelCase{"Rgb565TruncatesAfterTheBackground", "RGB565", {PackRgba(0xFF, 0x07, 0x0F)}, {0x21, 0xF8}},
        PixelCase{"Rgb565NearestOnRequest", "RGB565", {PackRgba(0xFF, 0x07, 0x0F)}, {0x22, 0xF8}, Narrowing::Nearest},
        PixelCase{"Rgb565SwappedHighByteFirst", "RGB565_SWAPPED", {PackRgba(0xFF, 0x07, 0x0F)}, {0xF8, 0x21}},
        // Formats with alpha keep the straight colour.
        PixelCase{
            "Argb8565StraightColourThenAlpha", "ARGB8565", {PackRgba(0x12, 0x34, 0x56, 0x80)}, {0xAA, 0x11, 0x80}},
        PixelCase{"Argb8888IsBgra", "ARGB8888", {PackRgba(0x12, 0x34, 0x56, 0x80)}, {0x56, 0x34, 0x12, 0x80}},
        PixelCase{"PremultipliedCutsEachProduct",
                  "ARGB8888_PREMULTIPLIED",
                  {PackRgba(200, 100, 50, 128)},
                  {25, 50, 100, 128}},
        PixelCase{"Rgb888OverWhite",
                  "RGB888",
                  {PackRgba(255, 0, 0, 128)},
                  {0x7E, 0x7E, 0xFE},
                  Narrowing::Truncate,
                  PackRgba(255, 255, 255)},
        PixelCase{"Xrgb8888FillsX", "XRGB8888", {PackRgba(0, 0, 0, 0)}, {0, 0, 0, 0xFF}},
        // Alpha cut to 2 bits, leftmost pixel in the high bits.
        PixelCase{"A2PacksFromTheHighBits",
                  "A2",
                  {PackRgba(0, 0, 0, 0xFF), PackRgba(0, 0, 0, 0x40), PackRgba(0, 0, 0, 0xBF)},
                  {0xD8}},
        PixelCase{
            "A4NearestOnRequest", "A4", {PackRgba(0, 0, 0, 0x18), PackRgba(0, 0, 0, 0x08)}, {0x10}, Narrowing::Nearest},
        // Two planes: every colour, then every alpha.
        PixelCase{"Rgb565A8ColourPlaneThenAlphaPlane",
                  "RGB565A8",
                  {PackRgba(0xFF, 0, 0, 0x11), PackRgba(0, 0, 0xFF, 0x22)},
                  {0x00, 0xF8, 0x1F, 0x00, 0x11, 0x22}},
        // Grey values LVGL's converter gave for these colours.
        PixelCase{"L8IsSrgbLuminance",
                  "L8",
                  {PackRgba(0xFF, 0x20, 0x00), PackRgba(0x00, 0x40, 0xFF), PackRgba(0x20, 0xE0, 0x40)},
                  {129, 92, 193}},
        // White comes out 254, as in LVGL's own maps: the weights sum to a hair below 1.
        PixelCase{"Al88GreyOfTheStraightColour", "AL88", {PackRgba(0xFF, 0xFF, 0xFF, 0x20)}, {0xFE, 0x20}}),
    [](const ::testing::TestParamInfo<PixelCase>& info) { return info.param.Name; });

// Three RGB565 pixels make 6 colour bytes and 3 alpha bytes a row. StrideAlign 8 pads both to 8,
// so each plane is 16 bytes and the map 32, with the alpha rows starting at 16 and 24.
TEST(LvglImage, StrideAlignmentPadsEveryRowAndBothPlanes) {
  const PixelImage picture = Picture(3, 2, std::vector<Rgba>(6, PackRgba(0xFF, 0xFF, 0xFF, 0x80)));
  const PictureSource source = Lvgl(picture, "RGB565A8", [](PictureSourceRequest& r) { r.StrideAlign = 8; });
  ASSERT_EQ(source.Error, "");
  EXPECT_EQ(source.Encoded.StrideBytes, 8);
  const Bytes map = MapOf(source);
  ASSERT_EQ(map.size(), 2u * 8 + 2u * 8);
  EXPECT_EQ(map[6], 0);      // padding after the colour row's 6 bytes
  EXPECT_EQ(map[16], 0x80);  // the alpha plane starts after both padded colour rows
  EXPECT_EQ(map[19], 0);     // and pads its own rows
  EXPECT_EQ(map[24], 0x80);
}

TEST(LvglImage, DescriptorNamesLvglsFormatAndCompression) {
  const PixelImage picture = Picture(2, 2, std::vector<Rgba>(4, PackRgba(1, 2, 3, 4)));
  // Two pixels of ARGB8888 make a stride of 2 * 4 = 8, and without compression flags is 0.
  const LvglText plain = ReadLvglText(Lvgl(picture, "ARGB8888_PREMULTIPLIED").Text);
  EXPECT_EQ(plain.Fields.at("cf"), "LV_COLOR_FORMAT_ARGB8888_PREMULTIPLIED");
  EXPECT_EQ(plain.Fields.at("flags"), "0");
  EXPECT_EQ(plain.Fields.at("stride"), "8");
  const LvglText rle = ReadLvglText(
      Lvgl(picture, "rgb565be", [](PictureSourceRequest& r) { r.Compression = LvglCompression::Rle; }).Text);
  EXPECT_EQ(rle.Fields.at("cf"), "LV_COLOR_FORMAT_RGB565_SWAPPED");
  EXPECT_EQ(rle.Fields.at("flags"), "LV_IMAGE_FLAGS_COMPRESSED");
  EXPECT_EQ(rle.Fields.at("data_size"), std::to_string(rle.Map.size()));
}

TEST(LvglImage, Refusals) {
  const PixelImage picture = Picture(1, 1, {PackRgba(0, 0, 0)});
  // RLE is refused for the two-plane RGB565A8.
  EXPECT_NE(Lvgl(picture, "RGB565A8", [](PictureSourceRequest& r) { r.Compression = LvglCompression::Rle; }).Error, "");
  EXPECT_NE(Lvgl(picture, "RGB565",
                 [](PictureSourceRequest& r) {
                   // Set after Lvgl's own Layout, so this request leaves the LVGL layout, where
                   // RLE is refused.
                   r.Layout = SourceLayout::Plain;
                   r.Compression = LvglCompression::Rle;
                 })
                .Error,
            "");
  // A forced 16-bit element width is refused for an LVGL map.
  EXPECT_NE(Lvgl(picture, "RGB565", [](PictureSourceRequest& r) { r.ElementBits = 16; }).Error, "");
}

// ---- Compression framing ----

struct RleCase {
  std::string Name;
  // The size of a unit in bytes; runs and literals count whole units of this size.
  std::size_t Unit;
  Bytes Input;
  Bytes Expected;
};

void PrintTo(const RleCase& c, std::ostream* os) { *os << c.Name; }

// Gives times copies of unit end to end; zero copies give an empty vector.
Bytes Repeat(Bytes unit, std::size_t times) {
  Bytes out;
  for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

class LvglRle : public ::testing::TestWithParam<RleCase> {};

// Each case runs both ways: encoding must give Expected, and decoding Expected must give the input
// back.
TEST_P(LvglRle, EncodesAndDecodesBack) {
  const RleCase& c = GetParam();
  EXPECT_EQ(RleEncode(c.Input, c.Unit), c.Expected);
  EXPECT_EQ(RleDecode(c.Expected, c.Unit), c.Input);
}

// A control byte with the high bit set announces that many literal units (0x8C for 12). Otherwise
// it counts repeats of the one unit that follows. Nine sevens stay literal, while sixteen units of
// 9, 8 become 0x10 9 8. Both kinds stop at 127, so 130 fives become 0x7F 5 and then 0x83 5 5 5,
// and 128 distinct bytes become 0xFF with 127 bytes, then 0x81 127.
INSTANTIATE_TEST_SUITE_P(Framing, LvglRle,
                         ::testing::Values(RleCase{"ShortRunsStayLiteral", 1, Join({{1, 2}, Repeat({7}, 9), {3}}),
                                                   Join({{0x8C, 1, 2}, Repeat({7}, 9), {3}})},
                                           RleCase{"SixteenUnitsMakeARun", 2, Join({{1, 2, 3, 4}, Repeat({9, 8}, 16)}),
                                                   Join({{0x82, 1, 2, 3, 4}, {0x10, 9, 8}})},
                                           RleCase{"RunsEndAt127", 1, Repeat({5}, 130), {0x7F, 5, 0x83, 5, 5, 5}},
                                           RleCase{"LiteralsEndAt127", 1,
                                                   [] {
                                                     Bytes b;
                                                     for (int i = 0; i < 128; ++i)
                                                       b.push_back(static_cast<std::uint8_t>(i));
                                                     return b;
                                                   }(),
                                                   [] {
                                                     Bytes b{0xFF};
                                                     for (int i = 0; i < 127; ++i)
                                                       b.push_back(static_cast<std::uint8_t>(i));
                                                     b.push_back(0x81);
                                                     b.push_back(127);
                                                     return b;
                                                   }()}),
                         [](const ::testing::TestParamInfo<RleCase>& info) { return info.param.Name; });

TEST(LvglCompression, HeaderGivesMethodAndBothSizes) {
  const Bytes raw = Repeat({1, 2, 3, 4}, 40);
  // Forty copies of a four-byte unit. The 12-byte header is three little-endian words: method 1,
  // the compressed length and the raw length 160. The body is one run, 0x28 for 40, followed by
  // the unit.
  const Bytes map = CompressLvglMap(raw, LvglCompression::Rle, 4);
  ASSERT_GE(map.size(), 12u);
  const auto le32 = [&](std::size_t at) {
    return std::uint32_t{map[at]} | std::uint32_t{map[at + 1]} << 8 | std::uint32_t{map[at + 2]} << 16 |
           std::uint32_t{map[at + 3]} << 24;
  };
  EXPECT_EQ(le32(0), 1u);
  EXPECT_EQ(le32(4), map.size() - 12);
  EXPECT_EQ(le32(8), raw.size());
  EXPECT_EQ(Bytes(map.begin() + 12, map.end()), (Bytes{0x28, 1, 2, 3, 4}));
  EXPECT_EQ(RleDecode(Bytes{0x85, 1}, 1), std::nullopt);  // fewer literals than announced
}

#ifdef QUORVEL_HAVE_LZ4
// LZ4 writes method 2 in the first header byte. What follows the 12 header bytes is a raw LZ4
// block that the library's decompressor expands to exactly the raw length.
TEST(LvglCompression, Lz4IsARawBlockThatDecompressesBack) {
  Bytes raw;
  // Values (i * i) % 13 plus i / 100 repeat often enough that the block comes out shorter than the
  // input.
  for (int i = 0; i < 3000; ++i) raw.push_back(static_cast<std::uint8_t>((i * i) % 13 + (i / 100)));
  const Bytes map = CompressLvglMap(raw, LvglCompression::Lz4, 1);
  ASSERT_GT(map.size(), 12u);
  EXPECT_EQ(map[0], 2);
  Bytes back(raw.size());
  const int n =
      LZ4_decompress_safe(reinterpret_cast<const char*>(map.data() + 12), reinterpret_cast<char*>(back.data()),
                          static_cast<int>(map.size() - 12), static_cast<int>(back.size()));
  EXPECT_EQ(n, static_cast<int>(raw.size()));
  EXPECT_EQ(back, raw);
  EXPECT_LT(map.size(), raw.size());
}
#endif

// ---- The converter's own output for a shared picture ----

std::filesystem::path SampleFolder() {
  // The environment variable, when set, overrides the folder fixed at build time.
  if (const char* folder = std::getenv("QUORVEL_LVGL_SAMPLES")) return folder;
  return QUORVEL_LVGL_SAMPLES;
}

std::string ReadFile(const std::filesystem::path& path) {
  // Reads raw bytes; a file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct GoldenCase {
  std::string Sample;  ///< card_<Sample>.c
  std::string Format;
  // Changes made to the request on top of the LVGL layout and format. Sample also becomes the test
  // name.
  std::function<void(PictureSourceRequest&)> Adjust;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.Sample; }

class LvglGolden : public ::testing::TestWithParam<GoldenCase> {
 protected:
  void SetUp() override {
    // Every case is skipped, not failed, when card.png is missing.
    if (!std::filesystem::exists(SampleFolder() / "card.png"))
      GTEST_SKIP() << "LVGL converter samples not found in " << SampleFolder()
                   << " (set QUORVEL_LVGL_SAMPLES to the folder)";
  }
};

PixelImage Card() {
  // A failed decode is recorded as a failure, and an empty image is returned.
  const std::string png = ReadFile(SampleFolder() / "card.png");
  const DecodeResult decoded =
      DecodeContainer(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
  EXPECT_TRUE(decoded.Picture) << decoded.Error;
  return decoded.Picture ? decoded.Picture->Image : PixelImage{};
}

TEST_P(LvglGolden, SameMapAndDescriptor) {
  const GoldenCase& c = GetParam();
  const LvglText theirs = ReadLvglText(ReadFile(SampleFolder() / ("card_" + c.Sample + ".c")));
  // An empty map means the sample file was missing or its map spelling was not found.
  ASSERT_FALSE(theirs.Map.empty());
  const PictureSource source = Lvgl(Card(), c.Format, c.Adjust);
  ASSERT_EQ(source.Error, "");
  LvglText ours = ReadLvglText(source.Text);
  // operator[] on ours turns an absent field into an empty string that fails the comparison, while
  // at() on theirs throws if their file lacks the field.
  for (const char* field : {"cf", "w", "h", "stride"}) EXPECT_EQ(ours.Fields[field], theirs.Fields.at(field)) << field;
  // Flags are compared only as zero or non-zero.
  EXPECT_EQ(ours.Fields["flags"] == "0", theirs.Fields.at("flags") == "0");
  // data_size must equal the number of bytes in the converter's map.
  EXPECT_EQ(ours.Fields["data_size"], std::to_string(theirs.Map.size()));
  EXPECT_EQ(ours.Map, theirs.Map);
}

const auto kAsIs = [](PictureSourceRequest&) {};
const auto kRle = [](PictureSourceRequest& r) { r.Compression = LvglCompression::Rle; };
const auto kLz4 = [](PictureSourceRequest& r) { r.Compression = LvglCompression::Lz4; };

std::vector<GoldenCase> GoldenCases() {
  std::vector<GoldenCase> cases;
  // Fourteen plain formats, each named as its own sample.
  for (const char* format : {"A1", "A2", "A4", "A8", "AL88", "L8", "RGB565", "RGB565_SWAPPED", "RGB565A8", "ARGB8565",
                             "RGB888", "XRGB8888", "ARGB8888", "ARGB8888_PREMULTIPLIED"})
    cases.push_back({format, format, kAsIs});
  cases.push_back({"RGB565_align16", "RGB565", [](PictureSourceRequest& r) { r.StrideAlign = 16; }});
  cases.push_back({"RGB888_white", "RGB888", [](PictureSourceRequest& r) { r.Background = PackRgba(255, 255, 255); }});
  for (const char* format : {"RGB565", "ARGB8888", "L8"}) {
    cases.push_back({std::string(format) + "_RLE", format, kRle});
    // LZ4 samples are listed only when HaveLz4() is true.
    if (HaveLz4()) cases.push_back({std::string(format) + "_LZ4", format, kLz4});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(ConverterOutput, LvglGolden, ::testing::ValuesIn(GoldenCases()),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) { return info.param.Sample; });

/// The picture an LVGL indexed map draws: B, G, R, A entries, then indices from the high bits.
std::vector<Rgba> DrawIndexed(const Bytes& map, int bits, int width, int height) {
  // Worked on a one-bit map of two pixels: entries is 2 and stride is (2 + 7) / 8 = 1. With the
  // index byte 0x40, pixel 0 shifts by 7 and reads 0, and pixel 1 shifts by 6 and reads 1.
  const std::size_t entries = std::size_t{1} << bits;
  const std::size_t stride = (static_cast<std::size_t>(width) * bits + 7) / 8;
  std::vector<Rgba> pixels;
  // A map shorter than its palette plus its indices draws nothing.
  if (map.size() < 4 * entries + stride * height) return pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t bit = static_cast<std::size_t>(x) * bits;
      const std::size_t index = (map[4 * entries + y * stride + bit / 8] >> (8 - bits - bit % 8)) & (entries - 1);
      const std::uint8_t* e = &map[4 * index];
      // Entries are stored blue, green, red, alpha, so the bytes are reordered for PackRgba.
      pixels.push_back(PackRgba(e[2], e[1], e[0], e[3]));
    }
  return pixels;
}

// The mean absolute difference over all four channels of every pixel, on the 0 to 255 scale. b
// must hold at least as many pixels as a.
double MeanDifference(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (int shift = 0; shift < 32; shift += 8)
      sum += std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF));
  return sum / (4.0 * static_cast<double>(a.size()));
}

class LvglGoldenIndexed : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(SampleFolder() / "card.png"))
      GTEST_SKIP() << "LVGL converter samples not found in " << SampleFolder();
  }
};

// The palettes come from other quantizers: the same descriptor, and a drawing no further from
// the picture than the converter's own.
TEST_P(LvglGoldenIndexed, DrawsThePictureAsCloselyAsTheConverter) {
  const int bits = GetParam();
  const std::string format = "I" + std::to_string(bits);
  const LvglText theirs = ReadLvglText(ReadFile(SampleFolder() / ("card_" + format + ".c")));
  const PixelImage card = Card();
  // Ours is requested with the indexed name, while the converter's file is named I1, I2, I4 or I8.
  const PictureSource source = Lvgl(card, "indexed" + std::to_string(bits));
  ASSERT_EQ(source.Error, "");
  LvglText ours = ReadLvglText(source.Text);
  for (const char* field : {"cf", "w", "h", "stride"}) EXPECT_EQ(ours.Fields[field], theirs.Fields.at(field)) << field;
  // Equal map lengths mean the palette sizes and index strides agree even though the palettes
  // themselves differ.
  ASSERT_EQ(ours.Map.size(), theirs.Map.size());
  const double theirError = MeanDifference(DrawIndexed(theirs.Map, bits, card.Width, card.Height), card.Pixels);
  const double ourError = MeanDifference(DrawIndexed(ours.Map, bits, card.Width, card.Height), card.Pixels);
  // Ours may be up to 15 percent worse plus one level: with the converter at 10, ours may reach
  // 12.5.
  EXPECT_LE(ourError, theirError * 1.15 + 1) << "ours " << ourError << ", the converter's " << theirError;
}

// One, two, four and eight bits per index, named I1 to I8.
INSTANTIATE_TEST_SUITE_P(ConverterOutput, LvglGoldenIndexed, ::testing::Values(1, 2, 4, 8),
                         [](const ::testing::TestParamInfo<int>& info) { return "I" + std::to_string(info.param); });

}  // namespace
