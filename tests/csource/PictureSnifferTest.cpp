// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PictureSniffer.h"

using namespace quorvel::csource;

namespace {

// One leading run of bytes, the file name it came with and the format name the sniffer should
// report.
struct SniffCase {
  std::string label;
  std::string head;
  std::string fileName;
  std::string expected;  // empty: not a picture
};

// Prints the label, so cases with binary heads show up readably in test output.
void PrintTo(const SniffCase& c, std::ostream* os) { *os << c.label; }

// Writes 14 bytes: "BM" and 12 zero bytes. Then comes the info-header size as 4 little-endian
// bytes, then 8 more zeros. Bmp(40) thus has 0x28, 0, 0, 0 right after that 14-byte prefix.
std::string Bmp(std::uint32_t infoSize) {
  std::string h = "BM";
  h += std::string(12, '\0');
  for (int k = 0; k < 4; ++k) h += static_cast<char>((infoSize >> (8 * k)) & 0xFF);
  return h + std::string(8, '\0');
}

// An 18-byte header with the image type at byte 2, and the low bytes of width (4) and height (2)
// at bytes 12 and 14. The pixel depth is at byte 16.
std::string Tga(std::uint8_t imageType, std::uint8_t depth) {
  std::string h(18, '\0');
  h[2] = static_cast<char>(imageType);
  h[12] = 4;  // width 4
  h[14] = 2;  // height 2
  h[16] = static_cast<char>(depth);
  return h;
}

class SniffPictureFileCase : public ::testing::TestWithParam<SniffCase> {};

// The head is passed as raw bytes, and the file name is passed alongside because some formats
// depend on it.
TEST_P(SniffPictureFileCase, TellsPicturesFromText) {
  const SniffCase& c = GetParam();
  const std::vector<std::uint8_t> head(c.head.begin(), c.head.end());
  EXPECT_EQ(SniffPictureFile(head, c.fileName), c.expected);
}

// The PNG literal holds zero bytes, so its length of 16 is given explicitly; without it the string
// would stop at the first zero byte. The TGA cases show that a good header is accepted only with a
// .tga extension, in any letter case. The cases also show that a .tga name alone is not enough. P3
// and text that merely starts with a magic word come out as text.
INSTANTIATE_TEST_SUITE_P(
    Heads, SniffPictureFileCase,
    ::testing::Values(
        SniffCase{"Png", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16), "a.c", "PNG"},
        SniffCase{"PngCutShort", "\x89PNG\r\n", "a.png", ""},
        SniffCase{"Gif89a", "GIF89a\x02\x00", "x", "GIF"}, SniffCase{"Gif87a", "GIF87a", "x", "GIF"},
        SniffCase{"GifWordInText", "GIF8 is a picture format", "notes.txt", ""},
        SniffCase{"Jpeg", "\xFF\xD8\xFF\xE0", "photo", "JPEG"}, SniffCase{"Bmp", Bmp(40), "a", "BMP"},
        SniffCase{"BmpV5", Bmp(124), "a", "BMP"}, SniffCase{"TextStartingWithBM", "BMW parts list, 2024\n", "a.bmp", ""},
        SniffCase{"BmpUnknownHeader", Bmp(41), "a.bmp", ""}, SniffCase{"BinaryPpm", "P6\n2 1\n255\n", "a", "PNM"},
        SniffCase{"BinaryPgm", "P5 2 1 255 ", "a", "PNM"},
        SniffCase{"PlainTextPpmIsText", "P3\n2 1\n255\n255 0 0 0 255 0\n", "a.ppm", ""},
        SniffCase{"IdentifierStartingWithP6", "P6_WIDTH = 3;", "a.c", ""},
        SniffCase{"Tga", Tga(2, 32), "icon.TGA", "TGA"},
        SniffCase{"TgaHeaderWithoutExtension", Tga(2, 32), "icon.bin", ""},
        SniffCase{"TgaExtensionWithBadHeader", Tga(7, 32), "icon.tga", ""},
        SniffCase{"TextNamedTga", "const unsigned char a[] = {0x01, 0x02};", "a.tga", ""},
        SniffCase{"CSource", "const unsigned char a[] = { 0xff, };", "a.c", ""},
        SniffCase{"Rtf", "{\\rtf1\\ansi 0x10,}", "a.rtf", ""}, SniffCase{"Empty", "", "a.png", ""}),
    [](const auto& info) { return info.param.label; });

}  // namespace
