// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Containers.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

using namespace quorvel::pixels;

namespace {

using Bytes = std::vector<std::uint8_t>;

// In these tests red sits in the low byte, then green, then blue, with alpha in the top byte: the
// JPEG test reads red from p & 0xFF and alpha from p >> 24, and Bmp24 takes blue from p >> 16.
constexpr Rgba Red = PackRgba(255, 0, 0);
constexpr Rgba Green = PackRgba(0, 255, 0);
constexpr Rgba Blue = PackRgba(0, 0, 255);
constexpr Rgba White = PackRgba(255, 255, 255);
constexpr Rgba Black = PackRgba(0, 0, 0);

// Copies the characters without a terminator; a string_view built with an explicit length keeps
// embedded NULs, as in the TGA footer case.
Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Takes the first vector by value, so the caller's copy is left as it was.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Appends the n low bytes of v, lowest first; for example, PutLE(b, 0x0102, 2) appends 02 01,
// while PutBE appends 01 02.
void PutLE(Bytes& b, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutBE(Bytes& b, std::uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Because PutLE writes the low byte first, each pixel becomes its red, green, blue and alpha bytes
// in that order, the order that libpng's RGBA format and stb's four-channel writers read.
std::vector<std::uint8_t> RgbaBytes(const std::vector<Rgba>& pixels) {
  std::vector<std::uint8_t> out;
  for (Rgba p : pixels) PutLE(out, p, 4);
  return out;
}

/// A PNG written by libpng: 8-bit RGBA, or a palette with a tRNS entry when paletted.
Bytes Png(int width, int height, const std::vector<Rgba>& pixels, bool paletted = false) {
  // The simplified libpng API needs a zeroed png_image, with opaque null, before version and size
  // are set.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  // In the colour-map form, buffer holds one index byte per pixel and the colour map holds RGBA
  // entries, so colour-map entries that are not opaque need a tRNS chunk.
  image.format = paletted ? PNG_FORMAT_RGBA_COLORMAP : PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba = RgbaBytes(pixels);
  std::vector<std::uint8_t> indices;
  std::vector<std::uint8_t> colormap;
  const void* buffer = rgba.data();
  if (paletted) {
    // Colour map = the distinct pixels in order of first appearance.
    std::vector<Rgba> map;
    for (Rgba p : pixels) {
      auto it = std::find(map.begin(), map.end(), p);
      // The comma expression pushes the new colour and points it at its new slot; the index is
      // stored as one byte, so at most 256 distinct colours fit.
      if (it == map.end()) map.push_back(p), it = map.end() - 1;
      indices.push_back(static_cast<std::uint8_t>(it - map.begin()));
    }
    colormap = RgbaBytes(map);
    image.colormap_entries = static_cast<png_uint_32>(map.size());
    buffer = indices.data();
  }
  // Called first with null memory, png_image_write_to_memory only reports the size it needs in
  // size; the second call writes into a buffer of that size.
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, buffer, 0, paletted ? colormap.data() : nullptr));
  Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, buffer, 0, paletted ? colormap.data() : nullptr));
  // Trims the buffer to the bytes actually written.
  out.resize(size);
  return out;
}

// The write callback for stb_image_write: context is the Bytes to fill, and each chunk it hands
// over is appended in order.
void Collect(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  const auto* p = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

Bytes Jpeg(int width, int height, Rgba colour) {
  std::vector<std::uint8_t> rgb;
  // Three bytes of PutLE give red, green and blue for each pixel; alpha is dropped because the
  // JPEG is written with three channels.
  for (int i = 0; i < width * height; ++i) PutLE(rgb, colour, 3);
  Bytes out;
  // Quality 95 keeps the loss small; the JPEG test allows 6 either way for each channel.
  EXPECT_TRUE(stbi_write_jpg_to_func(Collect, &out, width, height, 3, rgb.data(), 95));
  return out;
}

Bytes Tga(int width, int height, const std::vector<Rgba>& pixels) {
  const std::vector<std::uint8_t> rgba = RgbaBytes(pixels);
  Bytes out;
  // stbi_write_tga_with_rle is global state in stb_image_write, so it is set on each call instead
  // of relying on what TgaRle left behind.
  stbi_write_tga_with_rle = 0;
  EXPECT_TRUE(stbi_write_tga_to_func(Collect, &out, width, height, 4, rgba.data()));
  return out;
}

/// The same run-length encoded, with a version 2 footer so that it is found without asking.
Bytes TgaRle(int width, int height, const std::vector<Rgba>& pixels) {
  const std::vector<std::uint8_t> rgba = RgbaBytes(pixels);
  Bytes out;
  stbi_write_tga_with_rle = 1;
  EXPECT_TRUE(stbi_write_tga_to_func(Collect, &out, width, height, 4, rgba.data()));
  // Reset after use, so later TGA writes start uncompressed.
  stbi_write_tga_with_rle = 0;
  return out;
}

// Appends the 26-byte TGA 2.0 footer: two zero 4-byte offsets, for the extension and developer
// areas, then the 18-byte signature with its closing NUL.
Bytes WithTgaFooter(Bytes tga) {
  tga.insert(tga.end(), 8, 0);
  tga.insert(tga.end(), {'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O', 'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0});
  return tga;
}

/// A 24-bit BMP, rows bottom-up and padded to 4 bytes, written field by field.
Bytes Bmp24(int width, int height, const std::vector<Rgba>& pixels, bool topDown = false) {
  // Each row's bytes are rounded up to a multiple of 4; width 3 gives 9 bytes, padded to 12.
  const int row = (3 * width + 3) / 4 * 4;
  Bytes b = Text("BM");
  // 54 is the 14-byte file header plus the 40-byte info header.
  PutLE(b, static_cast<std::uint32_t>(54 + row * height), 4);  // file size
  PutLE(b, 0, 4);                                              // reserved
  PutLE(b, 54, 4);                                             // pixel offset
  PutLE(b, 40, 4);                                             // header size
  PutLE(b, static_cast<std::uint32_t>(width), 4);
  // A negative height marks top-down rows; casting -2 to uint32 gives 0xFFFFFFFE, its two's
  // complement bits.
  PutLE(b, static_cast<std::uint32_t>(topDown ? -height : height), 4);
  PutLE(b, 1, 2);                              // planes
  PutLE(b, 24, 2);                             // bits per pixel
  for (int i = 0; i < 6; ++i) PutLE(b, 0, 4);  // compression, image size, resolution, colours
  for (int r = 0; r < height; ++r) {
    // Bottom-up storage writes the picture's last row first.
    const int y = topDown ? r : height - 1 - r;
    for (int x = 0; x < width; ++x) {
      const Rgba p = pixels[static_cast<std::size_t>(y * width + x)];
      // BMP stores each pixel as blue, green, red, so the high colour byte comes first.
      b.push_back(static_cast<std::uint8_t>(p >> 16));
      b.push_back(static_cast<std::uint8_t>(p >> 8));
      b.push_back(static_cast<std::uint8_t>(p));
    }
    // The padding is 0xEE rather than zero, so a decoder that took padding for pixels would give
    // visibly wrong colours.
    for (int pad = 3 * width; pad < row; ++pad) b.push_back(0xEE);
  }
  return b;
}

/// A GIF with a 4-colour table and uncompressed LZW: a clear code before every two pixels
/// keeps the codes 3 bits wide. transparent >= 0 adds a graphic control block for that index.
Bytes Gif(int width, int height, const std::vector<Rgba>& table, const std::vector<int>& indices, int transparent = -1,
          int screenWidth = 0, int screenHeight = 0) {
  Bytes b = Text("GIF89a");
  PutLE(b, static_cast<std::uint32_t>(screenWidth ? screenWidth : width), 2);
  PutLE(b, static_cast<std::uint32_t>(screenHeight ? screenHeight : height), 2);
  b.push_back(0x80 | 0x01);  // global table of 2^(1+1) entries
  // Background colour index and pixel aspect ratio, both 0.
  b.push_back(0);
  b.push_back(0);
  // Only the first four table entries are written, as 3-byte RGB, so table must hold at least
  // four.
  for (int i = 0; i < 4; ++i) PutLE(b, table[static_cast<std::size_t>(i)], 3);
  // Graphic control extension: introducer 0x21 0xF9, block size 4, flags 0x01 for "transparent
  // index present", a zero delay, the index, then a block terminator.
  if (transparent >= 0) b.insert(b.end(), {0x21, 0xF9, 4, 0x01, 0, 0, static_cast<std::uint8_t>(transparent), 0});
  // Image descriptor at position 0,0 with the image size; the final flags byte 0 means no local
  // table and no interlace.
  b.push_back(0x2C);
  PutLE(b, 0, 2);
  PutLE(b, 0, 2);
  PutLE(b, static_cast<std::uint32_t>(width), 2);
  PutLE(b, static_cast<std::uint32_t>(height), 2);
  b.push_back(0);
  // With a minimum code size of 2, the clear code is 4, the end code is 5, and codes start 3 bits
  // wide.
  b.push_back(2);  // minimum code size
  Bytes data;
  std::uint32_t acc = 0;
  int bits = 0;
  // Packs each 3-bit code into acc, lowest bit first, and moves whole bytes out; for indices {1,
  // 2}, codes 4, 1, 2 give acc 140, so byte 0x8C leaves with 1 bit pending, and end code 5 makes
  // the last byte 0x0A.
  auto code = [&](int c) {
    acc |= static_cast<std::uint32_t>(c) << bits;
    bits += 3;
    while (bits >= 8) data.push_back(static_cast<std::uint8_t>(acc)), acc >>= 8, bits -= 8;
  };
  for (std::size_t i = 0; i < indices.size(); ++i) {
    // A clear code opens each pair of indices, so the decoder's table never grows far enough to
    // need 4-bit codes.
    if (i % 2 == 0) code(4);
    code(indices[i]);
  }
  code(5);
  // The remaining bits form a final byte, padded with zeros above them.
  if (bits > 0) data.push_back(static_cast<std::uint8_t>(acc));
  // Image data goes out in sub-blocks of at most 255 bytes, each preceded by its length.
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - at);
    b.push_back(static_cast<std::uint8_t>(n));
    b.insert(b.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
  }
  // The zero-length sub-block ends the image data, and 0x3B is the GIF trailer.
  b.push_back(0);
  b.push_back(0x3B);
  return b;
}

// Prints each pixel as eight hex digits and a space, so a failing comparison shows which pixel
// differs; 12 chars hold the 9 written plus the NUL.
std::string Hex(const std::vector<Rgba>& pixels) {
  std::string s;
  char text[12];
  for (Rgba p : pixels) std::snprintf(text, sizeof text, "%08X ", p), s += text;
  return s;
}

// ASSERT_TRUE returns from the test when there is no picture, so the fields after it are never
// read through null. Callers wrap the expected list in parentheses, so a braced list with commas
// passes as a single argument, and std::vector<Rgba> (…) builds it.
#define EXPECT_PICTURE(result, width, height, ...)                                \
  do {                                                                            \
    const DecodeResult& r_ = (result);                                            \
    ASSERT_TRUE(r_.Picture) << r_.Error;                                          \
    EXPECT_EQ(r_.Picture->Image.Width, width);                                    \
    EXPECT_EQ(r_.Picture->Image.Height, height);                                  \
    EXPECT_EQ(Hex(r_.Picture->Image.Pixels), Hex(std::vector<Rgba> __VA_ARGS__)); \
  } while (0)

// The last pixel has alpha 0 with a colour of 9, 8, 7, so an exact match also shows that a decoder
// kept colour under zero alpha.
const std::vector<Rgba> SixPixels = {Red, Green, Blue, PackRgba(1, 2, 3, 4), White, PackRgba(9, 8, 7, 0)};
const std::vector<Rgba> GifTable = {Black, Red, Green, Blue};

// An empty Kind means SniffContainer must return nothing; the remaining fields are then not
// compared.
struct SniffCase {
  std::string Name;
  Bytes Data;
  std::optional<ContainerKind> Kind;
  std::string_view KindName = {};
  int Width = 0;
  int Height = 0;
  bool HasAlpha = false;
};

// Makes gtest print only the case name rather than a dump of its bytes.
void PrintTo(const SniffCase& c, std::ostream* os) { *os << c.Name; }

std::vector<SniffCase> SniffCases() {
  const std::vector<Rgba> opaque = {Red, Green, Blue, White, Black, Red};
  // A BMP with a 12-byte core header and no pixels: "BM", then 12 zero bytes for file size,
  // reserved and pixel offset, then header size 12 and 16-bit width 7, height 5, planes 1 and 24
  // bits.
  Bytes core = Text("BM");
  for (int i = 0; i < 12; ++i) core.push_back(0);
  PutLE(core, 12, 4);
  PutLE(core, 7, 2), PutLE(core, 5, 2), PutLE(core, 1, 2), PutLE(core, 24, 2);
  return {
      {"png_rgba", Png(3, 2, SixPixels), ContainerKind::Png, "PNG", 3, 2, true},
      {"png_palette_with_trns", Png(3, 2, SixPixels, true), ContainerKind::Png, "PNG", 3, 2, true},
      {"png_palette_opaque", Png(3, 2, opaque, true), ContainerKind::Png, "PNG", 3, 2, false},
      {"bmp_bottom_up", Bmp24(3, 2, opaque), ContainerKind::Bmp, "BMP", 3, 2, false},
      {"bmp_top_down", Bmp24(3, 2, opaque, true), ContainerKind::Bmp, "BMP", 3, 2, false},
      {"bmp_core_header", core, ContainerKind::Bmp, "BMP", 7, 5, false},
      {"gif", Gif(2, 1, GifTable, {1, 2}), ContainerKind::Gif, "GIF", 2, 1, false},
      {"gif_transparent", Gif(2, 1, GifTable, {1, 2}, 0), ContainerKind::Gif, "GIF", 2, 1, true},
      {"jpeg", Jpeg(17, 9, Red), ContainerKind::Jpeg, "JPEG", 17, 9, false},
      {"ppm", Text("P6\n# a comment\n4 3\n255\n"), ContainerKind::Pnm, "PNM", 4, 3, false},
      {"pbm_plain", Text("P1 2 5 0101"), ContainerKind::Pnm, "PNM", 2, 5, false},
      {"pam_alpha", Text("P7\nWIDTH 6\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"),
       ContainerKind::Pnm, "PNM", 6, 2, true},
      {"gdk_pixbuf", Cat(Text("GdkP"), {0, 0, 0, 30, 1, 1, 0, 2, 0, 0, 0, 8, 0, 0, 0, 2, 0, 0, 0, 1}),
       ContainerKind::GdkPixbuf, "gdk-pixbuf", 2, 1, true},
      {"tga_with_footer",
       Cat(Tga(5, 4, std::vector<Rgba>(20, Red)), Cat(Bytes(8, 0), Text(std::string_view("TRUEVISION-XFILE.\0", 18)))),
       ContainerKind::Tga, "TGA", 5, 4, true},
      {"tga_without_footer", Tga(5, 4, std::vector<Rgba>(20, Red)), std::nullopt},
      {"bm_text", Text("BMW cars, 12 of them"), std::nullopt},
      {"p6_without_blank", Text("P6x"), std::nullopt},
      {"raw_pixels", Bytes{0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00}, std::nullopt},
      {"png_signature_cut", Bytes{0x89, 'P', 'N', 'G', '\r', '\n'}, std::nullopt},
      {"empty", Bytes{}, std::nullopt},
  };
}

class Sniff : public testing::TestWithParam<SniffCase> {};

TEST_P(Sniff, NamesTheContainerAndItsHeader) {
  const SniffCase& c = GetParam();
  const std::optional<ContainerInfo> info = SniffContainer(c.Data);
  // Checked first, so *c.Kind and info-> are read only when both are present.
  ASSERT_EQ(info.has_value(), c.Kind.has_value());
  if (!info) return;
  EXPECT_EQ(info->Kind, *c.Kind);
  EXPECT_EQ(info->Name, c.KindName);
  EXPECT_EQ(info->Width, c.Width);
  EXPECT_EQ(info->Height, c.Height);
  EXPECT_EQ(info->HasAlpha, c.HasAlpha);
}

// The generator names each test after its case, so every Name must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Containers, Sniff, testing::ValuesIn(SniffCases()),
                         [](const testing::TestParamInfo<SniffCase>& info) { return info.param.Name; });

TEST(DecodeContainer, PngKeepsEveryPixelAndItsAlpha) {
  for (bool paletted : {false, true}) {
    const DecodeResult r = DecodeContainer(Png(3, 2, SixPixels, paletted));
    EXPECT_PICTURE(r, 3, 2, (SixPixels));
    // Container input gives NoSourceElement for each of the 6 pixels; r.Picture is non-null here
    // because EXPECT_PICTURE would have returned otherwise.
    EXPECT_EQ(r.Picture->SourceElement, std::vector<std::uint32_t>(6, NoSourceElement));
  }
}

TEST(DecodeContainer, BmpRowsComeOutTopFirstWithoutTheirPadding) {
  const std::vector<Rgba> pixels = {Red, Green, Blue, White, Black, PackRgba(1, 2, 3)};
  EXPECT_PICTURE(DecodeContainer(Bmp24(3, 2, pixels)), 3, 2, (pixels));
  // Bottom-up and top-down storage must both come out in top-first order.
  EXPECT_PICTURE(DecodeContainer(Bmp24(3, 2, pixels, true)), 3, 2, (pixels));
}

TEST(DecodeContainer, GifGivesTheTableColoursAndItsTransparentIndex) {
  // Six indices, so clear codes go before indices 0, 2 and 4.
  EXPECT_PICTURE(DecodeContainer(Gif(3, 2, GifTable, {1, 2, 3, 0, 3, 1})), 3, 2,
                 ({Red, Green, Blue, Black, Blue, Red}));
  const DecodeResult r = DecodeContainer(Gif(2, 1, GifTable, {0, 1}, 0));
  ASSERT_TRUE(r.Picture) << r.Error;
  // Index 0 is transparent, so only the first pixel's alpha byte is checked, not its colour.
  EXPECT_EQ(r.Picture->Image.Pixels[0] >> 24, 0u);
  EXPECT_EQ(r.Picture->Image.Pixels[1], Red);
}

TEST(DecodeContainer, JpegGivesTheColourWithinItsLoss) {
  const DecodeResult r = DecodeContainer(Jpeg(16, 8, PackRgba(200, 40, 90)));
  ASSERT_TRUE(r.Picture) << r.Error;
  // 16 x 8 gives 128 pixels.
  ASSERT_EQ(r.Picture->Image.Pixels.size(), 128u);
  for (Rgba p : r.Picture->Image.Pixels) {
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 200, 6);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 40, 6);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 90, 6);
    EXPECT_EQ(p >> 24, 255u);
  }
}

TEST(DecodeContainer, RunLengthTgaWhole) {
  std::vector<Rgba> picture(6, Red);
  picture[4] = PackRgba(1, 2, 3);
  // The footer lets sniffing find the TGA by itself; without it, the kind is passed explicitly.
  EXPECT_PICTURE(DecodeContainer(WithTgaFooter(TgaRle(3, 2, picture))), 3, 2, (picture));
  EXPECT_PICTURE(DecodeContainer(TgaRle(3, 2, picture), ContainerKind::Tga), 3, 2, (picture));
}

// A TGA file without footer is judged by its first 18 bytes: every field a defined value.
TEST(SniffTgaHeader, TakesOnlyValidFields) {
  const Bytes tga = Tga(3, 2, SixPixels);
  const std::optional<ContainerInfo> info = SniffTgaHeader(tga);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Width, 3);
  EXPECT_EQ(info->Height, 2);
  EXPECT_TRUE(SniffTgaHeader(TgaRle(3, 2, SixPixels)));
  // Returns a copy of the header-bearing file with one byte changed.
  const auto with = [&](std::size_t at, std::uint8_t value) {
    Bytes b = tga;
    b[at] = value;
    return b;
  };
  // Header offsets: byte 1 is the colour-map type, byte 2 the image type, byte 12 the low byte of
  // the width (3 fits there, with byte 13 zero), and byte 16 the bits per pixel.
  EXPECT_FALSE(SniffTgaHeader(Bytes(18, 0))) << "image type 0: no image";
  EXPECT_FALSE(SniffTgaHeader(Text("#include <stdint.h>\nconst")));
  EXPECT_FALSE(SniffTgaHeader(with(2, 4))) << "image type 4 is undefined";
  EXPECT_FALSE(SniffTgaHeader(with(16, 12))) << "12 bits a pixel";
  EXPECT_FALSE(SniffTgaHeader(with(1, 1))) << "a colour map of no entries";
  EXPECT_FALSE(SniffTgaHeader(with(12, 0))) << "no width";
  // 17 bytes fall one short of the 18-byte header.
  EXPECT_FALSE(SniffTgaHeader(Bytes(tga.begin(), tga.begin() + 17)));
}

TEST(DecodeContainer, TgaWithoutFooterOnlyWhenAskedFor) {
  const Bytes tga = Tga(3, 2, SixPixels);
  // A TGA without its footer is not found by sniffing, so no picture comes out.
  EXPECT_FALSE(DecodeContainer(tga).Picture);
  EXPECT_PICTURE(DecodeContainer(tga, ContainerKind::Tga), 3, 2, (SixPixels));
  EXPECT_EQ(DecodeContainer(Bmp24(1, 1, {Red}), ContainerKind::Png).Error,
            "the bytes do not start like the file type asked for");
}

TEST(DecodeContainer, EveryNetpbmForm) {
  const Bytes p6 = Cat(Text("P6\n# made by hand\n2 1\n255\n"), Bytes{255, 0, 0, 0, 0, 255});
  EXPECT_PICTURE(DecodeContainer(p6), 2, 1, ({Red, Blue}));
  const Bytes p5 = Cat(Text("P5 3 1 255\n"), Bytes{0, 128, 255});
  EXPECT_PICTURE(DecodeContainer(p5), 3, 1, ({Black, PackRgba(128, 128, 128), White}));
  // Past maxval 255 a sample takes two bytes, high first.
  const Bytes p6wide = Cat(Text("P6 1 1 1023\n"), Bytes{0x03, 0xFF, 0x00, 0x00, 0x02, 0x00});
  // 0x03FF = 1023 scales to 255, 0 to 0, and 0x0200 = 512 to 512 × 255 / 1023 ≈ 127.6, giving 128.
  EXPECT_PICTURE(DecodeContainer(p6wide), 1, 1, ({PackRgba(255, 0, 128)}));
  // Plain bitmaps: 1 is black, and digits need no blank between them.
  EXPECT_PICTURE(DecodeContainer(Text("P1\n# x\n3 2\n010\n1 1 0")), 3, 2, ({White, Black, White, Black, Black, White}));
  // With maxval 4, sample 2 scales to 127.5, giving 128; sample 4 gives 255.
  EXPECT_PICTURE(DecodeContainer(Text("P2 3 1 4  0 2 4")), 3, 1, ({Black, PackRgba(128, 128, 128), White}));
  // 32768 of 65535 likewise comes out as 128.
  EXPECT_PICTURE(DecodeContainer(Text("P3 2 1 65535  65535 0 0  0 0 32768")), 2, 1, ({Red, PackRgba(0, 0, 128)}));
  // A bitmap row of 10 pixels takes two bytes.
  EXPECT_PICTURE(DecodeContainer(Cat(Text("P4 10 2\n"), Bytes{0x80, 0x40, 0xFF, 0xC0})), 10, 2,
                 ({Black, White, White, White, White, White, White, White, White, Black,
                   Black, Black, Black, Black, Black, Black, Black, Black, Black, Black}));
  // RGB_ALPHA keeps alpha 128 on the first pixel.
  EXPECT_PICTURE(DecodeContainer(Cat(Text("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"),
                                     Bytes{255, 0, 0, 128, 0, 0, 255, 255})),
                 2, 1, ({PackRgba(255, 0, 0, 128), Blue}));
  // Depth 2 is gray plus alpha; 0x8000 scales to 128 and 0xFFFF to an alpha of 255.
  EXPECT_PICTURE(DecodeContainer(Cat(Text("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 65535\nENDHDR\n"),
                                     Bytes{0x80, 0x00, 0xFF, 0xFF})),
                 1, 1, ({PackRgba(128, 128, 128, 255)}));
}

TEST(DecodeContainer, JpegHuffmanTableOfMoreThan256CodesIsRefusedBeforeTheLibrary) {
  // stb_image 2.27 would write past its table for this; the walk before it must find the
  // table wherever stb_image would, here the first one of the file.
  Bytes jpeg = Jpeg(8, 8, Red);
  // Finds the first FF C4 marker, which starts a Huffman table segment.
  std::size_t dht = 0;
  while (dht + 1 < jpeg.size() && !(jpeg[dht] == 0xFF && jpeg[dht + 1] == 0xC4)) ++dht;
  // The 16 code-length counts sit at dht + 5 to dht + 20, after the marker, two length bytes and
  // the class/id byte.
  ASSERT_LT(dht + 21, jpeg.size());
  // Starts from the 255 written below and adds the counts for lengths 1 to 15, giving the total
  // the error must name.
  int codes = 255;
  for (std::size_t i = 0; i < 15; ++i) codes += jpeg[dht + 5 + i];
  jpeg[dht + 5 + 15] = 255;  // the count of 16-bit codes
  EXPECT_EQ(DecodeContainer(jpeg).Error,
            "the JPEG file cannot be read: a Huffman table of " + std::to_string(codes) + " codes, more than 256");
  // Asked for as TGA, or hidden behind fill bytes that only stb_image's JPEG test skips, it is
  // still never handed over.
  EXPECT_EQ(DecodeContainer(jpeg, ContainerKind::Tga).Error, "the bytes do not start like the file type asked for");
  // One leading fill byte: SniffContainer then names nothing, yet with TGA asked for the Huffman
  // check still refuses the file.
  jpeg.insert(jpeg.begin(), 0xFF);
  EXPECT_FALSE(SniffContainer(jpeg));
  EXPECT_EQ(DecodeContainer(jpeg, ContainerKind::Tga).Error,
            "the JPEG file cannot be read: a Huffman table of " + std::to_string(codes) + " codes, more than 256");
}

struct ContainerRefusal {
  std::string Name;
  Bytes Data;
  std::string Error;
};

void PrintTo(const ContainerRefusal& c, std::ostream* os) { *os << c.Name; }

// Only the signature and the IHDR chunk: width and height big-endian, depth 8, colour type 6, zero
// methods and a zero CRC, enough for the size check that comes before unpacking.
Bytes PngHeaderOnly(std::uint32_t width, std::uint32_t height) {
  Bytes b{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  PutBE(b, width, 4);
  PutBE(b, height, 4);
  b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});  // depth, RGBA, methods, CRC (unchecked)
  return b;
}

std::vector<ContainerRefusal> ContainerRefusals() {
  Bytes truncated = Png(3, 2, SixPixels);
  // Cut to half its length.
  truncated.resize(truncated.size() / 2);
  Bytes damagedJpeg = Jpeg(8, 8, Red);
  // Keeps only the first 40 bytes of the JPEG.
  damagedJpeg.resize(40);
  const Bytes bmp = Bmp24(3, 2, SixPixels);
  // A footer makes it a TGA without asking; then the pixels stop two bytes early.
  Bytes tgaCut = Tga(1, 5, std::vector<Rgba>(5, PackRgba(1, 2, 3)));
  // Tga(1, 5) is 18 header bytes plus 5 × 4 pixel bytes = 38; dropping 6 leaves 32, as the
  // expected error says.
  tgaCut.resize(tgaCut.size() - 6);
  tgaCut.insert(tgaCut.end(), 8, 0);
  tgaCut.insert(tgaCut.end(), {'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O', 'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0});
  // Run-length packets, a row at a time from the bottom row up: 2 red repeated (5 bytes), the 2
  // other colours raw (9 bytes), then the top row's 4 red repeated (5 bytes).
  std::vector<Rgba> runs(6, Red);
  runs.push_back(PackRgba(1, 2, 3));
  runs.push_back(PackRgba(4, 5, 6));
  const Bytes rle = TgaRle(4, 2, runs);
  return {
      {"tga_rle_ends_inside_its_last_packet", WithTgaFooter(Bytes(rle.begin(), rle.end() - 4)),
       "the TGA file is cut short: its run-length data ends after 4 of its 8 pixels"},
      {"tga_rle_ends_after_its_first_packet", WithTgaFooter(Bytes(rle.begin(), rle.begin() + 18 + 5)),
       "the TGA file is cut short: its run-length data ends after 2 of its 8 pixels"},
      {"tga_rle_has_no_packet", WithTgaFooter(Bytes(rle.begin(), rle.begin() + 18)),
       "the TGA file is cut short: its run-length data ends after 0 of its 8 pixels"},
      {"not_a_container", Bytes{1, 2, 3},
       "the bytes do not start like a PNG, BMP, GIF, JPEG, PNM, TGA or gdk-pixbuf file"},
      {"png_cut_in_half", truncated, "the PNG file cannot be read: PNG not supported: unknown PNG chunk type"},
      {"png_claims_40000_square", PngHeaderOnly(40000, 40000),
       "the PNG header claims 40000 x 40000 pixels, more than is unpacked (65535 a side, 67108864 in all)"},
      {"png_past_65535_wide", PngHeaderOnly(70000, 1),
       "the PNG header claims 70000 x 1 pixels, more than is unpacked (65535 a side, 67108864 in all)"},
      {"gif_screen_claims_60000_square", Gif(1, 1, GifTable, {1}, -1, 60000, 60000),
       "the GIF header claims 60000 x 60000 pixels, more than is unpacked (65535 a side, 67108864 in all)"},
      {"jpeg_cut", damagedJpeg, "the JPEG file cannot be read: Image not of any known type, or corrupt"},
      {"bmp_cut", Bytes(bmp.begin(), bmp.end() - 1), "the BMP file is cut short: its pixels need 78 bytes, it has 77"},
      {"bmp_cut_inside_its_header", Bytes(bmp.begin(), bmp.begin() + 32), "the BMP file cannot be read: Corrupt BMP"},
      {"tga_footer_cut", tgaCut, "the TGA file is cut short: its pixels need 38 bytes, it has 32 before its footer"},
      {"ppm_short", Cat(Text("P6 2 2 255\n"), Bytes{1, 2, 3}),
       "the P6 samples need 12 bytes, the file has 3 after its header"},
      {"ppm_16bit_short", Cat(Text("P6 1 1 1000\n"), Bytes{1, 2, 3, 4, 5}),
       "the P6 samples need 6 bytes, the file has 5 after its header"},
      {"pbm_short", Cat(Text("P4 16 2\n"), Bytes{1, 2, 3}),
       "the P4 rows need 4 bytes, the file has 3 after its header"},
      {"plain_gray_sample_past_maxval", Text("P2 2 1 15 3 16"), "the P2 samples end or go wrong at pixel 1 of 2"},
      {"plain_bitmap_claims_huge", Text("P1 60000 60000 0 1"),
       "the P1 header claims 60000 x 60000 pixels, more than is unpacked (65535 a side, 67108864 in all)"},
      {"plain_bitmap_short", Text("P1 4000 4000 0 1"), "the P1 file is too short for 4000 x 4000 pixels"},
      {"pam_without_end", Text("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\n"), "the PAM header has no ENDHDR line"},
      {"pam_depth_5", Text("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 5\nMAXVAL 255\nENDHDR\n"),
       "PAM with depth 5 and maxval 255 is not read (depth 1 to 4, maxval 1 to 65535)"},
  };
}

class ContainerRefuses : public testing::TestWithParam<ContainerRefusal> {};

TEST_P(ContainerRefuses, WithTheReason) {
  // No kind is passed, so each refusal goes through sniffing first.
  const DecodeResult r = DecodeContainer(GetParam().Data);
  EXPECT_FALSE(r.Picture);
  EXPECT_EQ(r.Error, GetParam().Error);
}

INSTANTIATE_TEST_SUITE_P(Containers, ContainerRefuses, testing::ValuesIn(ContainerRefusals()),
                         [](const testing::TestParamInfo<ContainerRefusal>& info) { return info.param.Name; });

}  // namespace
