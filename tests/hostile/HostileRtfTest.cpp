// SPDX-License-Identifier: GPL-3.0-or-later
// RTF that no word processor writes: groups a million deep, documents cut anywhere, control
// words and parameters of absurd length, counts that point past the end.
#include <gtest/gtest.h>

#include <string>

#include "AllocationWatch.h"
#include "AnsiCodePage.h"
#include "RtfReader.h"
#include "SourceLoader.h"

using namespace quorvel;

namespace {

std::string Repeat(const std::string& s, std::size_t n) {
  std::string out;
  // The result is reserved first so the loop makes one large request. The watches below start only
  // after the documents are built, so these copies never count.
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

std::u16string RepeatText(const std::u16string& s, std::size_t n) {
  std::u16string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// This is the nesting depth for every DeepNesting document. With it, the bound 64 * Deep allows
// 64,000,000 bytes, or 64 bytes per level.
constexpr std::size_t Deep = 1'000'000;

using Text = std::optional<std::u16string>;

// The documents are made when their test runs, not when the program starts: test discovery
// starts the program once per test.
struct Nesting {
  const char* name;
  // Both members are called inside the test body rather than stored as built strings.
  std::string (*document)();
  Text (*text)();
};

class DeepNesting : public ::testing::TestWithParam<Nesting> {};

// The reader keeps its group stack on the heap: depth costs memory in proportion, never the
// call stack.
TEST_P(DeepNesting, ReadsWithoutRecursion) {
  const Nesting& c = GetParam();
  const std::string document = c.document();
  // The watch starts after the document exists, so only the reader's own requests are measured.
  AllocationWatch watch;
  EXPECT_EQ(RtfToText(document), c.text());
  EXPECT_LE(watch.LargestRequest(), 64 * Deep);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, DeepNesting,
    ::testing::Values(
        Nesting{"Balanced", [] { return "{\\rtf1" + Repeat("{", Deep) + "0x1," + Repeat("}", Deep) + "}"; },
                [] { return Text(u"0x1,"); }},
        Nesting{"OneCloseMissing", [] { return "{\\rtf1" + Repeat("{", Deep) + "0x1," + Repeat("}", Deep); },
                [] { return Text(); }},
        Nesting{"OneCloseTooMany", [] { return "{\\rtf1" + Repeat("{", Deep) + "0x1," + Repeat("}", Deep + 2); },
                [] { return Text(); }},
        Nesting{"NeverClosed", [] { return "{\\rtf1" + Repeat("{", Deep); }, [] { return Text(); }},
        Nesting{"InsideASkippedDestination",
                [] { return "{\\rtf1 a{\\*\\unknown" + Repeat("{x", Deep) + Repeat("}", Deep) + "}b}"; },
                [] { return Text(u"ab"); }},
        Nesting{"StairsOfParagraphs", [] { return "{\\rtf1" + Repeat("{\\par", Deep) + Repeat("}", Deep) + "}"; },
                [] { return Text(RepeatText(u"\r\n", Deep)); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A document saved by a word processor, cut at every byte: no prefix is a document, and the
// loader then takes the bytes as plain text, as the editor does with any other file.
TEST(TruncatedRtf, EveryPrefixIsRefusedAndLoadsAsPlainText) {
  const std::string document =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern\\fcharset0 Courier New;}}\r\n"
      "{\\colortbl ;\\red0\\green0\\blue160;}{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\r\n"
      "\\pard\\f0\\fs20 const unsigned char t[] = \\{\\par\r\n"
      "\\cf1 0x10\\cf0 , 0x20, 0x30, \\u8240?\\'e9\\bin2 {}\\par\r\n"
      "\\}\\par\r\n}\r\n";
  ASSERT_EQ(RtfToText(document), std::u16string(u"const unsigned char t[] = {\r\n0x10, 0x20, 0x30, \u2030\u00e9\r\n}\r\n"));
  // The document ends "}\r\n". Stopping below size - 2 makes the longest prefix end just before
  // that final brace, so every prefix checked is unclosed.
  for (std::size_t n = 0; n < document.size() - 2; ++n) {
    const std::string_view prefix = std::string_view(document).substr(0, n);
    EXPECT_EQ(RtfToText(prefix), std::nullopt) << "prefix of " << n << " bytes";
    // A refused prefix falls back to decoding through the ANSI code page.
    EXPECT_EQ(DecodeSourceBytes(prefix), AnsiToUtf16(prefix)) << "prefix of " << n << " bytes";
  }
}

struct Abuse {
  const char* name;
  std::string (*document)();
  Text (*text)();
};

class ControlWordAbuse : public ::testing::TestWithParam<Abuse> {};

TEST_P(ControlWordAbuse, EndsWithTheTextOrARefusal) {
  const Abuse& c = GetParam();
  const std::string document = c.document();
  AllocationWatch watch;
  EXPECT_EQ(RtfToText(document), c.text());
  // For a 1 MiB parameter the bound is about 4 MiB plus 4096 bytes.
  EXPECT_LE(watch.LargestRequest(), 4 * document.size() + 4096) << "memory in proportion to the document";
}

std::string MegabyteOfDigits() { return Repeat("9", 1 << 20); }

INSTANTIATE_TEST_SUITE_P(
    Documents, ControlWordAbuse,
    ::testing::Values(
        Abuse{"BinPastTheEnd", [] { return std::string("{\\rtf1 a\\bin999999999999 b}"); }, [] { return Text(); }},
        Abuse{"BinOfAMillionDigits", [] { return "{\\rtf1 a\\bin" + MegabyteOfDigits() + " b}"; }, [] { return Text(); }},
        Abuse{"BinNegative", [] { return std::string("{\\rtf1 a\\bin-5 b}"); }, [] { return Text(u"ab"); }},
        Abuse{"BinExactlyToTheEnd", [] { return std::string("{\\rtf1 a\\bin3 }}}"); }, [] { return Text(); }},
        Abuse{"ParameterOfAMillionDigits", [] { return "{\\rtf1 a\\fs" + MegabyteOfDigits() + " b}"; },
              [] { return Text(u"ab"); }},
        Abuse{"WordOfAMillionLetters", [] { return "{\\rtf1 a\\" + Repeat("q", 1 << 20) + " b}"; },
              [] { return Text(u"ab"); }},
        Abuse{"UnicodeOfAMillionDigits", [] { return "{\\rtf1 a\\u" + MegabyteOfDigits() + "?b}"; },
              [] { return Text(u"ab"); }},
        Abuse{"UnicodeMostNegative", [] { return std::string("{\\rtf1 \\u-32768?\\u-1?\\u-2147483648?x}"); },
              [] { return Text(u"\u8000\uFFFFx"); }},
        Abuse{"FallbackLongerThanTheDocument", [] { return std::string("{\\rtf1 {\\uc99999999999\\u65 abc}d}"); },
              [] { return Text(u"Ad"); }},
        Abuse{"HexEscapeCutShort", [] { return std::string("{\\rtf1 \\'4"); }, [] { return Text(); }},
        Abuse{"BackslashAtTheEnd", [] { return std::string("{\\rtf1 a}\\"); }, [] { return Text(); }},
        Abuse{"TenMegabytePicture", [] { return "{\\rtf1 a{\\pict\\pngblip " + Repeat("89504e47", 10 << 17) + "}b}"; },
              [] { return Text(u"ab"); }},
        Abuse{"EightMegabytesOfText", [] { return "{\\rtf1 " + Repeat("0x7f, ", 10 << 17) + "}"; },
              [] { return Text(RepeatText(u"0x7f, ", 10 << 17)); }},
        Abuse{"MillionParagraphs", [] { return "{\\rtf1 " + Repeat("\\par", 1 << 20) + "}"; },
              [] { return Text(RepeatText(u"\r\n", 1 << 20)); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
