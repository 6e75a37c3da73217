// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "Errors.h"
#include "IntConvert.h"

using namespace quorvel;

namespace {

// One row holds the text and the value TryStrToInt must return, or nullopt where StrToInt must
// throw instead.
struct ConvertCase {
  const char* text;
  std::optional<std::int32_t> expected;
};

class IntConvertTest : public ::testing::TestWithParam<ConvertCase> {};

// Both forms are checked against one row. The optional form must agree with the row. The throwing
// form must return the same value or raise EConvertError with the text quoted in single quotes.
TEST_P(IntConvertTest, ConvertsOrRaises) {
  const ConvertCase& c = GetParam();
  EXPECT_EQ(TryStrToInt(c.text), c.expected) << "text: '" << c.text << "'";
  if (c.expected) {
    EXPECT_EQ(StrToInt(c.text), *c.expected);
  } else {
    try {
      StrToInt(c.text);
      // This is reached only if StrToInt returned where it had to throw.
      FAIL() << "no error for '" << c.text << "'";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + c.text + "' is not a valid integer value");
    }
  }
}

// The table fixes the grammar. A sign is allowed only on decimals. Hex takes '$', '0x', '0X', 'x'
// or 'X' and up to 32 bits, so "$FFFFFFFF" wraps to -1 while extra leading zeros are allowed.
// Leading blanks are skipped, but tabs and trailing blanks are not. Decimals outside the int32
// range are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, IntConvertTest,
    ::testing::Values(ConvertCase{"256", 256}, ConvertCase{"0", 0}, ConvertCase{"+12", 12}, ConvertCase{"-12", -12},
                      ConvertCase{"2147483647", INT32_MAX}, ConvertCase{"2147483648", std::nullopt},
                      ConvertCase{"-2147483648", INT32_MIN}, ConvertCase{"-2147483649", std::nullopt},
                      ConvertCase{"99999999999999999999", std::nullopt}, ConvertCase{"$40", 64},
                      ConvertCase{"0x40", 64}, ConvertCase{"0X40", 64}, ConvertCase{"x40", 64},
                      ConvertCase{"X40", 64}, ConvertCase{"$ff", 255}, ConvertCase{"$FFFFFFFF", -1},
                      ConvertCase{"0x80000000", INT32_MIN}, ConvertCase{"$100000000", std::nullopt},
                      ConvertCase{"$0000000000000040", 64}, ConvertCase{"-0x40", std::nullopt},
                      ConvertCase{"+$40", std::nullopt}, ConvertCase{"$", std::nullopt},
                      ConvertCase{"0x", std::nullopt}, ConvertCase{"$4g", std::nullopt},
                      ConvertCase{" 64", 64}, ConvertCase{"   64", 64}, ConvertCase{"64 ", std::nullopt},
                      ConvertCase{"6 4", std::nullopt}, ConvertCase{"", std::nullopt},
                      ConvertCase{"   ", std::nullopt}, ConvertCase{"-", std::nullopt},
                      ConvertCase{"+", std::nullopt}, ConvertCase{"\t64", std::nullopt},
                      ConvertCase{"abc", std::nullopt}, ConvertCase{"1e3", std::nullopt},
                      ConvertCase{"00064", 64}));

}  // namespace
