// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures kept as text: GIMP's header_data, XPM strings, and the gdk-pixbuf stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Containers.h"

using namespace quorvel::pixels;

namespace {

constexpr Rgba Red = PackRgba(255, 0, 0);
constexpr Rgba Green = PackRgba(0, 255, 0);
constexpr Rgba Blue = PackRgba(0, 0, 255);
constexpr Rgba Black = PackRgba(0, 0, 0);
constexpr Rgba Clear = PackRgba(0, 0, 0, 0);

/// What GIMP's header plug-in writes for one pixel: 6-bit groups plus 33.
std::string GimpChars(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // The 24 bits of a pixel are cut into four 6-bit groups, top first, and each becomes a character
  // from '!' (0) to '`' (63). White, for example, gives four '`'.
  const std::uint32_t bits = std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
  std::string s;
  for (int shift = 18; shift >= 0; shift -= 6) s += static_cast<char>(((bits >> shift) & 0x3F) + 33);
  return s;
}

TEST(GimpHeaderData, ReadsTheFourCharacterPixels) {
  // Two pixels take 8 characters. SourceElement gives each pixel the offset of its first
  // character, 0 and 4.
  const DecodeResult r = DecodeGimpHeaderData("!0]!!!!!", 2, 1);
  ASSERT_TRUE(r.Picture) << r.Error;
  EXPECT_EQ(r.Picture->Image.Pixels, (std::vector<Rgba>{Green, Black}));
  EXPECT_EQ(r.Picture->SourceElement, (std::vector<std::uint32_t>{0, 4}));
}

TEST(GimpHeaderData, EveryBitOfEveryChannelLandsInPlace) {
  // Each channel bit alone, and a few mixed values, through the writer's arithmetic.
  std::vector<Rgba> colours;
  // One colour per bit of the 24, so a misplaced bit in any channel shows up on its own.
  for (int bit = 0; bit < 24; ++bit) {
    const std::uint32_t v = 1u << bit;
    colours.push_back(
        PackRgba(static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)));
  }
  colours.push_back(PackRgba(255, 255, 255));
  colours.push_back(PackRgba(0x12, 0x34, 0x56));
  std::string data;
  // The low byte of a colour is passed as red, in line with Channel's byte order.
  for (Rgba c : colours)
    data +=
        GimpChars(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16));
  data += '\0';  // the string's terminator may come along: it is past the pixels and unread
  const DecodeResult r = DecodeGimpHeaderData(data, static_cast<int>(colours.size()), 1);
  ASSERT_TRUE(r.Picture) << r.Error;
  EXPECT_EQ(r.Picture->Image.Pixels, colours);
}

TEST(GimpHeaderData, RefusesWhatGimpNeverWrites) {
  // The length is checked against 4 characters a pixel.
  EXPECT_EQ(DecodeGimpHeaderData("!0]!!!!", 2, 1).Error,
            "GIMP header data of 2 x 1 needs 8 characters, the string has 7");
  // A space (32) is below '!', the lowest of the 64 characters.
  EXPECT_EQ(DecodeGimpHeaderData("!0]!! !!", 2, 1).Error,
            "character 5 of the GIMP header data (code 32) is not one of its 64 ('!' to '`')");
  EXPECT_EQ(DecodeGimpHeaderData("!0]!\xE0!!!", 2, 1).Error,
            "character 4 of the GIMP header data (code 224) is not one of its 64 ('!' to '`')");
  // 'a' (97) is one past '`' (96).
  EXPECT_EQ(DecodeGimpHeaderData("a!!!", 1, 1).Error,
            "character 0 of the GIMP header data (code 97) is not one of its 64 ('!' to '`')");
  // A zero width is refused before the string length is looked at.
  EXPECT_EQ(DecodeGimpHeaderData("", 0, 1).Error,
            "a size of 0 x 1 pixels is out of range: width and height go from 1 to 65535");
}

DecodeResult Xpm(std::vector<std::string> strings) { return DecodeXpm(strings); }

TEST(Xpm, OneCharacterCodesWithHexAndNone) {
  // The header gives width, height, colour count and characters per pixel. None decodes as fully
  // transparent black. SourceElement is the index of the array string that holds each pixel's row,
  // 3 and 4 here.
  const DecodeResult r = Xpm({"2 2 2 1", ". c #FF0000", "# c None", ".#", "#."});
  ASSERT_TRUE(r.Picture) << r.Error;
  EXPECT_EQ(r.Picture->Image.Pixels, (std::vector<Rgba>{Red, Clear, Clear, Red}));
  EXPECT_EQ(r.Picture->SourceElement, (std::vector<std::uint32_t>{3, 3, 4, 4}));
}

TEST(Xpm, LongerCodesNamesAndEveryHexWidth) {
  // The two extra header numbers are accepted. The cases cover a colour name of several words, c
  // winning over an m that comes first, three-digit hex with each digit doubled (8 becomes 136),
  // twelve-digit hex keeping the top byte of each channel, an s key that is ignored, and a code of
  // two spaces.
  const DecodeResult r = Xpm({"6 1 6 2 0 0", "aa c dark slate gray", "bb m white c gray50", "cc c #0f8",
                              "dd c #FFFF00000000", "ee c DimGrey s background", "  c #123456", "aabbccddee  "});
  ASSERT_TRUE(r.Picture) << r.Error;
  EXPECT_EQ(r.Picture->Image.Pixels,
            (std::vector<Rgba>{PackRgba(47, 79, 79), PackRgba(127, 127, 127), PackRgba(0, 255, 136), Red,
                               PackRgba(105, 105, 105), PackRgba(0x12, 0x34, 0x56)}));
}

TEST(Xpm, ColourBeatsMonoAndGreyKeys) {
  // With three characters per pixel the code is "a b", space included; of the m, g4 and c keys, c
  // gives the colour.
  const DecodeResult r = Xpm({"1 1 1 3", "a b m black g4 gray c blue", "a b"});
  ASSERT_TRUE(r.Picture) << r.Error;
  EXPECT_EQ(r.Picture->Image.Pixels, std::vector<Rgba>{Blue});
  // With no c key, the m colour is used.
  const DecodeResult mono = Xpm({"1 1 1 1", "x m black", "x"});
  ASSERT_TRUE(mono.Picture) << mono.Error;
  EXPECT_EQ(mono.Picture->Image.Pixels, std::vector<Rgba>{Black});
}

TEST(Xpm, RefusesWithTheReason) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "an XPM array starts with \"width height ncolors cpp\", this one is empty"},
      {{"2 2 2"}, "the first XPM string \"2 2 2\" is not \"width height ncolors cpp\""},
      {{"0 2 1 1", "a c red"}, "an XPM size of 0 x 2 pixels is out of range: width and height go from 1 to 65535"},
      {{"1 1 1 0", "c red", ""}, "XPM with 0 characters a pixel is not read (1 to 8)"},
      {{"1 1 3 1", "a c red"}, "the XPM header names 3 colours, the array has 1 strings after it"},
      {{"1 2 1 1", "a c red", "a"}, "the XPM picture has 2 rows, the array has 1 after the colours"},
      {{"3 1 1 1", "a c red", "aa"}, "XPM row 0 has 2 characters, 3 pixels need 3"},
      {{"1 1 1 1", "a c red", "b"}, "XPM pixel (0, 0) \"b\" is not one of the colours"},
      {{"1 1 1 1", "a c octarine", "a"}, "the XPM colour \"octarine\" is not a #RGB value or a known colour name"},
      {{"1 1 1 1", "a c #12345", "a"}, "the XPM colour \"#12345\" is not a #RGB value or a known colour name"},
      {{"1 1 1 1", "a red", "a"}, "XPM colour line 1 \"a red\" has no key before \"red\""},
      {{"1 1 1 1", "a c", "a"}, "XPM colour line 1 \"a c\" gives no colour"},
      // A header claiming a huge picture is refused on the rows, before anything is allocated.
      {{"65535 65535 1 1", "a c red", "a"}, "the XPM picture has 65535 rows, the array has 1 after the colours"},
  };
  // Each case must both fail and give exactly its message.
  for (const auto& [strings, error] : cases) {
    const DecodeResult r = Xpm(strings);
    EXPECT_FALSE(r.Picture) << error;
    EXPECT_EQ(r.Error, error);
  }
}

using Bytes = std::vector<std::uint8_t>;

// Builds a gdk-pixbuf stream: the magic, then five big-endian words (length, type, rowstride,
// width, height) and the data. The length defaults to the 24 header bytes plus the data; passing
// one lets a test make it wrong.
Bytes Pixdata(std::uint32_t type, std::uint32_t rowstride, std::uint32_t width, std::uint32_t height, const Bytes& data,
              std::int64_t length = -1) {
  Bytes b = {'G', 'd', 'k', 'P'};
  const auto put = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  put(length >= 0 ? static_cast<std::uint32_t>(length) : static_cast<std::uint32_t>(24 + data.size()));
  put(type);
  put(rowstride);
  put(width);
  put(height);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// By the names and the refused types in RefusesDamagedStreams, the top byte picks raw (1) or
// run-length (2) and the low byte RGB (1) or RGBA (2).
constexpr std::uint32_t RawRgb = 0x01010001, RawRgba = 0x01010002, RleRgba = 0x02010002, RleRgb = 0x02010001;

TEST(GdkPixdata, RawRowsWithRowstridePaddingMapBackToTheirBytes) {
  // Rows of 8 bytes: two RGB pixels and two padding bytes (0xEE) that are skipped.
  const Bytes rows = {255, 0, 0, 0, 255, 0, 0xEE, 0xEE, 0, 0, 255, 1, 2, 3, 0xEE, 0xEE};
  // The second stream leaves off the last row's padding and must decode the same, so the final row
  // needs only its pixels.
  for (const Bytes& stream :
       {Pixdata(RawRgb, 8, 2, 2, rows), Pixdata(RawRgb, 8, 2, 2, Bytes(rows.begin(), rows.end() - 2))}) {
    const DecodeResult r = DecodeContainer(stream);
    ASSERT_TRUE(r.Picture) << r.Error;
    EXPECT_EQ(r.Picture->Image.Pixels, (std::vector<Rgba>{Red, Green, Blue, PackRgba(1, 2, 3)}));
    // SourceElement is the stream offset of each pixel's bytes: 24 after the header, 27, then 32
    // where the second row starts at 24 + 8.
    EXPECT_EQ(r.Picture->SourceElement, (std::vector<std::uint32_t>{24, 27, 32, 35}));
  }
  const DecodeResult rgba = DecodeContainer(Pixdata(RawRgba, 4, 1, 1, {1, 2, 3, 4}));
  ASSERT_TRUE(rgba.Picture) << rgba.Error;
  EXPECT_EQ(rgba.Picture->Image.Pixels, std::vector<Rgba>{PackRgba(1, 2, 3, 4)});
}

TEST(GdkPixdata, RunLengthEncodedRows) {
  // A run of three red pixels, two literal pixels, one more run of one.
  const Bytes runs = {0x83, 255, 0, 0, 255, 0x02, 0, 255, 0, 0x80, 0, 0, 255, 255, 0x81, 1, 2, 3, 4};
  const DecodeResult r = DecodeContainer(Pixdata(RleRgba, 12, 3, 2, runs));
  ASSERT_TRUE(r.Picture) << r.Error;
  EXPECT_EQ(r.Picture->Image.Pixels,
            (std::vector<Rgba>{Red, Red, Red, PackRgba(0, 255, 0, 0x80), Blue, PackRgba(1, 2, 3, 4)}));
  EXPECT_EQ(r.Picture->SourceElement, (std::vector<std::uint32_t>{25, 25, 25, 30, 34, 39}));
  // Runs cover the padding of each row too, as one stream.
  const Bytes padded = {0x82, 9, 9, 9, 0x81, 7, 7, 7, 0x01, 1, 2, 3};
  const DecodeResult p = DecodeContainer(Pixdata(RleRgb, 6, 1, 2, padded));
  ASSERT_TRUE(p.Picture) << p.Error;
  EXPECT_EQ(p.Picture->Image.Pixels, (std::vector<Rgba>{PackRgba(9, 9, 9), PackRgba(7, 7, 7)}));
}

TEST(GdkPixdata, RefusesDamagedStreams) {
  const std::pair<Bytes, std::string> cases[] = {
      {Bytes{'G', 'd', 'k', 'P', 0, 0}, "the gdk-pixbuf header needs 24 bytes, the array has 6"},
      {Pixdata(0x01010003, 3, 1, 1, {1, 2, 3}),
       "the gdk-pixbuf pixel type 0x01010003 is not 8-bit RGB or RGBA, raw or run-length encoded"},
      {Pixdata(0x03010001, 3, 1, 1, {1, 2, 3}),
       "the gdk-pixbuf pixel type 0x03010001 is not 8-bit RGB or RGBA, raw or run-length encoded"},
      {Pixdata(RawRgb, 5, 2, 1, {1, 2, 3, 4, 5, 6}),
       "the gdk-pixbuf rowstride of 5 bytes is shorter than a row of 2 pixels (6 bytes)"},
      {Pixdata(RawRgb, 3, 1, 1, {1, 2, 3}, 100), "the gdk-pixbuf header gives a length of 100 bytes, the array has 27"},
      {Pixdata(RawRgb, 3, 1, 1, {1, 2, 3}, 10), "the gdk-pixbuf header gives a length of 10 bytes, the array has 27"},
      {Pixdata(RawRgb, 3, 1, 2, {1, 2, 3}), "the gdk-pixbuf rows need 6 bytes, the stream holds 3"},
      {Pixdata(RawRgb, 3, 0, 2, {1, 2, 3}), "the gdk-pixbuf header gives a size of 0 x 2 pixels"},
      {Pixdata(RleRgb, 3, 1, 2, {0x81, 1, 2, 3}), "the gdk-pixbuf run-length data ends after 3 of 6 bytes"},
      {Pixdata(RleRgb, 3, 1, 1, {0x80, 1, 2, 3}), "the gdk-pixbuf run-length data holds a run of 0 pixels"},
      {Pixdata(RleRgb, 3, 1, 1, {0x82, 1, 2, 3}), "the gdk-pixbuf run-length data runs past the picture"},
      {Pixdata(RleRgb, 6, 2, 1, {0x02, 1, 2, 3}), "the gdk-pixbuf run-length data ends inside a run"},
      {Pixdata(RleRgb, 196605, 65535, 1000, {0xFF, 1, 2, 3}),
       "the gdk-pixbuf header claims 196605000 bytes of rows, more than its 4 bytes of run-length data can hold"},
  };
  for (const auto& [stream, error] : cases) {
    const DecodeResult r = DecodeContainer(stream);
    EXPECT_FALSE(r.Picture) << error;
    EXPECT_EQ(r.Error, error);
  }
}

}  // namespace
