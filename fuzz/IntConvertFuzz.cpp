// SPDX-License-Identifier: GPL-3.0-or-later
// The width/height conversion and the literal conversion against reference readings built on
// std::from_chars, which shares no code with them.
//
// Input: any bytes, taken as an edit's text and as a literal's token.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "Errors.h"
#include "FuzzCheck.h"
#include "HexScanner.h"
#include "IntConvert.h"

using namespace quorvel;
using quorvel::fuzz::Require;

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

template <class Int>
std::optional<Int> ParseWhole(std::string_view digits, int base) {
  Int value{};
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

/// Blanks, then "$", "x", "X", "0x" or "0X" and hex digits fitting 32 bits, or an optional
/// sign and decimal digits fitting int32. from_chars takes no "+" and no prefix, so both are
/// cut off here; the digit checks keep from_chars from reading its own extras.
std::optional<std::int32_t> ReferenceStrToInt(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  std::size_t prefix = 0;
  if (!text.empty() && (text[0] == '$' || text[0] == 'x' || text[0] == 'X')) prefix = 1;
  else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) prefix = 2;
  if (prefix > 0) {
    const std::string_view digits = text.substr(prefix);
    for (char c : digits)
      if (!IsHexDigit(c)) return std::nullopt;
    if (digits.empty()) return std::nullopt;
    const auto value = ParseWhole<std::uint32_t>(digits, 16);
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(*value);
  }
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (!IsDecimalDigit(c)) return std::nullopt;
  if (negative) return ParseWhole<std::int32_t>("-" + std::string(digits), 10);
  return ParseWhole<std::int32_t>(digits, 10);
}

/// The literal's value: 0 for an empty or over-long token, else the hex digits as an unsigned
/// 32-bit pattern; nothing where a byte is no hex digit (the conversion error).
std::optional<std::int32_t> ReferenceHexToken(std::string_view token) {
  if (token.empty() || token.size() > 8) return 0;
  for (char c : token)
    if (!IsHexDigit(c)) return std::nullopt;
  return static_cast<std::int32_t>(*ParseWhole<std::uint32_t>(token, 16));
}

/// The run-time's messages are C strings: a NUL in the text ends the message there.
std::string Message(const std::string& text) { return text.substr(0, text.find('\0')); }

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

void CheckStrToInt(std::string_view text) {
  const std::optional<std::int32_t> got = TryStrToInt(text);
  Require(got == ReferenceStrToInt(text), "TryStrToInt agrees with the reference reading");
  try {
    const std::int32_t value = StrToInt(text);
    Require(got && value == *got, "StrToInt returns what TryStrToInt finds");
  } catch (const EConvertError& e) {
    Require(!got, "StrToInt raises only for a text TryStrToInt refuses");
    Require(e.Message() == Message("'" + std::string(text) + "' is not a valid integer value"), "the conversion error's text");
  }
}

void CheckHexToken(std::string_view token) {
  const std::optional<std::int32_t> expected = ReferenceHexToken(token);
  try {
    const std::int32_t value = HexTokenToValue(token);
    Require(expected && value == *expected, "HexTokenToValue agrees with the reference reading");
  } catch (const EConvertError& e) {
    Require(!expected, "HexTokenToValue raises only for a bad byte in a 1 to 8 byte token");
    Require(e.Message() == Message("'$" + LowerAscii(token) + "' is not a valid integer value"), "the literal error's text");
  }
}

/// Every int32 written the ways a user may type it reads back as itself.
void CheckRoundTrips(std::int32_t value) {
  const auto pattern = static_cast<std::uint32_t>(value);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", pattern);
  for (const std::string& text : {std::to_string(value), "  " + std::to_string(value), "$" + std::string(hex),
                                  "0x" + LowerAscii(hex), "X0000" + std::string(hex)})
    Require(TryStrToInt(text) == value, "a written int32 reads back");
  if (value >= 0) Require(TryStrToInt("+" + std::to_string(value)) == value, "a plus sign is read");
  const std::string eight = (std::string(8, '0') + hex).substr(std::strlen(hex));
  Require(HexTokenToValue(eight) == value, "eight hex digits give their bit pattern");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckStrToInt(text);
  CheckHexToken(text);
  if (size >= 4) {
    std::int32_t value;
    std::memcpy(&value, data, sizeof value);
    CheckRoundTrips(value);
  }
  return 0;
}
