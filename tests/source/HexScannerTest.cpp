// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Errors.h"
#include "HexScanner.h"

using namespace quorvel;

namespace {

// One table row: the text to scan and the values expected in entries 0, 1, 2 and so on. The size
// of stored is also the expected Count, so a text whose last literal has no separator after it
// lists one value fewer than it has literals.
struct ScanCase {
  const char* name;
  std::u16string text;
  std::vector<std::int32_t> stored;
};

class ScanTable : public ::testing::TestWithParam<ScanCase> {};

// Fills the first 16 entries with a sentinel, scans the prepared text, then checks the count, each
// expected entry, and that the entry just past the last separator still holds the sentinel. That
// final check only works while every case stores fewer than 16 values.
TEST_P(ScanTable, StoresOneValuePerSeparator) {
  const ScanCase& c = GetParam();
  auto store = std::make_unique<ValueStore>();
  std::fill_n(store->ValueBuffer, 16, 0x5A5A5A5A);  // proves every stored entry is written
  // The text goes through PrepareSourceText before the scan, so the line-break and non-ASCII cases
  // test both steps together. A unit the preparation turns into '?' then reaches the scanner as an
  // ordinary character.
  const ScanResult r = ScanHexLiterals(PrepareSourceText(c.text), *store);
  ASSERT_EQ(r.Count, static_cast<std::int32_t>(c.stored.size()));
  EXPECT_FALSE(r.Dropped());
  for (std::size_t i = 0; i < c.stored.size(); ++i) EXPECT_EQ(store->ValueBuffer[i], c.stored[i]) << "entry " << i;
  EXPECT_EQ(store->ValueBuffer[c.stored.size()], 0x5A5A5A5A) << "wrote past the last separator";
}

// Worked cases: in "0x1 0x2," an open literal collects digits across blanks, and the second prefix
// adds its 0, giving 0x102. In "10x20," the prefix opens after any 0, so the value is 0x20, or 32.
// A token of nine digits stores 0. Eight F digits wrap to -1. In "0x11, 0x22" the last literal has
// no separator after it, so only 17 is stored.
INSTANTIATE_TEST_SUITE_P(
    Texts, ScanTable,
    ::testing::Values(
        ScanCase{"BracedTriple", u"{ 0x10, 0x20, 0x30 };", {16, 32, 48}},
        ScanCase{"EmptyTokenGivesZero", u"0x01, 0x02, };", {1, 2, 0}},
        ScanCase{"PrefixAlone", u"0x,", {0}},
        ScanCase{"DecimalsOpenNothing", u"{ 255, 128, 0 }", {0, 0, 0}},
        ScanCase{"SeparatorsInComments", u"/* a, b } */ int t[] = {0x1}; f(a, b);", {0, 0, 1, 0}},
        ScanCase{"DigitsCollectAcrossWords", u"0x1 /* be */,", {0x1be}},
        ScanCase{"SecondPrefixIsADigit", u"0x1 0x2,", {0x102}},
        ScanCase{"DigitsAcrossLineBreaks", u"0xa\r\nb\nc\rd,", {0xabcd}},
        ScanCase{"CaseDoesNotMatter", u"0X1a, 0xFf,", {26, 255}},
        ScanCase{"PrefixInsideNumber", u"10x20,", {32}},
        ScanCase{"XAfterNonZero", u"box1,", {0}},
        ScanCase{"XFirstInText", u"x1,", {0}},
        ScanCase{"XAfterZeroLater", u"x1 0x2,", {2}},
        ScanCase{"NineDigitsGiveZero", u"0x123456789,", {0}},
        ScanCase{"EightF", u"0xFFFFFFFF,", {-1}},
        ScanCase{"SignBit", u"0x80000000,", {INT32_MIN}},
        ScanCase{"TrailingLiteralDropped", u"0x11, 0x22", {17}},
        ScanCase{"LoneLineBreak", u"\n", {}},
        ScanCase{"EmptyText", u"", {}},
        ScanCase{"ZiCaronIsABrace", u"0x12\u017D0x34,", {0x12, 0x34}},
        ScanCase{"YDiaeresisIsAPrefix", u"0\u01781f,", {0x1f}},
        ScanCase{"PerMilleOutsideALiteral", u"\u2030 0x5,", {5}},
        ScanCase{"LongNonAsciiTokenIsZero", u"0x12345678\u2030,", {0}},
        ScanCase{"UnitsOutsideTheCodePageBecomeQuestionMarks", u"0x1\u012C 2\uFF10,", {0x12}},
        ScanCase{"SurrogatePairIsOneQuestionMark", u"0x1\U0001F630,", {1}},
        ScanCase{"FlagClosesAtSeparator", u"0x1, 2,", {1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// storedBefore lists the values that the separators ahead of the failing one must have stored;
// message is the exact text of the EConvertError.
struct BadCase {
  const char* name;
  std::u16string text;
  std::string message;
  std::vector<std::int32_t> storedBefore;
};

class ConversionErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(ConversionErrors, EndTheScanAtTheFailingSeparator) {
  const BadCase& c = GetParam();
  auto store = std::make_unique<ValueStore>();
  std::fill_n(store->ValueBuffer, 16, 77);
  try {
    ScanHexLiterals(PrepareSourceText(c.text), *store);
    FAIL() << "no conversion error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), c.message);
  }
  for (std::size_t i = 0; i < c.storedBefore.size(); ++i) EXPECT_EQ(store->ValueBuffer[i], c.storedBefore[i]);
  EXPECT_EQ(store->ValueBuffer[c.storedBefore.size()], 77) << "the failing separator stored something";
}

// The first message is split into two string literals so that the "b" is not read as part of the
// \x escape before it. The expected messages show the token lower-cased and prefixed with '$'.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConversionErrors,
    ::testing::Values(BadCase{"PerMilleAsDigit", u"0x1, 0xA\u2030B, 0x3,", "'$a\x89" "b' is not a valid integer value", {1}},
                      BadCase{"SingleGuillemetAsNine", u"0x\u2039,", "'$\x8b' is not a valid integer value", {}},
                      BadCase{"SCaronAsA", u",,0xF\u0160\u0161,", "'$f\x9a' is not a valid integer value", {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty token gives 0, and eight digits wrap into int32: "80000000" becomes INT32_MIN. A token
// of nine or more characters gives 0 even when none of them is hex ("zzzzzzzzz"), so its length
// decides before its characters are checked.
TEST(HexTokenToValue, Table) {
  struct Case {
    const char* token;
    std::int32_t value;
  };
  const Case cases[] = {{"", 0},           {"ff", 255},         {"FF", 255},         {"ffffffff", -1},
                        {"80000000", INT32_MIN}, {"7fffffff", INT32_MAX}, {"0", 0}, {"123456789", 0},
                        {"zzzzzzzzz", 0},  {"00000010", 16}};
  for (const Case& c : cases) EXPECT_EQ(HexTokenToValue(c.token), c.value) << c.token;
}

// A token of up to eight characters that holds any non-hex byte raises an error. "1 2" shows that
// this function does not skip a blank, unlike the scanner, which collects digits across words.
TEST(HexTokenToValue, NonHexByteRaisesWithLowerCasedToken) {
  for (auto [token, message] : {std::pair{"AG", "'$ag' is not a valid integer value"},
                                std::pair{"1 2", "'$1 2' is not a valid integer value"},
                                std::pair{"\x89Z", "'$\x89z' is not a valid integer value"}}) {
    try {
      HexTokenToValue(token);
      FAIL() << token;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), message);
    }
  }
}

// The in-place version must match the copying one. With a spare capacity of 0 and of 64, the
// growth (each lone CR or LF becomes two units) is checked both without and with room in the
// buffer, and the surrogate-pair text checks the case where two units shrink to one.
TEST(PrepareSourceText, InPlaceGivesTheSameText) {
  const std::u16string texts[] = {u"",
                                  u"\n",
                                  u"\r",
                                  u"\r\n",
                                  u"\n\r",
                                  u"0x01, 0x02,\n0x03,\r\n0x04\r0x05\n\n\r\r",
                                  u"abcdefghijklmnopqrstuvwxyz\nABCDEFGHIJKLMNOP\r\nQRSTUVWXYZ0123456789\n",
                                  u"\u017D\u0100\u00E9 and more than eight plain units\nx\u2030\n",
                                  u"pair \U0001F630 shrinks\nand grows\n",
                                  u"lone \xD800 surrogate\n\n\n"};
  for (const std::u16string& text : texts) {
    for (std::size_t spare : {std::size_t{0}, std::size_t{64}}) {
      std::u16string owned;
      owned.reserve(text.size() + spare);
      owned = text;
      EXPECT_EQ(PrepareSourceTextInPlace(std::move(owned)), PrepareSourceText(std::u16string_view(text)))
          << "spare " << spare << " text of " << text.size() << " units";
    }
  }
  // Long runs of plain text around line breaks, at every alignment of the eight-unit blocks.
  for (std::size_t lead = 0; lead < 20; ++lead) {
    // Adding lead units from 0 to 19 moves each line break to every position inside a block. The
    // doubled capacity lets all the growth fit in the owned buffer.
    std::u16string text = std::u16string(lead, u'a') + u"\n0x1f,\r\n" + std::u16string(17, u'b') + u"\r";
    std::u16string owned;
    owned.reserve(text.size() * 2);
    owned = text;
    EXPECT_EQ(PrepareSourceTextInPlace(std::move(owned)), PrepareSourceText(std::u16string_view(text))) << lead;
  }
}

// "\n\r" counts as two breaks, not one, so it yields two CRLF pairs. é is kept, while a unit
// outside the code page and a whole surrogate pair each become a single '?'.
TEST(PrepareSourceText, EveryLineBreakBecomesCrLf) {
  EXPECT_EQ(PrepareSourceText(u"a\r\nb\nc\rd\n\re"), u"a\r\nb\r\nc\r\nd\r\n\r\ne");
  EXPECT_EQ(PrepareSourceText(u"\n").size(), 2u);
  EXPECT_EQ(PrepareSourceText(u"\r").size(), 2u);
  EXPECT_EQ(PrepareSourceText(u"\u017D\u0100\u00E9\U0001F630"), u"\u017D?\u00E9?");
}

// The MaxValues - 1 commas store zeros, and "0x7," fills entry MaxValues - 1. The separator count
// is MaxValues - 1 + 6 = MaxValues + 5, while Count stops at MaxValues and Dropped reports the
// surplus.
TEST(ScanHexLiterals, NeverWritesPastTheLastEntry) {
  auto store = std::make_unique<ValueStore>();
  // MaxValues - 1 empty values, the last entry's literal, then five more separators.
  std::u16string text(MaxValues - 1, u',');
  text += u"0x7,,,,,,";
  const ScanResult r = ScanHexLiterals(text, *store);
  EXPECT_EQ(r.Separators, MaxValues + 5);
  EXPECT_EQ(r.Count, MaxValues);
  EXPECT_TRUE(r.Dropped());
  EXPECT_EQ(store->ValueBuffer[MaxValues - 1], 7);
}

}  // namespace
