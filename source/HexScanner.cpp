// SPDX-License-Identifier: GPL-3.0-or-later
#include "HexScanner.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "AnsiCodePage.h"
#include "Errors.h"
#include "HexScanKernels.h"
#include "IntConvert.h"

namespace quorvel {

namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

[[noreturn]] void ThrowBadToken(std::string_view token) {
  std::string lowered = "$";
  for (char c : token) lowered.push_back(AsciiLower(c));
  throw EConvertError(InvalidIntegerMessage(lowered));
}

}  // namespace

namespace {

/// Whether the eight units at p are all ASCII other than CR and LF: copied as they are.
inline bool PlainBlock(const char16_t* p) {
#if defined(__SSE2__)
  const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i nonAscii = _mm_cmpgt_epi16(_mm_xor_si128(units, _mm_set1_epi16(static_cast<short>(0x8000))),
                                           _mm_set1_epi16(static_cast<short>(0x8000 + 0x7F)));
  const __m128i lineBreak = _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('\r')),
                                         _mm_cmpeq_epi16(units, _mm_set1_epi16('\n')));
  return _mm_movemask_epi8(_mm_or_si128(nonAscii, lineBreak)) == 0;
#else
  for (int i = 0; i < 8; ++i)
    if (p[i] >= 0x80 || p[i] == u'\r' || p[i] == u'\n') return false;
  return true;
#endif
}

bool IsSurrogatePairAt(const char16_t* in, std::size_t i, std::size_t n) {
  return in[i] >= 0xD800 && in[i] <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF;
}

}  // namespace

namespace {

struct PreparedSize {
  std::size_t units = 0;   // length of the prepared text
  bool shrinks = false;    // a surrogate pair becomes one unit
};

PreparedSize MeasurePrepared(const char16_t* in, std::size_t n) {
  PreparedSize result{n, false};
  for (std::size_t i = 0; i < n;) {
    if (i + 8 <= n && PlainBlock(in + i)) {
      i += 8;
      continue;
    }
    const char16_t u = in[i];
    if (u == u'\r') result.units += (i + 1 == n || in[i + 1] != u'\n');
    else if (u == u'\n') result.units += (i == 0 || in[i - 1] != u'\r');
    else if (IsSurrogatePairAt(in, i, n)) --result.units, result.shrinks = true, ++i;
    ++i;
  }
  return result;
}

char16_t ThroughCodePage(char16_t u) { return UnitFromAnsi(static_cast<unsigned char>(AnsiFromUnit(u))); }

}  // namespace

std::u16string PrepareSourceText(std::u16string_view editorText) {
  // Two passes: the first sizes the result exactly (a lone CR or LF grows by one unit, a
  // surrogate pair shrinks by one), the second writes it. Blocks of plain ASCII, by far the
  // most of a source, are skipped or copied eight units at a time.
  const char16_t* const in = editorText.data();
  const std::size_t n = editorText.size();
  std::u16string result(MeasurePrepared(in, n).units, u'\0');
  char16_t* out = result.data();
  for (std::size_t i = 0; i < n;) {
    if (i + 8 <= n && PlainBlock(in + i)) {
      std::copy_n(in + i, 8, out);
      out += 8;
      i += 8;
      continue;
    }
    const char16_t u = in[i];
    if (u < 0x80 && u != u'\r' && u != u'\n') {
      *out++ = u;
    } else if (u == u'\r' || u == u'\n') {
      *out++ = u'\r';
      *out++ = u'\n';
      if (u == u'\r' && i + 1 < n && in[i + 1] == u'\n') ++i;
    } else if (IsSurrogatePairAt(in, i, n)) {
      *out++ = u'?';
      ++i;
    } else {
      *out++ = ThroughCodePage(u);
    }
    ++i;
  }
  return result;
}

std::u16string PrepareSourceTextInPlace(std::u16string&& editorText) {
  const std::size_t n = editorText.size();
  const PreparedSize prepared = MeasurePrepared(editorText.data(), n);
  if (prepared.shrinks || prepared.units > editorText.capacity()) return PrepareSourceText(std::u16string_view(editorText));

  // In place, from the back: the write position never falls behind the read position, since
  // what is left to write exceeds what is left to read by the line breaks still to grow.
  std::u16string text = std::move(editorText);
  text.resize(prepared.units);
  char16_t* const p = text.data();
  std::size_t i = n;
  std::size_t o = prepared.units;
  while (i > 0) {
    if (i >= 8 && PlainBlock(p + i - 8)) {
      char16_t block[8];
      std::copy_n(p + i - 8, 8, block);
      i -= 8;
      o -= 8;
      std::copy_n(block, 8, p + o);
      continue;
    }
    const char16_t u = p[--i];
    if (u == u'\n' || u == u'\r') {
      if (u == u'\n' && i > 0 && p[i - 1] == u'\r') --i;  // a CR LF pair stays one line break
      p[--o] = u'\n';
      p[--o] = u'\r';
    } else {
      p[--o] = u < 0x80 ? u : ThroughCodePage(u);
    }
  }
  return text;
}

std::int32_t HexTokenToValue(std::string_view token) {
  if (token.empty() || token.size() > 8) return 0;
  std::uint32_t value = 0;
  for (char c : token) {
    const auto b = static_cast<unsigned char>(c);
    const int digit = HexDigitValue(static_cast<char>(b));
    if (digit < 0) ThrowBadToken(token);
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return static_cast<std::int32_t>(value);
}

ScanResult ScanHexLiterals(std::u16string_view text, ValueStore& store) {
  return hexscan::ScanByBlocks(text, store, hexscan::Fastest());
}

}  // namespace quorvel
