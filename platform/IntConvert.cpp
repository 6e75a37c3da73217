// SPDX-License-Identifier: GPL-3.0-or-later
#include "IntConvert.h"

#include "Errors.h"

namespace quorvel {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::int32_t> TryStrToInt(std::string_view text) {
  // Only the space character is skipped, not tabs. Trailing blanks count as text after the number
  // and fail.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string_view rest = text.substr(i);
  if (rest.empty()) return std::nullopt;

  std::size_t digitsAt = 0;
  bool hex = false;
  // A single "$", "x" or "X" prefix is checked first. The two-character "0x" or "0X" form needs at
  // least two characters, and "0x" alone then fails because no digits follow.
  if (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X') {
    hex = true;
    digitsAt = 1;
  } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    hex = true;
    digitsAt = 2;
  }

  if (hex) {
    std::string_view digits = rest.substr(digitsAt);
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
      int d = HexDigitValue(c);
      if (d < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(d);
      // Checked after every digit, so long inputs fail before the 64-bit value could wrap. Leading
      // zeros are allowed, and "$FFFFFFFF" gives -1 as a bit pattern.
      if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }

  bool negative = false;
  if (rest[0] == '+' || rest[0] == '-') {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty()) return std::nullopt;
  std::uint64_t value = 0;
  // A negative value may reach 2147483648, so "-2147483648" is accepted while "2147483648" is
  // refused.
  const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value));
}

std::string InvalidIntegerMessage(std::string_view text) {
  return "'" + std::string(text) + "' is not a valid integer value";
}

std::int32_t StrToInt(std::string_view text) {
  if (auto value = TryStrToInt(text)) return *value;
  throw EConvertError(InvalidIntegerMessage(text));
}

}  // namespace quorvel
