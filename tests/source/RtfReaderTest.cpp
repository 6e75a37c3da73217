// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "RtfReader.h"

using namespace quorvel;

namespace {

// Most cases use raw strings so that backslashes reach the reader as they are. Ordinary literals
// appear only where a case needs real CR, LF, high or NUL bytes.
struct TextCase {
  const char* name;
  std::string rtf;
  std::u16string text;
};

// Gives gtest the case name to print instead of a dump of the struct's bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class VisibleText : public ::testing::TestWithParam<TextCase> {};

// Each document must be accepted (a non-empty optional) and yield exactly the shown text. Both
// \par and \line give CRLF, bare CR and LF in the source give nothing, and a backslash before a
// line break gives a paragraph.
TEST_P(VisibleText, IsWhatTheEditorShows) {
  const TextCase& c = GetParam();
  const std::optional<std::u16string> text = RtfToText(c.rtf);
  ASSERT_TRUE(text.has_value()) << c.rtf;
  EXPECT_EQ(*text, c.text) << c.rtf;
}

INSTANTIATE_TEST_SUITE_P(
    Documents, VisibleText,
    ::testing::Values(
        TextCase{"PlainParagraph", R"({\rtf1\ansi\deff0 Hello world})", u"Hello world"},
        TextCase{"EmptyDocument", R"({\rtf1})", u""},
        TextCase{"ParAndLine", R"({\rtf1 a\par b\line c\par})", u"a\r\nb\r\nc\r\n"},
        TextCase{"Tab", R"({\rtf1\tab 0x10,\tab 0x20})", u"\t0x10,\t0x20"},
        TextCase{"SourceLineBreaksAreNoText", "{\\rtf1 ab\r\ncd\ne\rf}", u"abcdef"},
        TextCase{"EscapedLineBreakIsAParagraph", "{\\rtf1 a\\\r\nb}", u"a\r\nb"},
        TextCase{"HexByteLatin", R"({\rtf1\ansi\ansicpg1252 caf\'e9})", u"caf\u00E9"},
        TextCase{"HexByteEuro", R"({\rtf1 \'80\'80})", u"\u20AC\u20AC"},
        TextCase{"HexByteUpperCase", R"({\rtf1 \'C9})", u"\u00C9"},
        TextCase{"RawHighByte", "{\\rtf1 \x80\xe9}", u"\u20AC\u00E9"},
        TextCase{"OtherCodePageFallsBackTo1252", R"({\rtf1\ansi\ansicpg1251 \'e9})", u"\u00E9"},
        TextCase{"UnicodeWithFallback", R"({\rtf1\uc1\u8364?5})", u"\u20AC5"},
        TextCase{"DefaultSkipIsOne", R"({\rtf1\u8364?5})", u"\u20AC5"},
        TextCase{"UcZeroSkipsNothing", R"({\rtf1\uc0\u8364?5})", u"\u20AC?5"},
        TextCase{"UcTwoSkipsTwo", R"({\rtf1\uc2\u8364??5})", u"\u20AC5"},
        TextCase{"FallbackHexByteIsOneCharacter", R"({\rtf1\u8364\'80x})", u"\u20ACx"},
        TextCase{"FallbackControlWordIsOneCharacter", R"({\rtf1\uc1\u8364\tab x})", u"\u20ACx"},
        TextCase{"UcIsScopedPerGroup", R"({\rtf1\uc2{\uc1\u8364?}\u8364xyz})", u"\u20AC\u20ACz"},
        TextCase{"FallbackEndsAtGroupEnd", R"({\rtf1{\uc3\u8364 a}b})", u"\u20ACb"},
        TextCase{"NegativeUnicode", R"({\rtf1\u-3913?})", u"\uF0B7"},
        TextCase{"SurrogatePairFromTwoWords", R"({\rtf1\u-10179?\u-8704?})", u"\U0001F600"},
        TextCase{"EscapedBracesAndBackslash", R"({\rtf1 \{0x1\}\\n})", u"{0x1}\\n"},
        TextCase{"EscapedBackslashBeforeWord", R"({\rtf1 a\\par b})", u"a\\par b"},
        TextCase{"NonBreakingSpaceAndHyphens", R"({\rtf1 a\~b\-c\_d})", u"a\u00A0bc\u2011d"},
        TextCase{"TypographicWords", R"({\rtf1\lquote a\rquote \ldblquote b\rdblquote \emdash\endash\bullet})",
                 u"\u2018a\u2019\u201Cb\u201D\u2014\u2013\u2022"},
        TextCase{"BlankAfterWordIsEaten", R"({\rtf1 a\tab  b})", u"a\t b"},
        TextCase{"DigitsEndTheWord", R"({\rtf1\b1bold\b0 x})", u"boldx"},
        TextCase{"SignedParameter", R"({\rtf1\fi-360a\li720 b})", u"ab"},
        TextCase{"HyphenWithoutDigitsIsText", R"({\rtf1\tab-x})", u"\t-x"},
        TextCase{"PunctuationEndsTheWord", R"({\rtf1\par;x})", u"\r\n;x"},
        TextCase{"UnknownWordsShowNothing", R"({\rtf1\qwertyuiop12 a\zzz b})", u"ab"},
        TextCase{"FormattingGroupsShowTheirText", R"({\rtf1 a{\b bold{\i both}}c})", u"aboldbothc"},
        TextCase{"FontTableWithNestedGroups",
                 R"({\rtf1{\fonttbl{\f0\fnil{\*\panose 02020603050405020304}Times, 0x1;}{\f1 Courier;}}x})", u"x"},
        TextCase{"ColourTableAndStylesheet",
                 R"({\rtf1{\colortbl;\red255\green0\blue0;}{\stylesheet{\s0 Normal,0x2;}}x})", u"x"},
        TextCase{"IgnorableDestination", R"({\rtf1{\*\generator Riched20 10.0, 0x19041;}x})", u"x"},
        TextCase{"UnknownIgnorableDestination", R"({\rtf1{\*\somethingnew{a}{b}0x3,}x})", u"x"},
        TextCase{"PictureHexData", "{\\rtf1 a{\\pict\\wmetafile8\\picw20 0x10,0x20,\r\n0a0b0c,0x30}b}", u"ab"},
        TextCase{"InfoGroup", R"({\rtf1{\info{\title t, 0x5,}{\author me}}x})", u"x"},
        TextCase{"HeaderFooterFamily",
                 R"({\rtf1{\header h}{\headerl hl}{\footerr fr}{\footerf ff}{\footnote fn}x})", u"x"},
        TextCase{"ObjectWithResult", R"({\rtf1{\object{\*\objdata 0102,0x3}{\result shown}}})", u""},
        TextCase{"FieldShowsItsResult",
                 R"({\rtf1{\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}}})", u"link"},
        TextCase{"BinaryDataMayHoldBraces", "{\\rtf1 a{\\pict\\bin4 }{\\\\}b\\bin3 }{\\c}", u"abc"},
        TextCase{"UnicodePairShowsTheUnicodePart", R"({\rtf1{\upr{\f1 ansi}{\*\ud{\f2 uni\u8364?}}}})",
                 u"uni\u20AC"},
        TextCase{"ListNumbersAreFormatting", R"({\rtf1{\pntext\f0 1.\tab}{\*\pn\pnlvlbody}item\par})", u"item\r\n"},
        TextCase{"TrailingLineBreakAndNul", std::string("{\\rtf1 a}\r\n\0", 12), u"a"},
        TextCase{"NulIsKeptAsText", "{\\rtf1 a\\'00b}", std::u16string(u"a\0b", 3)},
        TextCase{"Texture",
                 "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern Consolas;}}\r\n"
                 "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\f0\\fs20 "
                 "const unsigned char tex[] = \\{\\par\r\n"
                 "\\tab 0x10, 0x20, 0x30\\par\r\n"
                 "\\};\\par\r\n}\r\n",
                 u"const unsigned char tex[] = {\r\n\t0x10, 0x20, 0x30\r\n};\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes for which RtfToText must return an empty optional.
struct RejectCase {
  const char* name;
  std::string bytes;
};

void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.name; }

class NotWellFormed : public ::testing::TestWithParam<RejectCase> {};

TEST_P(NotWellFormed, IsRejected) { EXPECT_FALSE(RtfToText(GetParam().bytes).has_value()); }

// The document must start exactly with "{\rtf" and close every group, and only trailing CR, LF or
// NUL may follow it (as TrailingLineBreakAndNul shows). An escaped brace never closes a group.
// "\bin1 }" takes the closing brace as data, which leaves the document open.
INSTANTIATE_TEST_SUITE_P(
    Documents, NotWellFormed,
    ::testing::Values(RejectCase{"Empty", ""}, RejectCase{"PlainText", "const char a[] = {0x1};"},
                      RejectCase{"LeadingBlank", " {\\rtf1 a}"}, RejectCase{"NoRtfWord", "{\\ansi a}"},
                      RejectCase{"SignatureOnly", "{\\rtf"}, RejectCase{"UnclosedInnerGroup", "{\\rtf1 {a}"},
                      RejectCase{"ExtraClosingBrace", "{\\rtf1 a}}"}, RejectCase{"TextAfterTheDocument", "{\\rtf1 a}b"},
                      RejectCase{"SecondDocument", "{\\rtf1 a}{\\rtf1 b}"},
                      RejectCase{"TruncatedText", "{\\rtf1\\ansi ab"},
                      RejectCase{"TruncatedInWord", "{\\rtf1 a\\pa"}, RejectCase{"TruncatedAtBackslash", "{\\rtf1 a\\"},
                      RejectCase{"TruncatedInHexByte", "{\\rtf1 a\\'e"},
                      RejectCase{"TruncatedInSkippedGroup", "{\\rtf1{\\fonttbl{\\f0 x;}"},
                      RejectCase{"EscapedBraceDoesNotClose", "{\\rtf1 a\\}"},
                      RejectCase{"BinaryPastTheEnd", "{\\rtf1\\bin20 }"},
                      RejectCase{"BinaryHidesTheClosingBrace", "{\\rtf1\\bin1 }"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RtfToText, DeepNestingNeedsNoStack) {
  constexpr std::size_t kDepth = 100000;
  std::string rtf = "{\\rtf1 ";
  rtf.append(kDepth, '{');
  rtf += "\\uc0 x";
  rtf.append(kDepth, '}');
  rtf += "y}";
  EXPECT_EQ(RtfToText(rtf), u"xy");

  // With the final brace removed, the outermost group stays open even though every inner group
  // closed, so the document is rejected.
  rtf.pop_back();  // the outer group never closes
  EXPECT_FALSE(RtfToText(rtf).has_value());
}

// The skipped \* destination must swallow 100000 nested groups along with the "0x1," inside them.
// The closing braces balance the opening ones, the next "}" ends the destination, and "ok" is
// shown.
TEST(RtfToText, DeepSkippedDestination) {
  constexpr std::size_t kDepth = 100000;
  std::string rtf = "{\\rtf1{\\*\\x";
  rtf.append(kDepth, '{');
  rtf += "0x1,";
  rtf.append(kDepth, '}');
  rtf += "}ok}";
  EXPECT_EQ(RtfToText(rtf), u"ok");
}

}  // namespace
