// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

/// Converts a width or height text to a 32-bit signed integer. Leading blanks are skipped and
/// nothing may follow the number. Decimal takes an optional sign and must fit in
/// [-2147483648, 2147483647]; hexadecimal follows one of "$", "x", "X", "0x", "0X" without a
/// sign and is read as a 32-bit two's-complement pattern. Returns nothing for any other text.
std::optional<std::int32_t> TryStrToInt(std::string_view text);

/// As TryStrToInt, but raises EConvertError "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

/// The value of an ASCII hexadecimal digit of either case, or -1 for any other byte.
int HexDigitValue(char c);

/// The conversion error's message for a text.
std::string InvalidIntegerMessage(std::string_view text);

}  // namespace quorvel
