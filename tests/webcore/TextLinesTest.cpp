// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace quorvel::web {
namespace {

struct PositionCase {
  const char* Name;
  std::uint32_t Offset;
  std::uint32_t Line;
  std::uint32_t Column;
};

void PrintTo(const PositionCase& c, std::ostream* out) { *out << c.Name; }

// "ab\n" "c" "é" (2 bytes) "€" (3 bytes) "d\n" "\n" "x"
const std::string kText =
    "ab\nc\xC3\xA9\xE2\x82\xAC"
    "d\n\nx";

class TextLinesPositions : public ::testing::TestWithParam<PositionCase> {};

TEST_P(TextLinesPositions, LineAndCharacterColumn) {
  TextLines lines;
  lines.Index(kText);
  EXPECT_EQ(lines.LineOf(GetParam().Offset), GetParam().Line);
  EXPECT_EQ(lines.ColumnOf(GetParam().Offset), GetParam().Column);
  // And back: where the caret at that line and column is in the text's bytes.
  const std::uint32_t inText = std::min<std::uint32_t>(GetParam().Offset, static_cast<std::uint32_t>(kText.size()));
  EXPECT_EQ(lines.OffsetOf(GetParam().Line, GetParam().Column), inText);
}

TEST(TextLinesOffsetOf, PositionsPastALineOrTheTextStopAtTheirEnd) {
  TextLines lines;
  lines.Index(kText);
  EXPECT_EQ(lines.OffsetOf(1, 30), 2u);  // the first line's break, not the next line
  EXPECT_EQ(lines.OffsetOf(3, 5), 11u);  // an empty line
  EXPECT_EQ(lines.OffsetOf(9, 1), kText.size());
  EXPECT_EQ(lines.OffsetOf(0, 1), kText.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextLinesPositions,
    ::testing::Values(PositionCase{"textStart", 0, 1, 1}, PositionCase{"firstLineBreak", 2, 1, 3},
                      PositionCase{"secondLineStart", 3, 2, 1}, PositionCase{"afterTwoByteCharacter", 6, 2, 3},
                      PositionCase{"afterThreeByteCharacter", 9, 2, 4}, PositionCase{"emptyLine", 11, 3, 1},
                      PositionCase{"lastCharacter", 12, 4, 1}, PositionCase{"pastTheEnd", 40, 4, 2}),
    [](const ::testing::TestParamInfo<PositionCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace quorvel::web
