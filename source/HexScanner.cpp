#include "HexScanner.h"

#include <array>

#include "AnsiCodePage.h"
#include "Errors.h"
#include "IntConvert.h"

namespace quorvel {

namespace {

enum UnitClass : std::uint8_t { kOther, kDigit, kPrefixMark, kSeparator };

constexpr std::array<std::uint8_t, 256> MakeClassTable() {
  std::array<std::uint8_t, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = kDigit;
  for (int c = 'A'; c <= 'F'; ++c) t[c] = kDigit;
  for (int c = 'a'; c <= 'f'; ++c) t[c] = kDigit;
  t['x'] = t['X'] = kPrefixMark;
  t[','] = t['}'] = kSeparator;
  return t;
}

constexpr std::array<std::uint8_t, 256> MakeDigitTable() {
  std::array<std::uint8_t, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) t[c] = static_cast<std::uint8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) t[c] = static_cast<std::uint8_t>(c - 'a' + 10);
  return t;
}

constexpr auto kClass = MakeClassTable();
constexpr auto kDigitValue = MakeDigitTable();

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

[[noreturn]] void ThrowBadToken(std::string_view token) {
  std::string lowered = "$";
  for (char c : token) lowered.push_back(AsciiLower(c));
  throw EConvertError(InvalidIntegerMessage(lowered));
}

}  // namespace

std::u16string PrepareSourceText(std::u16string_view editorText) {
  std::u16string out;
  out.reserve(editorText.size() + editorText.size() / 16);
  const std::size_t n = editorText.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t u = editorText[i];
    if (u < 0x80 && u != u'\r' && u != u'\n') {
      out.push_back(u);
    } else if (u == u'\r') {
      out.append(u"\r\n");
      if (i + 1 < n && editorText[i + 1] == u'\n') ++i;
    } else if (u == u'\n') {
      out.append(u"\r\n");
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && editorText[i + 1] >= 0xDC00 && editorText[i + 1] <= 0xDFFF) {
      out.push_back(u'?');
      ++i;
    } else {
      out.push_back(UnitFromAnsi(static_cast<unsigned char>(AnsiFromUnit(u))));
    }
  }
  return out;
}

std::int32_t HexTokenToValue(std::string_view token) {
  if (token.empty() || token.size() > 8) return 0;
  std::uint32_t value = 0;
  for (char c : token) {
    const auto b = static_cast<unsigned char>(c);
    if (kClass[b] != kDigit) ThrowBadToken(token);
    value = value * 16 + kDigitValue[b];
  }
  return static_cast<std::int32_t>(value);
}

ScanResult ScanHexLiterals(std::u16string_view text, ValueStore& store) {
  // The token is kept as its value so far plus its first 8 ANSI bytes; a token of 9 or more
  // bytes is worth 0 whatever it holds, so its bytes no longer matter.
  std::int64_t separators = 0;
  std::int32_t* const buffer = store.ValueBuffer;
  bool open = false;
  unsigned tokenLength = 0;  // saturates at 9
  std::uint32_t value = 0;
  bool nonAscii = false;
  char tokenBytes[8];
  unsigned previousLow = 0;  // the first unit has no predecessor, and 0 is not '0'

  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  for (; p != end; ++p) {
    const char16_t unit = *p;
    const unsigned low = unit & 0xFFu;
    switch (kClass[low]) {
      case kOther:
        break;
      case kDigit:
        if (open && tokenLength < 9) {
          if (tokenLength < 8) {
            const char byte = unit < 0x80 ? static_cast<char>(unit) : AnsiFromUnit(unit);
            tokenBytes[tokenLength] = byte;
            value = value * 16 + kDigitValue[static_cast<unsigned char>(byte)];
            nonAscii |= unit >= 0x80;
          }
          ++tokenLength;
        }
        break;
      case kPrefixMark:
        if (previousLow == '0') open = true;
        break;
      case kSeparator: {
        std::int32_t stored = 0;
        if (tokenLength >= 1 && tokenLength <= 8) {
          if (nonAscii) HexTokenToValue(std::string_view(tokenBytes, tokenLength));  // raises
          stored = static_cast<std::int32_t>(value);
        }
        if (separators < MaxValues) buffer[separators] = stored;
        ++separators;
        open = false;
        tokenLength = 0;
        value = 0;
        nonAscii = false;
        break;
      }
    }
    previousLow = low;
  }

  ScanResult result;
  result.Separators = separators;
  result.Count = separators < MaxValues ? static_cast<std::int32_t>(separators) : MaxValues;
  return result;
}

}  // namespace quorvel
