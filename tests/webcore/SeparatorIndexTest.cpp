// SPDX-License-Identifier: GPL-3.0-or-later
#include "SeparatorIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::web {
namespace {

// A Compile text the way the scan sees it: literals, separators of both kinds, CR LF breaks,
// blanks, commas inside comments, and U+017D, whose low byte is '}' and so a separator too.
std::u16string MakeText(int literals) {
  // The opening comment's commas count as separators here, for both the index and LiteralStarts.
  std::u16string text = u"/* a, b */ const unsigned char t[] = {\r\n";
  // A fixed seed for this linear congruential step makes the text the same on every run.
  std::uint32_t state = 12345;
  for (int i = 0; i < literals; ++i) {
    state = state * 1103515245u + 12345u;
    // The pick comes from the higher bits and runs from 0 to 15: 3 adds U+017D, 7 ends the literal
    // with '}', below 4 a CR LF follows, 4 to 7 two spaces, 9 a tab and a comment.
    const unsigned pick = (state >> 16) % 16;
    text += u"0x";
    text += static_cast<char16_t>(u'A' + pick % 6);
    text += static_cast<char16_t>(u'0' + pick % 10);
    // Put before the ',', U+017D is a separator of its own, so the ',' after it ends an empty
    // literal.
    if (pick == 3) text += u"\u017D";
    text += pick == 7 ? u'}' : u',';
    if (pick < 4) text += u"\r\n";
    else if (pick < 8) text += u"  ";
    else if (pick == 9) text += u"\t/* x, y */ ";
  }
  return text;
}

struct Expected {
  std::int32_t Line;
  std::int32_t Column;
};

// The plain reading: every literal start found by one walk over the whole text.
std::vector<Expected> LiteralStarts(const std::u16string& text) {
  // The arrays have one extra slot, so a position just past the end also has a line and column.
  std::vector<std::int32_t> lineOf(text.size() + 1), columnOf(text.size() + 1);
  std::int32_t line = 1, column = 1;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    lineOf[i] = line;
    columnOf[i] = column;
    // Columns count UTF-16 units, and '\r' takes a column; only '\n' starts a new line.
    if (i < text.size() && text[i] == u'\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  // Only the low byte is tested, so U+017D matches as '}' does.
  const auto isSeparator = [](char16_t u) { return (u & 0xFF) == ',' || (u & 0xFF) == '}'; };
  const auto isBlank = [](char16_t u) { return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n'; };
  std::vector<Expected> starts;
  std::size_t literalBegin = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!isSeparator(text[i])) continue;
    // Leading blanks are skipped; if the literal is all blanks, at reaches i and the start is the
    // separator itself.
    std::size_t at = literalBegin;
    while (at < i && isBlank(text[at])) ++at;
    starts.push_back({lineOf[at], columnOf[at]});
    literalBegin = i + 1;
  }
  return starts;
}

TEST(SeparatorIndex, EveryLiteralAcrossManyCheckpointsInAnyOrder) {
  const std::u16string text = MakeText(5000);
  const std::vector<Expected> expected = LiteralStarts(text);
  // Guarantees more than four checkpoints, so the queries cross several of them.
  ASSERT_GT(expected.size(), 4 * static_cast<std::size_t>(SeparatorIndex::Step));
  SeparatorIndex index;
  // Backwards first, so the queries jump between checkpoints rather than walk forward.
  for (std::size_t k = expected.size(); k-- > 0;) {
    const auto at = index.LiteralStart(text, static_cast<std::int64_t>(k));
    ASSERT_TRUE(at) << "separator " << k;
    EXPECT_EQ(at->Line, expected[k].Line) << "separator " << k;
    EXPECT_EQ(at->Column, expected[k].Column) << "separator " << k;
  }
  // After the backward pass, these queries check both sides of the first checkpoint again.
  for (const std::int64_t k : {std::int64_t{0}, SeparatorIndex::Step - 1, SeparatorIndex::Step, SeparatorIndex::Step + 1}) {
    const auto at = index.LiteralStart(text, k);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->Line, expected[static_cast<std::size_t>(k)].Line) << k;
    EXPECT_EQ(at->Column, expected[static_cast<std::size_t>(k)].Column) << k;
  }
}

TEST(SeparatorIndex, NoLiteralBeyondTheSeparatorsOrBelowZero) {
  // There are two separators, ',' and '}', so only indices 0 and 1 have literals.
  const std::u16string text = u"0x1, 0x2}";
  SeparatorIndex index;
  EXPECT_FALSE(index.LiteralStart(text, -1));
  EXPECT_FALSE(index.LiteralStart(text, 2));
  ASSERT_TRUE(index.LiteralStart(text, 1));
  // "0x1," takes columns 1 to 4 and the space column 5, so the second literal starts at column 6.
  EXPECT_EQ(index.LiteralStart(text, 1)->Column, 6);
}

TEST(SeparatorIndex, AnEmptyLiteralIsItsSeparator) {
  // Literal 1 is two spaces, so its start falls on the separator at column 7.
  const std::u16string text = u"0x1,  ,0x3,";
  SeparatorIndex index;
  const auto at = index.LiteralStart(text, 1);
  ASSERT_TRUE(at);
  EXPECT_EQ(at->Column, 7);  // the second ',' itself
}

TEST(SeparatorIndex, ClearForgetsTheOldText) {
  SeparatorIndex index;
  EXPECT_TRUE(index.LiteralStart(u"0x1,0x2,0x3,", 2));
  index.Clear();
  // The same index holds three separators on the old text but fails here, so Clear has dropped the
  // old text's checkpoints.
  EXPECT_FALSE(index.LiteralStart(u"0x1,", 2));
  EXPECT_EQ(index.LiteralStart(u"0x1,", 0)->Column, 1);
}

}  // namespace
}  // namespace quorvel::web
