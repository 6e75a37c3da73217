// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// Windows-1252 stands for the system's ANSI code page: one byte per character.

/// The ANSI byte of one UTF-16 unit, or '?' where the code page has no character for it
/// (no best-fit mapping; a lone surrogate has none either).
char AnsiFromUnit(char16_t unit);

/// The UTF-16 unit of one ANSI byte. Every byte maps; the five bytes the code page leaves
/// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to U+0081 etc.
char16_t UnitFromAnsi(unsigned char byte);

/// UTF-16 → ANSI: one byte per character; a surrogate pair is one character and becomes one '?'.
std::string Utf16ToAnsi(std::u16string_view text);

/// ANSI → UTF-16, one unit per byte.
std::u16string AnsiToUtf16(std::string_view text);

}  // namespace quorvel
