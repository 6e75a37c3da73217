#include "HexScanner.h"

#include <array>

#include "AnsiCodePage.h"
#include "Errors.h"
#include "HexScanKernels.h"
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
  return hexscan::ScanByBlocks(text, store, hexscan::Fastest());
}

}  // namespace quorvel
