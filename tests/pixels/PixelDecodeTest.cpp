// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PixelFormat.h"
#include "PixelLayout.h"

using namespace quorvel::pixels;

namespace {

constexpr Rgba Black = PackRgba(0, 0, 0);
constexpr Rgba White = PackRgba(255, 255, 255);
constexpr Rgba Red = PackRgba(255, 0, 0);
constexpr Rgba Green = PackRgba(0, 255, 0);
constexpr Rgba Blue = PackRgba(0, 0, 255);
// One entry has an alpha of 70, so the given-palette cases also check that a palette colour's
// alpha comes through.
const std::vector<Rgba> FourColours = {PackRgba(10, 20, 30), PackRgba(40, 50, 60, 70), Red, Blue};

struct DecodeCase {
  std::string Name;
  std::string Format;
  int ElementBits;
  std::vector<std::uint32_t> Values;
  int Width;
  int Height;
  std::vector<Rgba> Pixels;
  // For each pixel, the index of the first element holding any of its bits. Several pixels share
  // an index when they sit in one element.
  std::vector<std::uint32_t> Sources;
  int Stride = 0;
  std::size_t Offset = 0;
  PaletteSource Palette = PaletteSource::None;
  std::vector<Rgba> Colours = {};
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.Name; }

// Eight upper-case hex digits, so failing comparisons print colours in readable form; 16 chars
// hold them and the terminator.
std::string Hex(Rgba c) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", c);
  return text;
}

std::vector<std::string> HexAll(const std::vector<Rgba>& pixels) {
  std::vector<std::string> out;
  for (Rgba p : pixels) out.push_back(Hex(p));
  return out;
}

// Copies every field of a case into a layout. Format is null for an unknown name, which the table
// test rules out before decoding.
PixelLayout LayoutOf(const DecodeCase& c) {
  PixelLayout layout;
  layout.Format = FindPixelFormat(c.Format);
  layout.Width = c.Width;
  layout.Height = c.Height;
  layout.StrideBytes = c.Stride;
  layout.OffsetBytes = c.Offset;
  layout.Palette = c.Palette;
  layout.PaletteColours = c.Colours;
  return layout;
}

std::vector<std::uint32_t> Repeat(std::uint32_t value, std::size_t n) { return std::vector<std::uint32_t>(n, value); }

// Takes a by value and appends b to it, so nested Joins can build one vector inline.
std::vector<std::uint32_t> Join(std::vector<std::uint32_t> a, const std::vector<std::uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every case is small enough to check by hand: the pixels are what a generator of that layout
// meant, and each source index is the first element holding a bit of that pixel.
const DecodeCase Cases[] = {
    {"rgb888_bytes", "rgb888", 8, {0xFF, 0, 0, 0, 0xFF, 0}, 2, 1, {Red, Green}, {0, 3}},
    {"bgr888_bytes", "bgr888", 8, {0, 0, 0xFF, 0x10, 0x20, 0x30}, 2, 1, {Red, PackRgba(0x30, 0x20, 0x10)}, {0, 3}},
    {"rgba8888_bytes", "rgba8888", 8, {1, 2, 3, 4}, 1, 1, {PackRgba(1, 2, 3, 4)}, {0}},
    {"rgba8888_words", "rgba8888", 32, {0x01020304}, 1, 1, {PackRgba(1, 2, 3, 4)}, {0}},
    {"bgra8888_bytes", "bgra8888", 8, {1, 2, 3, 4}, 1, 1, {PackRgba(3, 2, 1, 4)}, {0}},
    {"bgra8888_words",
     "bgra8888",
     32,
     {0x01020304, 0x0000FF80},
     2,
     1,
     {PackRgba(3, 2, 1, 4), PackRgba(0xFF, 0, 0, 0x80)},
     {0, 1}},
    {"argb8888_bytes", "argb8888", 8, {0x80, 1, 2, 3}, 1, 1, {PackRgba(1, 2, 3, 0x80)}, {0}},
    {"argb8888_words", "argb8888", 32, {0x80010203, 0xFF00FF00}, 2, 1, {PackRgba(1, 2, 3, 0x80), Green}, {0, 1}},
    {"abgr8888_bytes", "abgr8888", 8, {0x80, 1, 2, 3}, 1, 1, {PackRgba(3, 2, 1, 0x80)}, {0}},
    {"abgr8888_words", "abgr8888", 32, {0x80010203}, 1, 1, {PackRgba(3, 2, 1, 0x80)}, {0}},
    {"xrgb8888_words_ignore_x", "xrgb8888", 32, {0x00FF0000, 0x1200FF00}, 2, 1, {Red, Green}, {0, 1}},
    {"xrgb8888_bytes", "xrgb8888", 8, {0x00, 1, 2, 3}, 1, 1, {PackRgba(1, 2, 3)}, {0}},
    {"bgrx8888_bytes", "bgrx8888", 8, {1, 2, 3, 0}, 1, 1, {PackRgba(3, 2, 1)}, {0}},
    {"rgb565_words",
     "rgb565",
     16,
     {0xF800, 0x07E0, 0x001F, 0x8410},
     4,
     1,
     {Red, Green, Blue, PackRgba(0x84, 0x82, 0x84)},
     {0, 1, 2, 3}},
    {"rgb565_byte_pairs_low_first", "rgb565", 8, {0x00, 0xF8, 0xE0, 0x07}, 2, 1, {Red, Green}, {0, 2}},
    {"rgb565_two_per_32bit_element", "rgb565", 32, {0x07E0F800, 0x0000001F}, 3, 1, {Red, Green, Blue}, {0, 0, 1}},
    {"rgb565be_byte_pairs", "rgb565be", 8, {0xF8, 0x00, 0x07, 0xE0}, 2, 1, {Red, Green}, {0, 2}},
    {"rgb565be_swapped_words", "rgb565be", 16, {0x00F8, 0xE007}, 2, 1, {Red, Green}, {0, 1}},
    {"bgr565_words", "bgr565", 16, {0xF800, 0x001F}, 2, 1, {Blue, Red}, {0, 1}},
    {"bgr565be_byte_pairs", "bgr565be", 8, {0xF8, 0x00}, 1, 1, {Blue}, {0}},
    {"rgb332",
     "rgb332",
     8,
     {0xE0, 0x1C, 0x03, 0x92},
     4,
     1,
     {Red, Green, Blue, PackRgba(0x92, 0x92, 0xAA)},
     {0, 1, 2, 3}},
    {"gray8", "gray8", 8, {0x00, 0x7F, 0xFF}, 3, 1, {Black, PackRgba(0x7F, 0x7F, 0x7F), White}, {0, 1, 2}},
    {"gray8_negative_char_literal", "gray8", 8, {0xFFFFFF80u}, 1, 1, {PackRgba(0x80, 0x80, 0x80)}, {0}},
    {"alpha8_black_with_alpha",
     "alpha8",
     8,
     {0x00, 0x80},
     2,
     1,
     {PackRgba(0, 0, 0, 0), PackRgba(0, 0, 0, 0x80)},
     {0, 1}},
    {"alpha4", "alpha4", 8, {0xF7}, 2, 1, {PackRgba(0, 0, 0, 0xFF), PackRgba(0, 0, 0, 0x77)}, {0, 0}},
    {"alpha2",
     "alpha2",
     8,
     {0x1B},
     4,
     1,
     {PackRgba(0, 0, 0, 0), PackRgba(0, 0, 0, 0x55), PackRgba(0, 0, 0, 0xAA), PackRgba(0, 0, 0, 0xFF)},
     {0, 0, 0, 0}},
    {"alpha1", "alpha1", 8, {0x80}, 2, 1, {PackRgba(0, 0, 0, 0xFF), PackRgba(0, 0, 0, 0)}, {0, 0}},
    {"gray_alpha", "gray-alpha", 8, {0x40, 0x80}, 1, 1, {PackRgba(0x40, 0x40, 0x40, 0x80)}, {0}},
    {"argb8565_lvgl",
     "argb8565",
     8,
     {0x00, 0xF8, 0x80, 0xE0, 0x07, 0xFF},
     2,
     1,
     {PackRgba(255, 0, 0, 0x80), Green},
     {0, 3}},
    {"argb1555_words", "argb1555", 16, {0xFC00, 0x03E0}, 2, 1, {Red, PackRgba(0, 255, 0, 0)}, {0, 1}},
    {"rgba5551_words", "rgba5551", 16, {0xF801, 0x07C0}, 2, 1, {Red, PackRgba(0, 255, 0, 0)}, {0, 1}},
    {"argb4444_words", "argb4444", 16, {0xFF00, 0x80F0}, 2, 1, {Red, PackRgba(0, 255, 0, 0x88)}, {0, 1}},
    {"rgba4444_byte_pairs", "rgba4444", 8, {0x0F, 0xF0, 0x08, 0x0F}, 2, 1, {Red, PackRgba(0, 255, 0, 0x88)}, {0, 2}},
    // image2cpp / Adafruit drawBitmap: 10 pixels in two bytes, the second row byte padded.
    {"mono_msb_first_1_white",
     "mono",
     8,
     {0x80, 0x40},
     10,
     1,
     {White, Black, Black, Black, Black, Black, Black, Black, Black, White},
     {0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
    {"mono_rows_padded_to_bytes",
     "mono",
     8,
     {0xA0, 0x40},
     3,
     2,
     {White, Black, White, Black, White, Black},
     {0, 0, 0, 1, 1, 1}},
    // XBM: the leftmost pixel in bit 0, a set bit is the dark foreground.
    {"mono_lsb_xbm_1_black",
     "mono-lsb",
     8,
     {0x01, 0x02},
     10,
     1,
     {Black, White, White, White, White, White, White, White, White, Black},
     {0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
    {"mono_lsb_x10_short_words",
     "mono-lsb",
     16,
     {0x0101},
     16,
     1,
     {Black, White, White, White, White, White, White, White, Black, White, White, White, White, White, White, White},
     Repeat(0, 16)},
    // SSD1306 pages: byte x of page p holds column x of rows 8p..8p+7, the top one in bit 0.
    {"mono_vertical_page",
     "mono-vertical",
     8,
     {0x01, 0x80},
     2,
     8,
     {White, Black, Black, Black, Black, Black, Black, Black, Black, Black, Black, Black, Black, Black, Black, White},
     {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}},
    {"mono_vertical_height_padded",
     "mono-vertical",
     8,
     {0x00, 0x00, 0x02, 0x01},
     2,
     10,
     {Black, Black, Black, Black, Black, Black, Black, Black, Black, Black,
      Black, Black, Black, Black, Black, Black, Black, White, White, Black},
     {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3}},
    {"mono_vertical_page_stride",
     "mono-vertical",
     8,
     {0xFF, 0x00, 0x77, 0x01},
     1,
     9,
     {White, White, White, White, White, White, White, White, White},
     {0, 0, 0, 0, 0, 0, 0, 0, 2},
     2},
    // LVGL: the palette as B, G, R, A entries, then the indices MSB first.
    {"indexed1_inline_bgra",
     "indexed1",
     8,
     {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x40},
     2,
     1,
     {Red, PackRgba(0, 0, 255, 0x80)},
     {8, 8},
     0,
     0,
     PaletteSource::InlineBgra},
    {"indexed2_given", "indexed2", 8, {0x1B}, 4, 1, FourColours, {0, 0, 0, 0}, 0, 0, PaletteSource::Given, FourColours},
    {"indexed4_given_rows_padded",
     "indexed4",
     8,
     {0x12, 0x30, 0x01, 0x00},
     3,
     2,
     {FourColours[1], FourColours[2], FourColours[3], FourColours[0], FourColours[1], FourColours[0]},
     {0, 0, 1, 2, 2, 3},
     0,
     0,
     PaletteSource::Given,
     FourColours},
    {"indexed4_inline_after_offset",
     "indexed4",
     8,
     Join(Join({0xEE}, Join({0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0xFF}, Repeat(0, 56))), {0x10}),
     2,
     1,
     {Green, Red},
     {65, 65},
     0,
     1,
     PaletteSource::InlineBgra},
    {"indexed8_given",
     "indexed8",
     8,
     {3, 0},
     2,
     1,
     {Blue, FourColours[0]},
     {0, 1},
     0,
     0,
     PaletteSource::Given,
     FourColours},
    // Strides, offsets and elements wider than a byte.
    {"rgb888_stride_with_padding",
     "rgb888",
     8,
     {0xFF, 0, 0, 0, 0xFF, 0, 9, 9, 0, 0, 0xFF, 1, 2, 3, 9, 9},
     2,
     2,
     {Red, Green, Blue, PackRgba(1, 2, 3)},
     {0, 3, 8, 11},
     8},
    {"rgb888_offset", "rgb888", 8, {9, 9, 9, 0xFF, 0, 0}, 1, 1, {Red}, {3}, 0, 3},
    {"rgb888_in_16bit_elements", "rgb888", 16, {0x00FF, 0x0000, 0x00FF}, 2, 1, {Red, Green}, {0, 1}},
    {"rgb565_words_stride", "rgb565", 16, {0xF800, 0xAAAA, 0x001F, 0xAAAA}, 1, 2, {Red, Blue}, {0, 2}, 4},
    {"rgb565_words_odd_byte_offset", "rgb565", 16, {0x0000, 0x00F8}, 1, 1, {Red}, {0}, 0, 1},
    {"argb8888_in_16bit_elements", "argb8888", 16, {0x0180, 0x0302}, 1, 1, {PackRgba(1, 2, 3, 0x80)}, {0}},
    {"mono_stride",
     "mono",
     8,
     {0xFF, 0xAA, 0x00, 0xFF},
     8,
     2,
     {White, White, White, White, White, White, White, White, Black, Black, Black, Black, Black, Black, Black, Black},
     Join(Repeat(0, 8), Repeat(2, 8)),
     2},
};

class DecodeTable : public testing::TestWithParam<DecodeCase> {};

// The pixels are compared as hex strings so a mismatch prints readable colours. SourceElement must
// equal the case's Sources, index by index.
TEST_P(DecodeTable, GivesThePixelsAndTheirFirstElements) {
  const DecodeCase& c = GetParam();
  ASSERT_NE(FindPixelFormat(c.Format), nullptr) << c.Format;
  const DecodeResult result = DecodePixels({c.Values, c.ElementBits}, LayoutOf(c));
  ASSERT_TRUE(result.Picture) << result.Error;
  EXPECT_TRUE(result.Error.empty());
  EXPECT_EQ(result.Picture->Image.Width, c.Width);
  EXPECT_EQ(result.Picture->Image.Height, c.Height);
  EXPECT_EQ(HexAll(result.Picture->Image.Pixels), HexAll(c.Pixels));
  EXPECT_EQ(result.Picture->SourceElement, c.Sources);
}

// The finder's decode into a buffer it keeps: the same pixels, whatever the buffer held before.
TEST_P(DecodeTable, IntoAKeptBufferGivesTheSamePixels) {
  // The buffer starts either empty or seven pixels longer than the picture, filled with
  // 0xDEADBEEF. The exact compare then requires the decode to leave exactly width × height pixels
  // and overwrite all of them. An empty return string means success.
  const DecodeCase& c = GetParam();
  for (const std::size_t before : {std::size_t{0}, c.Pixels.size() + 7}) {
    std::vector<Rgba> pixels(before, 0xDEADBEEF);
    EXPECT_EQ(DecodePixelsInto({c.Values, c.ElementBits}, LayoutOf(c), pixels), "");
    EXPECT_EQ(HexAll(pixels), HexAll(c.Pixels)) << "buffer of " << before << " pixels before";
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodeTable, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.Name; });

TEST(DecodeTable, CoversEveryFormat) {
  // A format added to the table without a case here would go undecoded by any test.
  for (const PixelFormat& format : AllPixelFormats()) {
    bool covered = false;
    // A case covers a format when its Format equals the format's name; each case is checked
    // against the whole table.
    for (const DecodeCase& c : Cases) covered = covered || c.Format == format.Name;
    EXPECT_TRUE(covered) << format.Name;
  }
}

TEST(PixelFormats, NamesAreUniqueAndFound) {
  for (const PixelFormat& format : AllPixelFormats()) {
    // The lookup must return the table entry itself. A second entry sharing a name would get the
    // first entry's address and fail here.
    EXPECT_EQ(FindPixelFormat(format.Name), &format);
    EXPECT_FALSE(format.Summary.empty()) << format.Name;
  }
  for (const char* name : {"rgb888", "bgr888",   "rgba8888",      "bgra8888", "argb8888", "abgr8888", "xrgb8888",
                           "rgb565", "bgr565",   "rgb565be",      "bgr565be", "rgb332",   "gray8",    "alpha8",
                           "mono",   "mono-lsb", "mono-vertical", "indexed1", "indexed2", "indexed4", "indexed8"})
    EXPECT_NE(FindPixelFormat(name), nullptr) << name;
  // Lookup is exact and case-sensitive: upper case or a shortened name finds nothing.
  EXPECT_EQ(FindPixelFormat("RGB888"), nullptr);
  EXPECT_EQ(FindPixelFormat("rgb"), nullptr);
}

// A copy living outside the format table must decode like the table entry, so decoding must not
// depend on the address of the entry. The value 0xF800 decodes to Red, as in rgb565_words.
TEST(PixelFormats, CopyOfAnEntryDecodesLikeTheEntry) {
  const PixelFormat copy = *FindPixelFormat("rgb565");
  PixelLayout layout;
  layout.Format = &copy;
  layout.Width = 1;
  layout.Height = 1;
  const std::vector<std::uint32_t> values = {0xF800};
  const DecodeResult result = DecodePixels({values, 16}, layout);
  ASSERT_TRUE(result.Picture) << result.Error;
  EXPECT_EQ(result.Picture->Image.Pixels[0], Red);
}

// Mono packs 21 pixels into ceil(21 / 8) = 3 bytes a row, 6 for two rows. A 4-byte stride makes
// that 4 and 8. In mono-vertical each of the 21 columns takes one byte a page, and 9 rows span two
// pages: 21 × 2 = 42. Indexed4 needs 21 × 4 = 84 bits, rounded up to 11 bytes. NeededBytes adds
// the 5-byte offset and a 16 × 4 = 64-byte inline palette. The last check needs 65535 × 65535 × 3,
// about 1.29e10 bytes, computed without overflow.
TEST(RowAndNeededBytes, FollowFormatStrideOffsetAndPalette) {
  PixelLayout layout;
  layout.Format = FindPixelFormat("mono");
  layout.Width = 21;  // three bytes a row: image2cpp pads 21 pixels to 24
  layout.Height = 2;
  EXPECT_EQ(RowBytes(layout), 3u);
  EXPECT_EQ(NeededBytes(layout), 6u);
  layout.StrideBytes = 4;
  EXPECT_EQ(RowBytes(layout), 4u);
  EXPECT_EQ(NeededBytes(layout), 8u);

  layout.Format = FindPixelFormat("mono-vertical");
  layout.StrideBytes = 0;
  layout.Height = 9;  // two pages
  EXPECT_EQ(RowBytes(layout), 21u);
  EXPECT_EQ(NeededBytes(layout), 42u);

  layout.Format = FindPixelFormat("indexed4");
  layout.Height = 1;
  layout.Palette = PaletteSource::InlineBgra;
  layout.OffsetBytes = 5;
  EXPECT_EQ(RowBytes(layout), 11u);
  EXPECT_EQ(NeededBytes(layout), 5u + 64u + 11u);

  layout.Format = FindPixelFormat("rgb888");
  layout.Width = 65535;
  layout.Height = 65535;
  layout.OffsetBytes = 0;
  EXPECT_EQ(NeededBytes(layout), std::size_t{65535} * 65535 * 3);
}

struct Refusal {
  std::string Name;
  PixelLayout Layout;
  std::vector<std::uint32_t> Values;
  int ElementBits;
  // The exact message expected from both decode entry points.
  std::string Error;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.Name; }

// Format is null when the name is not in the table, as in the no_format case.
PixelLayout Layout(const char* format, int width, int height, int stride = 0) {
  PixelLayout layout;
  layout.Format = FindPixelFormat(format);
  layout.Width = width;
  layout.Height = height;
  layout.StrideBytes = stride;
  return layout;
}

PixelLayout WithPalette(PixelLayout layout, PaletteSource source, std::vector<Rgba> colours = {}) {
  layout.Palette = source;
  layout.PaletteColours = std::move(colours);
  return layout;
}

// A format absent from the table, named rgb999 with 27 bits a pixel. Decoding must refuse it by
// name rather than read it.
constexpr PixelFormat Unknown{"rgb999", 27, false, false, false, "not a format"};

PixelLayout UnknownFormat() {
  PixelLayout layout = Layout("rgb888", 1, 1);
  layout.Format = &Unknown;
  return layout;
}

PixelLayout WithOffset(PixelLayout layout, std::size_t offset) {
  layout.OffsetBytes = offset;
  return layout;
}

// Each message states its numbers. Rgb565 at 2 × 2 needs 8 bytes, but 3 elements of 16 bits give
// 6. A 4-byte stride over 2 rows needs 8 bytes, the last row's padding included, so 7 fall short.
// An offset of 4 plus one gray8 pixel needs 5. An inline palette of 256 four-byte entries plus 2
// index bytes needs 1026. Stride 0x7FFFFFFF times 65535 rows is 140735340806145, against 16 × 4 =
// 64 bytes. In the last case each indexed4 row fills its own byte, and the second nibble of row
// 1's byte gives index 5.
const Refusal Refusals[] = {
    {"no_format", Layout("nonesuch", 1, 1), {0, 0, 0}, 8, "no pixel format given"},
    {"unknown_format", UnknownFormat(), {0, 0, 0, 0}, 8, "unknown pixel format \"rgb999\""},
    {"zero_width",
     Layout("gray8", 0, 1),
     {0},
     8,
     "a size of 0 x 1 pixels is out of range: width and height go from 1 to 65535"},
    {"height_past_65535", Layout("gray8", 1, 65536), Repeat(0, 65536), 8,
     "a size of 1 x 65536 pixels is out of range: width and height go from 1 to 65535"},
    {"negative_stride", Layout("gray8", 1, 1, -4), {0}, 8, "a negative stride (-4 bytes)"},
    {"stride_shorter_than_row", Layout("mono", 21, 2, 2), Repeat(0, 8), 8,
     "a stride of 2 bytes is shorter than one mono row of 21 pixels (3 bytes)"},
    {"too_few_bytes",
     Layout("rgb565", 2, 2),
     {0, 0, 0},
     16,
     "rgb565 at 2 x 2 needs 8 bytes, the array has 6 (3 elements of 16 bits)"},
    {"last_row_padding_missing", Layout("rgb888", 1, 2, 4), Repeat(0, 7), 8,
     "rgb888 at 1 x 2 needs 8 bytes, the array has 7 (7 elements of 8 bits)"},
    {"offset_past_the_end", WithOffset(Layout("gray8", 1, 1), 4), Repeat(0, 4), 8,
     "gray8 at 1 x 1 needs 5 bytes, the array has 4 (4 elements of 8 bits)"},
    {"inline_palette_missing", WithPalette(Layout("indexed8", 2, 1), PaletteSource::InlineBgra), Repeat(0, 1000), 8,
     "indexed8 at 2 x 1 needs 1026 bytes, the array has 1000 (1000 elements of 8 bits)"},
    {"huge_stride", Layout("gray8", 1, 65535, 0x7FFFFFFF), Repeat(0, 16), 32,
     "gray8 at 1 x 65535 needs 140735340806145 bytes, the array has 64 (16 elements of 32 bits)"},
    {"element_width", Layout("gray8", 1, 1), {0}, 12, "elements of 12 bits: only 8, 16 and 32 are read"},
    {"indexed_without_palette", Layout("indexed4", 2, 1), {0}, 8, "indexed4 needs a palette"},
    {"indexed_empty_given_palette",
     WithPalette(Layout("indexed4", 2, 1), PaletteSource::Given),
     {0},
     8,
     "indexed4 needs a palette, and the given one is empty"},
    {"index_past_given_palette",
     WithPalette(Layout("indexed4", 2, 2), PaletteSource::Given, FourColours),
     {0x01, 0x35},
     8,
     "pixel (1, 1) has index 5, past the palette's 4 colours"},
};

class DecodeRefusal : public testing::TestWithParam<Refusal> {};

// Decoding a refused layout returns no picture and exactly the expected message.
TEST_P(DecodeRefusal, SaysWhy) {
  const Refusal& r = GetParam();
  const DecodeResult result = DecodePixels({r.Values, r.ElementBits}, r.Layout);
  EXPECT_FALSE(result.Picture);
  EXPECT_EQ(result.Error, r.Error);
}

// The buffer entry point returns the refusal as its string result, which must match the message
// DecodePixels gives.
TEST_P(DecodeRefusal, IntoABufferSaysTheSame) {
  const Refusal& r = GetParam();
  std::vector<Rgba> pixels;
  EXPECT_EQ(DecodePixelsInto({r.Values, r.ElementBits}, r.Layout, pixels), r.Error);
}

INSTANTIATE_TEST_SUITE_P(Layouts, DecodeRefusal, testing::ValuesIn(Refusals),
                         [](const testing::TestParamInfo<Refusal>& info) { return info.param.Name; });

}  // namespace
