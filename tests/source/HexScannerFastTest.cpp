// SPDX-License-Identifier: GPL-3.0-or-later
// The block scan against the unit-by-unit scan: same entries, same counts, same conversion
// error after the same entries, for every classifier this machine can run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Errors.h"
#include "HexScanKernels.h"
#include "HexScanner.h"

using namespace quorvel;
using hexscan::Classifier;

namespace {

constexpr std::int32_t kUntouched = 0x5A5A5A5A;

struct Outcome {
  ScanResult result;                  // meaningful when error is empty
  std::optional<std::string> error;   // the conversion error's message
  std::vector<std::int32_t> entries;  // the store's first entries after the scan
  std::int32_t valueCount = 0;        // a scan leaves it alone; an entry past the last would not
};

const char* Name(Classifier classifier) {
  switch (classifier) {
    case Classifier::Portable: return "portable";
    case Classifier::Sse2: return "sse2";
    case Classifier::Avx2: return "avx2";
  }
  return "?";
}

std::vector<Classifier> Classifiers() {
  std::vector<Classifier> all;
  for (Classifier c : {Classifier::Portable, Classifier::Sse2, Classifier::Avx2})
    if (hexscan::Available(c)) all.push_back(c);
  return all;
}

class FastScan : public ::testing::Test {
protected:
  void SetUp() override { errors_ = completed_ = 0; }

  static void SetUpTestSuite() { store_ = std::make_unique<ValueStore>().release(); }
  static void TearDownTestSuite() {
    delete store_;
    store_ = nullptr;
  }

  // Runs `scan` on `text` over a store whose entries [offset, offset + text.size() + 2) read
  // kUntouched, and returns what it did to them. The entries [0, offset) are left as they
  // are, so that a text with more than MaxValues separators can be checked at the end.
  template <class Scan>
  static Outcome Run(const std::u16string& text, Scan scan, std::size_t offset = 0) {
    const std::size_t watched = std::min<std::size_t>(text.size() + 2, MaxValues - offset);
    std::fill_n(store_->ValueBuffer + offset, watched, kUntouched);
    store_->ValueCount = kUntouched;
    Outcome outcome;
    try {
      outcome.result = scan(text, *store_);
    } catch (const EConvertError& e) {
      outcome.error = e.Message();
    }
    outcome.entries.assign(store_->ValueBuffer + offset, store_->ValueBuffer + offset + watched);
    outcome.valueCount = store_->ValueCount;
    return outcome;
  }

  // Every classifier and the public entry point against the unit scan.
  static void ExpectSameAsUnits(const std::u16string& text, const std::string& label, std::size_t offset = 0) {
    const Outcome expected = Run(text, hexscan::ScanByUnits, offset);
    for (Classifier c : Classifiers()) {
      const Outcome got = Run(text, [c](std::u16string_view t, ValueStore& s) { return hexscan::ScanByBlocks(t, s, c); }, offset);
      ExpectSame(expected, got, text, label + " [" + Name(c) + "]");
    }
    ExpectSame(expected, Run(text, ScanHexLiterals, offset), text, label + " [ScanHexLiterals]");
    if (expected.error) ++errors_;
    else ++completed_;
  }

  // The text as C++ source, for failure messages; a long one is cut short.
  static std::string Quoted(std::u16string_view text) {
    std::string out = "u\"";
    for (char16_t unit : text.substr(0, 400)) {
      if (unit >= 0x20 && unit < 0x7F && unit != u'\\' && unit != u'"') {
        out.push_back(static_cast<char>(unit));
      } else {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(unit));
        out += escaped;
      }
    }
    return out + (text.size() > 400 ? "\"..." : "\"");
  }

  static void ExpectSame(const Outcome& expected, const Outcome& got, std::u16string_view text, const std::string& label) {
    ASSERT_EQ(expected.error, got.error) << label << " " << Quoted(text);
    ASSERT_EQ(expected.valueCount, got.valueCount) << label << " " << Quoted(text);
    if (!expected.error) {
      ASSERT_EQ(expected.result.Separators, got.result.Separators) << label << " " << Quoted(text);
      ASSERT_EQ(expected.result.Count, got.result.Count) << label << " " << Quoted(text);
    }
    const auto mismatch = std::mismatch(expected.entries.begin(), expected.entries.end(), got.entries.begin());
    ASSERT_TRUE(mismatch.first == expected.entries.end())
        << label << ": watched entry " << (mismatch.first - expected.entries.begin()) << " is " << *mismatch.second
        << ", expected " << *mismatch.first << " " << Quoted(text);
  }

  static ValueStore* store_;
  static int errors_;
  static int completed_;
};

ValueStore* FastScan::store_ = nullptr;
int FastScan::errors_ = 0;
int FastScan::completed_ = 0;

// Text made of pieces that matter to the scan, in random order and amounts.
class TextMaker {
public:
  explicit TextMaker(std::uint32_t seed) : random_(seed) {}

  // `nonAsciiPerMille` of the pieces are single units from 0x80 on; `harmless` keeps to those
  // whose low byte is no digit, which can never make a conversion error.
  std::u16string Make(std::size_t length, int nonAsciiPerMille, bool harmless = false) {
    std::u16string text;
    while (text.size() < length) Append(text, nonAsciiPerMille, harmless);
    text.resize(length);
    return text;
  }

private:
  unsigned Pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random_); }

  char16_t HexDigit() { return static_cast<char16_t>("0123456789abcdefABCDEF"[Pick(22)]); }

  void Append(std::u16string& text, int nonAsciiPerMille, bool harmless) {
    if (static_cast<int>(Pick(1000)) < nonAsciiPerMille) {
      // Windows-1252 characters whose low byte is "0", "9", "a", "x", "}" or of no class, and
      // units from 0x100 on with any low byte.
      static const char16_t kCodePage[] = {0x2030, 0x2039, 0x0161, 0x0178, 0x017D, 0x0160, 0x00E9, 0x20AC, 0x0080};
      char16_t unit;
      do {
        unit = Pick(2) == 0 ? kCodePage[Pick(std::size(kCodePage))]
                            : static_cast<char16_t>((1 + Pick(255)) << 8 | Pick(256));
      } while (harmless && std::isxdigit(unit & 0xFF));
      if (!harmless && Pick(2) == 0) text += u"0x";  // often inside a literal
      text.push_back(unit);
      return;
    }
    switch (Pick(14)) {
      case 0: case 1: text += Pick(2) ? u"0x" : u"0X"; break;
      case 2: case 3: for (unsigned n = 1 + Pick(8); n > 0; --n) text.push_back(HexDigit()); break;
      case 4: for (unsigned n = 9 + Pick(12); n > 0; --n) text.push_back(HexDigit()); break;  // worth 0
      case 5: case 6: text += Pick(3) ? u", " : u","; break;
      case 7: text.push_back(Pick(2) ? u'}' : u'{'); break;
      case 8: text.push_back(Pick(2) ? u'x' : u'X'); break;
      case 9: text.push_back(u'0'); break;
      case 10: text += u"\r\n  "; break;
      case 11: text.append(Pick(70), u' '); break;  // pushes a token across a block
      case 12: text.push_back(static_cast<char16_t>(u'g' + Pick(17))); break;
      default: text += u"0x" + std::u16string(1, HexDigit()) + HexDigit() + u", "; break;
    }
  }

  std::mt19937 random_;
};

TEST_F(FastScan, ShortRandomTextsOfEveryLength) {
  TextMaker maker(20240611);
  for (std::size_t length = 0; length <= 200; ++length) {
    for (int round = 0; round < 40; ++round) {
      const int perMille[] = {0, 40, 300, 150};
      const std::u16string text = maker.Make(length, perMille[round % 4], round % 4 == 3);
      ExpectSameAsUnits(text, "length " + std::to_string(length) + " round " + std::to_string(round));
      if (HasFatalFailure()) return;
    }
  }
  // The comparisons prove little if nearly every text ended the same way.
  EXPECT_GT(errors_, 500);
  EXPECT_GT(completed_, 2000);
}

TEST_F(FastScan, LongRandomTexts) {
  TextMaker maker(7);
  for (int round = 0; round < 12; ++round) {
    const std::u16string text = maker.Make(100000 + 37 * round, round % 4 == 3 ? 2 : 20, round % 4 != 3);
    ExpectSameAsUnits(text, "round " + std::to_string(round));
    if (HasFatalFailure()) return;
  }
  EXPECT_GE(completed_, 9);  // most run to their end
}

// A literal placed at every offset across the first block boundaries and across the end of a
// chunk of blocks, after fillers that do or do not open it.
TEST_F(FastScan, LiteralAtEveryOffset) {
  const std::u16string literals[] = {
      u"0x12345678,", u"0x1,", u"0x,", u"0xABCDEF012,", u"0x1 2 3}", u"0x9\u2030,", u"0x\u2039,",
      u"0x12\u017D0x34,", u"0\u01781f,", u"0x1234567\u0161,", u"0x12345678\u2030,", u"0xF" + std::u16string(70, u' ') + u"e,",
      u"0x" + std::u16string(130, u' ') + u"7,"};
  const std::u16string fillers[] = {u" ", u"0", u"0x", u"a"};
  for (const std::u16string& literal : literals) {
    for (const std::u16string& filler : fillers) {
      for (std::size_t before : {std::size_t{0}, std::size_t{1980}}) {
        for (std::size_t offset = before; offset < before + 140; ++offset) {
          std::u16string text;
          while (text.size() < offset) text += filler;
          text.resize(offset);
          text += literal + u" 0x5," + literal;
          ExpectSameAsUnits(text, "offset " + std::to_string(offset));
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

// Past MaxValues nothing is stored, the count goes on, and a bad literal still raises. The lead
// moves the last entry to every kind of place in a block.
TEST_F(FastScan, SeparatorsBeyondTheStore) {
  TextMaker maker(99);
  const std::u16string ends[] = {maker.Make(300, 0), u"0x1,0x2,0x3,0x4,0x5,0x6,0x7,0x8,0x\u2030,"};
  for (std::size_t lead : {0, 1, 32, 63}) {
    for (const std::u16string& end : ends) {
      std::u16string text(lead, u' ');
      text.append(MaxValues + 40, u',');
      text += end;
      ExpectSameAsUnits(text, "lead " + std::to_string(lead), MaxValues - 100);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(FastScanClassifiers, PortableAndFastestAreAvailable) {
  EXPECT_TRUE(hexscan::Available(Classifier::Portable));
  EXPECT_TRUE(hexscan::Available(hexscan::Fastest()));
}

}  // namespace
