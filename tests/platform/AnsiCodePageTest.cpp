// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "AnsiCodePage.h"

using namespace quorvel;

TEST(AnsiCodePage, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const char16_t unit = UnitFromAnsi(static_cast<unsigned char>(b));
    EXPECT_EQ(static_cast<unsigned char>(AnsiFromUnit(unit)), b) << "byte " << b;
  }
}

TEST(AnsiCodePage, KnownCharacters) {
  struct Case {
    char16_t unit;
    unsigned char byte;
  };
  const Case cases[] = {{u'A', 'A'},      {0x20AC, 0x80}, {0x017D, 0x8E}, {0x0178, 0x9F}, {0x2030, 0x89},
                        {0x00E9, 0xE9},   {0x0081, 0x81}, {0x008D, 0x8D}, {0x008F, 0x8F}, {0x0090, 0x90},
                        {0x009D, 0x9D},   {0x00FF, 0xFF}};
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<unsigned char>(AnsiFromUnit(c.unit)), c.byte) << std::hex << int(c.unit);
    EXPECT_EQ(UnitFromAnsi(c.byte), c.unit) << std::hex << int(c.byte);
  }
}

TEST(AnsiCodePage, MissingCharactersBecomeQuestionMarks) {
  // 0x80..0x9F as code points are C1 controls, mapped only for the five undefined bytes.
  for (char16_t unit : {char16_t(0x0080), char16_t(0x0089), char16_t(0x0100), char16_t(0x0410), char16_t(0xAC00),
                        char16_t(0xFF10), char16_t(0xD800), char16_t(0xDC00), char16_t(0xFFFF)})
    EXPECT_EQ(AnsiFromUnit(unit), '?') << std::hex << int(unit);
}

TEST(AnsiCodePage, StringConversions) {
  // A surrogate pair is one character and so one '?'; a lone surrogate is one '?' too.
  const std::u16string text = u"a\u017D\U0001F600b\xD800" u"c";
  EXPECT_EQ(Utf16ToAnsi(text), std::string("a\x8E?b?c"));
  EXPECT_EQ(AnsiToUtf16("a\x8E\x89"), u"a\u017D\u2030");
  EXPECT_EQ(AnsiToUtf16(std::string("\0x", 2)), std::u16string(u"\0x", 2));
}
