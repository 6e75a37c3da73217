// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnsiCodePage.h"

#include <array>

namespace quorvel {

namespace {

// Bytes 0x80..0x9F; the rest of the code page is Latin-1.
constexpr char16_t kHighTable[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

// Built at compile time from the same mapping as UnitFromAnsi. Units that no byte produces, such
// as U+0080 or U+00FF's neighbours above 0xFF, stay 0.
struct ReverseTable {
  std::array<unsigned char, 0x10000> bytes{};  // 0 means "no character" except for U+0000
  constexpr ReverseTable() {
    for (unsigned b = 0; b < 256; ++b) {
      char16_t u = (b >= 0x80 && b < 0xA0) ? kHighTable[b - 0x80] : static_cast<char16_t>(b);
      bytes[u] = static_cast<unsigned char>(b);
    }
  }
};

const ReverseTable& Reverse() {
  // Built once on first use and shared by every call.
  static const ReverseTable table;
  return table;
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

// U+0000 is handled first because a 0 in the table otherwise means "no character".
char AnsiFromUnit(char16_t unit) {
  if (unit == 0) return '\0';
  unsigned char b = Reverse().bytes[unit];
  return b == 0 ? '?' : static_cast<char>(b);
}

char16_t UnitFromAnsi(unsigned char byte) {
  return (byte >= 0x80 && byte < 0xA0) ? kHighTable[byte - 0x80] : static_cast<char16_t>(byte);
}

std::string Utf16ToAnsi(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    // A well-formed pair takes both units and yields one '?'. A lone surrogate goes through
    // AnsiFromUnit, finds 0 and also becomes '?'.
    if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      out.push_back('?');
      ++i;
      continue;
    }
    out.push_back(AnsiFromUnit(u));
  }
  return out;
}

std::u16string AnsiToUtf16(std::string_view text) {
  std::u16string out;
  out.resize(text.size());
  // Sized up front, since each byte gives exactly one unit.
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = UnitFromAnsi(static_cast<unsigned char>(text[i]));
  return out;
}

}  // namespace quorvel
