// SPDX-License-Identifier: GPL-3.0-or-later
#include "HexScanKernels.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "AnsiCodePage.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUORVEL_HEXSCAN_X86 1
#include <immintrin.h>
#endif
// The SSE2 classifier: on every x86-64, and in WebAssembly built with -msimd128 -msse2, where
// emscripten turns each SSE2 intrinsic it uses into wasm SIMD.
#if defined(QUORVEL_HEXSCAN_X86) || (defined(__EMSCRIPTEN__) && defined(__SSE2__))
#define QUORVEL_HEXSCAN_SSE2 1
#include <emmintrin.h>
#endif

namespace quorvel::hexscan {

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

constexpr auto kClass = MakeClassTable();

// Right for hexadecimal digit bytes only: "0"-"9" keep their low nibble, and the letters of
// either case have bit 6 set and a low nibble of 1 to 6.
constexpr std::uint8_t NibbleOf(unsigned byte) { return static_cast<std::uint8_t>((byte & 0x0F) + ((byte >> 6) & 1) * 9); }

constexpr std::size_t kBlock = 64;

// The class masks of one block as a classifier gathers them, a step of 16 or 32 units at a time.
struct ClassMasks {
  std::uint64_t separator = 0, mark = 0, zero = 0, digit = 0;
};

// One block of 64 units as bit masks, bit i standing for unit i, plus the units' digit values.
struct BlockMasks {
  std::uint64_t separator;
  std::uint64_t mark;      // "x" or "X"
  std::uint64_t zero;      // "0"
  std::uint64_t digit;
  std::uint64_t nonAscii;  // unit >= 0x80: collected as a digit it makes no hexadecimal byte
  // Two digit values a byte, the first unit's in the high nibble, so that the bytes read as
  // a big-endian number spell the digits in text order. 8 bytes of slack for whole-word loads.
  std::uint8_t packed[kBlock / 2 + 8];

  void Set(const ClassMasks& masks, std::uint64_t nonAsciiUnits) {
    separator = masks.separator;
    mark = masks.mark;
    zero = masks.zero;
    digit = masks.digit;
    nonAscii = nonAsciiUnits;
  }
};

std::uint64_t LoadBigEndian(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return __builtin_bswap64(word);
}

unsigned LowestBit(std::uint64_t mask) { return static_cast<unsigned>(__builtin_ctzll(mask)); }

unsigned NibbleAt(const BlockMasks& m, unsigned i) { return (m.packed[i >> 1] >> (i & 1 ? 0 : 4)) & 0x0Fu; }

// Per low byte: bit 0 separator, 1 mark, 2 "0", 3 digit; bits 4-7 the digit's value.
constexpr std::array<std::uint8_t, 256> MakeClassBits() {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    const std::uint8_t c = kClass[b];
    t[b] = static_cast<std::uint8_t>((c == kSeparator) | (c == kPrefixMark) << 1 | (b == '0') << 2 | (c == kDigit) << 3 |
                                     (c == kDigit ? NibbleOf(b) << 4 : 0));
  }
  return t;
}

constexpr auto kClassBits = MakeClassBits();

// Bit `flag` of 8 class bytes, byte j giving bit j: the multiplication moves bit 8j to bit
// 56 + j, and no two partial products meet.
std::uint64_t Gather8(std::uint64_t classes, unsigned flag) {
  return ((classes >> flag) & 0x0101010101010101u) * 0x0102040810204080u >> 56;
}

// Classifiers: `blocks` whole blocks from `units` into `out`.

void ClassifyPortable(const char16_t* units, std::size_t blocks, BlockMasks* out) {
  for (std::size_t k = 0; k < blocks; ++k, units += kBlock) {
    BlockMasks& m = out[k];
    std::uint64_t separator = 0, mark = 0, zero = 0, digit = 0, nonAscii = 0;
    for (unsigned group = 0; group < kBlock; group += 8) {
      std::uint64_t classes = 0;  // byte i: the class bits of unit group + i
      unsigned any = 0;
      for (unsigned i = 0; i < 8; ++i) {
        const char16_t unit = units[group + i];
        classes |= std::uint64_t{kClassBits[unit & 0xFFu]} << (8 * i);
        any |= unit;
      }
      separator |= Gather8(classes, 0) << group;
      mark |= Gather8(classes, 1) << group;
      zero |= Gather8(classes, 2) << group;
      digit |= Gather8(classes, 3) << group;
      if (any >= 0x80)
        for (unsigned i = 0; i < 8; ++i) nonAscii |= std::uint64_t{units[group + i] >= 0x80} << (group + i);
      for (unsigned i = 0; i < 8; i += 2) {
        const unsigned pair = static_cast<unsigned>(classes >> (8 * i));
        m.packed[(group + i) / 2] = static_cast<std::uint8_t>((pair & 0xF0) | (pair >> 12 & 0x0F));
      }
    }
    m.separator = separator;
    m.mark = mark;
    m.zero = zero;
    m.digit = digit;
    m.nonAscii = nonAscii;
  }
}

#ifdef QUORVEL_HEXSCAN_SSE2

std::uint64_t Mask16(__m128i bytes, unsigned shift) {
  return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(bytes))} << shift;
}

// Units >= 0x80 are rare in a source text, so a block is first checked for any at all.
std::uint64_t NonAsciiSse2(const char16_t* units) {
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  std::uint64_t ascii = 0;
  for (unsigned k = 0; k < kBlock / 16; ++k) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 16 * k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 16 * k + 8));
    const __m128i isAscii =
        _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(a, high), _mm_setzero_si128()),
                        _mm_cmpeq_epi16(_mm_and_si128(b, high), _mm_setzero_si128()));
    ascii |= Mask16(isAscii, 16 * k);
  }
  return ~ascii;
}

// The classes of 16 bytes, added to `masks` at bit `shift`: their digit values are returned
// paired, each 16-bit lane (first, second) made first << 4 | second.
[[gnu::always_inline]] inline __m128i ClassifyStepSse2(__m128i bytes, unsigned shift, ClassMasks& masks) {
  const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));  // "A"-"F" and "X" to lower case
  const __m128i isSeparator =
      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('}')));
  const __m128i decimal = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i isDecimal = _mm_cmpeq_epi8(_mm_min_epu8(decimal, _mm_set1_epi8(9)), decimal);
  const __m128i letter = _mm_sub_epi8(folded, _mm_set1_epi8('a'));
  const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
  masks.separator |= Mask16(isSeparator, shift);
  masks.mark |= Mask16(_mm_cmpeq_epi8(folded, _mm_set1_epi8('x')), shift);
  masks.zero |= Mask16(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('0')), shift);
  masks.digit |= Mask16(_mm_or_si128(isDecimal, isLetter), shift);
  const __m128i nibble =
      _mm_add_epi8(_mm_and_si128(bytes, _mm_set1_epi8(0x0F)), _mm_and_si128(isLetter, _mm_set1_epi8(9)));
  return _mm_or_si128(_mm_and_si128(_mm_slli_epi16(nibble, 4), _mm_set1_epi16(0x00F0)), _mm_srli_epi16(nibble, 8));
}

// SSE2 is part of every x86-64 processor, so this needs no run-time check.
void ClassifySse2(const char16_t* units, std::size_t blocks, BlockMasks* out) {
  const __m128i lowByte = _mm_set1_epi16(0x00FF);
  for (std::size_t n = 0; n < blocks; ++n, units += kBlock) {
    ClassMasks masks;
    __m128i any = _mm_setzero_si128();
    __m128i pairs[kBlock / 16];
    for (unsigned k = 0; k < kBlock / 16; ++k) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 16 * k));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 16 * k + 8));
      any = _mm_or_si128(any, _mm_or_si128(a, b));
      pairs[k] = ClassifyStepSse2(_mm_packus_epi16(_mm_and_si128(a, lowByte), _mm_and_si128(b, lowByte)), 16 * k, masks);
    }
    BlockMasks& m = out[n];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(m.packed), _mm_packus_epi16(pairs[0], pairs[1]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(m.packed + 16), _mm_packus_epi16(pairs[2], pairs[3]));
    const bool allAscii = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(any, _mm_set1_epi16(static_cast<short>(0xFF80))),
                                                            _mm_setzero_si128())) == 0xFFFF;
    m.Set(masks, allAscii ? 0 : NonAsciiSse2(units));
  }
}

#endif

#ifdef QUORVEL_HEXSCAN_X86

__attribute__((target("avx2"))) std::uint64_t Mask32(__m256i bytes, unsigned shift) {
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes))} << shift;
}

// ClassifyStepSse2 for 32 bytes.
__attribute__((target("avx2"), always_inline)) inline __m256i ClassifyStepAvx2(__m256i bytes, unsigned shift,
                                                                                       ClassMasks& masks) {
  const __m256i folded = _mm256_or_si256(bytes, _mm256_set1_epi8(0x20));
  const __m256i isSeparator = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(',')),
                                              _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('}')));
  const __m256i decimal = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
  const __m256i isDecimal = _mm256_cmpeq_epi8(_mm256_min_epu8(decimal, _mm256_set1_epi8(9)), decimal);
  const __m256i letter = _mm256_sub_epi8(folded, _mm256_set1_epi8('a'));
  const __m256i isLetter = _mm256_cmpeq_epi8(_mm256_min_epu8(letter, _mm256_set1_epi8(5)), letter);
  masks.separator |= Mask32(isSeparator, shift);
  masks.mark |= Mask32(_mm256_cmpeq_epi8(folded, _mm256_set1_epi8('x')), shift);
  masks.zero |= Mask32(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('0')), shift);
  masks.digit |= Mask32(_mm256_or_si256(isDecimal, isLetter), shift);
  const __m256i nibble = _mm256_add_epi8(_mm256_and_si256(bytes, _mm256_set1_epi8(0x0F)),
                                         _mm256_and_si256(isLetter, _mm256_set1_epi8(9)));
  return _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(nibble, 4), _mm256_set1_epi16(0x00F0)),
                         _mm256_srli_epi16(nibble, 8));
}

// The two steps' pairs in text order (packus works within 128-bit lanes; the permutation puts
// them back in order).
__attribute__((target("avx2"), always_inline)) inline void StorePairsAvx2(const __m256i (&pairs)[2],
                                                                                  BlockMasks& m) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(m.packed),
                      _mm256_permute4x64_epi64(_mm256_packus_epi16(pairs[0], pairs[1]), 0xD8));
}

// The same masks 32 units a step. The processor is asked first (Available).
__attribute__((target("avx2"))) void ClassifyAvx2(const char16_t* units, std::size_t blocks, BlockMasks* out) {
  const __m256i lowByte = _mm256_set1_epi16(0x00FF);
  for (std::size_t n = 0; n < blocks; ++n, units += kBlock) {
    ClassMasks masks;
    __m256i any = _mm256_setzero_si256();
    __m256i pairs[kBlock / 32];
    for (unsigned k = 0; k < kBlock / 32; ++k) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units + 32 * k));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units + 32 * k + 16));
      any = _mm256_or_si256(any, _mm256_or_si256(a, b));
      // packus works within 128-bit lanes; the permutation puts the units back in text order.
      const __m256i bytes = _mm256_permute4x64_epi64(
          _mm256_packus_epi16(_mm256_and_si256(a, lowByte), _mm256_and_si256(b, lowByte)), 0xD8);
      pairs[k] = ClassifyStepAvx2(bytes, 32 * k, masks);
    }
    BlockMasks& m = out[n];
    StorePairsAvx2(pairs, m);
    m.Set(masks, _mm256_testz_si256(any, _mm256_set1_epi16(static_cast<short>(0xFF80))) ? 0 : NonAsciiSse2(units));
  }
}

#endif

// The same masks for bytes. A byte is its own low 8 bits, so a byte >= 0x80 is simply of no
// class: the byte scan is only given ASCII sources, where that is what the UTF-16 scan sees.

void ClassifyBytesPortable(const char* bytes, std::size_t blocks, BlockMasks* out) {
  for (std::size_t k = 0; k < blocks; ++k, bytes += kBlock) {
    BlockMasks& m = out[k];
    std::uint64_t separator = 0, mark = 0, zero = 0, digit = 0;
    for (unsigned group = 0; group < kBlock; group += 8) {
      std::uint64_t classes = 0;  // byte i: the class bits of byte group + i
      for (unsigned i = 0; i < 8; ++i)
        classes |= std::uint64_t{kClassBits[static_cast<unsigned char>(bytes[group + i])]} << (8 * i);
      separator |= Gather8(classes, 0) << group;
      mark |= Gather8(classes, 1) << group;
      zero |= Gather8(classes, 2) << group;
      digit |= Gather8(classes, 3) << group;
      for (unsigned i = 0; i < 8; i += 2) {
        const unsigned pair = static_cast<unsigned>(classes >> (8 * i));
        m.packed[(group + i) / 2] = static_cast<std::uint8_t>((pair & 0xF0) | (pair >> 12 & 0x0F));
      }
    }
    m.separator = separator;
    m.mark = mark;
    m.zero = zero;
    m.digit = digit;
    m.nonAscii = 0;
  }
}

#ifdef QUORVEL_HEXSCAN_SSE2

void ClassifyBytesSse2(const char* bytes, std::size_t blocks, BlockMasks* out) {
  for (std::size_t n = 0; n < blocks; ++n, bytes += kBlock) {
    ClassMasks masks;
    __m128i pairs[kBlock / 16];
    for (unsigned k = 0; k < kBlock / 16; ++k)
      pairs[k] = ClassifyStepSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k)), 16 * k, masks);
    BlockMasks& m = out[n];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(m.packed), _mm_packus_epi16(pairs[0], pairs[1]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(m.packed + 16), _mm_packus_epi16(pairs[2], pairs[3]));
    m.Set(masks, 0);
  }
}

#endif

#ifdef QUORVEL_HEXSCAN_X86

__attribute__((target("avx2"))) void ClassifyBytesAvx2(const char* bytes, std::size_t blocks, BlockMasks* out) {
  for (std::size_t n = 0; n < blocks; ++n, bytes += kBlock) {
    ClassMasks masks;
    __m256i pairs[kBlock / 32];
    for (unsigned k = 0; k < kBlock / 32; ++k)
      pairs[k] = ClassifyStepAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32 * k)), 32 * k, masks);
    BlockMasks& m = out[n];
    StorePairsAvx2(pairs, m);
    m.Set(masks, 0);
  }
}

#endif

// The token of the separator at `separatorIndex`, rebuilt unit by unit. Only the conversion
// error needs the token's bytes, so the block scan leaves this slow path to it.
std::string TokenBefore(std::u16string_view text, std::size_t separatorIndex) {
  std::size_t start = separatorIndex;
  while (start > 0 && kClass[text[start - 1] & 0xFFu] != kSeparator) --start;
  std::string token;
  bool open = false;
  for (std::size_t i = start; i < separatorIndex; ++i) {
    const char16_t unit = text[i];
    switch (kClass[unit & 0xFFu]) {
      case kDigit:
        if (open) token.push_back(unit < 0x80 ? static_cast<char>(unit) : AnsiFromUnit(unit));
        break;
      case kPrefixMark:
        // The unit before the segment's first one is a separator or nothing: never "0".
        if (i > start && (text[i - 1] & 0xFFu) == '0') open = true;
        break;
      default:
        break;
    }
  }
  return token;
}

// The digits of one token collected so far.
struct Token {
  unsigned length = 0;  // bytes, saturating at 9: from 9 on the token is worth 0
  std::uint32_t value = 0;
  bool nonAscii = false;  // a collected digit makes no hexadecimal byte (UTF-16 units only)

  void Add(const BlockMasks& m, std::uint64_t digits) {
    nonAscii |= (digits & m.nonAscii) != 0;
    for (; digits != 0 && length < 9; digits &= digits - 1) {
      value = (value << 4) | NibbleAt(m, LowestBit(digits));
      ++length;
    }
  }

  // The value to store at the separator at `separatorIndex`, which empties the token. Bytes
  // are classified as they are (a byte >= 0x80 is no digit), so only a UTF-16 text can hold a
  // digit that makes no hexadecimal byte.
  template <class Unit>
  std::int32_t Close(std::basic_string_view<Unit> text, std::size_t separatorIndex) {
    std::int32_t stored = 0;
    if (length - 1u < 8u) {
      stored = static_cast<std::int32_t>(value);
      if constexpr (std::is_same_v<Unit, char16_t>) {
        if (nonAscii) stored = HexTokenToValue(TokenBefore(text, separatorIndex));  // raises
      }
    }
    *this = Token{};
    return stored;
  }
};

// What the walk leaves for the unusual token: digits spread out, more than 8, or not ASCII.
template <class Unit>
[[gnu::noinline]] std::int32_t CloseSpreadToken(const BlockMasks& m, std::uint64_t digits,
                                                std::basic_string_view<Unit> text, std::size_t separatorIndex) {
  Token token;
  token.Add(m, digits);
  return token.Close(text, separatorIndex);
}

template <class Unit>
using ClassifyFn = void (*)(const Unit*, std::size_t, BlockMasks*);

// Bit i: the parity of the bits at and below i.
inline std::uint64_t PrefixXor(std::uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

// Whether, in the block's units from its first segment that starts in it on, each separator
// ends a segment whose collected digits are one run of 1 to 8 side by side, all of them ASCII:
// read in order, the runs' first digits and the separators alternate, starting with a run. A
// segment without digits, digits spread out or more than 8 of them fail the test.
inline bool RunsAlternate(const BlockMasks& m, std::uint64_t collected, std::uint64_t separators) {
  const std::uint64_t starts = collected & ~(collected << 1);
  const std::uint64_t pairs = collected & (collected >> 1);   // bit i: digits at i and i + 1
  const std::uint64_t fours = pairs & (pairs >> 2);
  const std::uint64_t eights = fours & (fours >> 4);
  const std::uint64_t nines = eights & (collected >> 8);      // a run of 9 or more starts at bit i
  const std::uint64_t parity = PrefixXor(starts | separators);
  return ((starts & ~parity) | (separators & parity) | nines | (collected & m.nonAscii)) == 0;
}

// The walk's state from one block to the next.
struct WalkState {
  std::int64_t separators = 0;
  Token carried;                 // the token of the segment carried into the block
  std::uint64_t open = 0;        // 1: that segment is open
  std::uint64_t zeroBefore = 0;  // 1: the unit before the block is "0"; nothing precedes the text
};

// Every separator closes its literal and empties the token, so each segment (the units after
// one separator up to the next) holds one token: the digits after its first "x" that follows
// a "0". Only the segment open at the end of a block carries its token into the next block.
//
// Which digits are collected comes from one addition per block: in ~separator every segment is
// a run of ones, and adding the opening marks sends a carry from the first mark of a run to its
// separator, clearing the run's bits in between (later marks stay set, but they are no digits).
// The carry out of the block says that its last segment is open.
//
// `base` is the block's place in `text`, which only the conversion error of a UTF-16 text reads.
// `Out` is the store's entry: a 32-bit value, or its low byte alone (an int32_t cast to it keeps that).
template <class Unit, class Out>
[[gnu::always_inline]] inline void WalkBlock(WalkState& s, const BlockMasks& m, std::size_t base,
                                             std::basic_string_view<Unit> text, Out* const buffer) {
  const std::uint64_t opening = m.mark & ((m.zero << 1) | s.zeroBefore);
  s.zeroBefore = m.zero >> 63;
  const unsigned __int128 sum = static_cast<unsigned __int128>(~m.separator) + opening + s.open;
  s.open = static_cast<std::uint64_t>(sum >> 64);
  std::uint64_t collected = m.digit & ~static_cast<std::uint64_t>(sum);
  std::uint64_t pending = m.separator;
  std::int64_t separators = s.separators;

  if (pending != 0 && s.carried.length != 0) {
    const std::uint64_t separator = pending & (0 - pending);
    s.carried.Add(m, collected & (separator - 1));
    collected &= ~(separator - 1);
    const std::int32_t stored = s.carried.Close(text, base + LowestBit(separator));
    if (separators < MaxValues) buffer[separators] = static_cast<Out>(stored);
    ++separators;
    pending ^= separator;
  }

  // From here on every token starts in this block.
  const auto walk = [&](auto roomy) {
    for (; pending != 0; pending &= pending - 1) {
      const std::uint64_t separator = pending & (0 - pending);
      const std::uint64_t digits = collected & (separator - 1);
      collected ^= digits;
      const std::uint64_t firstDigit = digits & (0 - digits);
      const std::uint64_t past = digits + firstDigit;  // for digits side by side, the one bit above them
      std::int32_t stored = 0;
      // Bytes hold no unit >= 0x80 (the byte classifiers leave nonAscii empty).
      const std::uint64_t spread = sizeof(Unit) == 1 ? past & digits : (past & digits) | (digits & m.nonAscii);
      if (spread == 0 && (past >> 8) <= firstDigit) {
        // Up to 8 digits side by side, or none: read them from the packed digit values.
        if (digits != 0) {
          const unsigned first = LowestBit(digits);
          const unsigned bits = 4 * (LowestBit(past) - first);
          stored = static_cast<std::int32_t>((LoadBigEndian(m.packed + first / 2) << (4 * (first & 1))) >> (64 - bits));
        }
      } else {
        stored = CloseSpreadToken(m, digits, text, base + LowestBit(separator));
      }
      if (roomy || separators < MaxValues) buffer[separators] = static_cast<Out>(stored);
      ++separators;
    }
  };
  if (separators <= MaxValues - static_cast<std::int64_t>(kBlock)) {
    if (pending != 0 && RunsAlternate(m, collected, pending)) {
      // Every segment left holds one run of 1 to 8 digits side by side: the k-th run is the
      // k-th separator's literal, read between its first and last digit.
      std::uint64_t starts = collected & ~(collected << 1);
      std::uint64_t ends = collected & ~(collected >> 1);
      const int count = __builtin_popcountll(pending);
      for (int k = 0; k < count; ++k) {
        const unsigned first = LowestBit(starts);
        const unsigned bits = 4 * (LowestBit(ends) + 1 - first);
        starts &= starts - 1;
        ends &= ends - 1;
        buffer[separators + k] =
            static_cast<Out>((LoadBigEndian(m.packed + first / 2) << (4 * (first & 1))) >> (64 - bits));
      }
      separators += count;
      const std::uint64_t last = std::uint64_t{1} << (63 - __builtin_clzll(pending));
      collected &= ~(last | (last - 1));  // the digits after the last separator stay open
    } else {
      walk(std::true_type{});
    }
  } else {
    walk(std::false_type{});
  }

  s.carried.Add(m, collected);
  s.separators = separators;
}

constexpr std::size_t kChunkBlocks = 32;  // masks of one chunk stay in the L1 cache

// `blocks` whole blocks at `units` (at `base` in `text`), classified a chunk at a time and
// walked. Always inlined, so that each entry point below compiles it for its own instruction set.
template <class Unit, ClassifyFn<Unit> Classify, class Out>
[[gnu::always_inline]] inline void ScanWholeBlocks(WalkState& state, const Unit* units, std::size_t blocks,
                                                   std::size_t base, std::basic_string_view<Unit> text,
                                                   Out* const buffer) {
  BlockMasks masks[kChunkBlocks] = {};  // the slack bytes stay zero
  WalkState s = state;                  // a local copy the compiler can keep in registers
  for (std::size_t done = 0; done < blocks; done += kChunkBlocks) {
    const std::size_t count = std::min(blocks - done, kChunkBlocks);
    Classify(units + done * kBlock, count, masks);
    for (std::size_t k = 0; k < count; ++k) {
      // The walk leaves the memory bus idle: fetch the next chunk meanwhile.
      if (done + k + kChunkBlocks < blocks) {
        const Unit* ahead = units + (done + k + kChunkBlocks) * kBlock;
        __builtin_prefetch(ahead);
        if constexpr (sizeof(Unit) == 2) __builtin_prefetch(ahead + kBlock / 2);
      }
      WalkBlock<Unit, Out>(s, masks[k], base + (done + k) * kBlock, text, buffer);
    }
  }
  state = s;
}

// The whole of `text`: its whole blocks, then the rest padded with units of no class.
template <class Unit, ClassifyFn<Unit> Classify>
[[gnu::always_inline]] inline ScanResult ScanBlocksWith(std::basic_string_view<Unit> text, ValueStore& store) {
  WalkState state;
  const std::size_t whole = text.size() / kBlock;
  ScanWholeBlocks<Unit, Classify>(state, text.data(), whole, 0, text, store.ValueBuffer);
  if (const std::size_t left = text.size() % kBlock; left != 0) {
    Unit tail[kBlock] = {};  // unit 0 belongs to no class
    std::memcpy(tail, text.data() + whole * kBlock, left * sizeof(Unit));
    ScanWholeBlocks<Unit, Classify>(state, tail, 1, whole * kBlock, text, store.ValueBuffer);
  }
  return ScanResult::Of(state.separators);
}

ScanResult ScanPortable(std::u16string_view text, ValueStore& store) {
  return ScanBlocksWith<char16_t, ClassifyPortable>(text, store);
}

template <class Out>
void ScanBytesPortable(WalkState& state, const char* bytes, std::size_t blocks, Out* buffer) {
  ScanWholeBlocks<char, ClassifyBytesPortable>(state, bytes, blocks, 0, {}, buffer);
}

#ifdef QUORVEL_HEXSCAN_SSE2
ScanResult ScanSse2(std::u16string_view text, ValueStore& store) {
  return ScanBlocksWith<char16_t, ClassifySse2>(text, store);
}

template <class Out>
void ScanBytesSse2(WalkState& state, const char* bytes, std::size_t blocks, Out* buffer) {
  ScanWholeBlocks<char, ClassifyBytesSse2>(state, bytes, blocks, 0, {}, buffer);
}
#endif

#ifdef QUORVEL_HEXSCAN_X86

// BMI1 and BMI2 came with AVX2 (or soon after it): the walk gains variable shifts that leave
// the flags alone, and lowest-bit operations in one instruction.
__attribute__((target("avx2,bmi,bmi2"))) ScanResult ScanAvx2(std::u16string_view text, ValueStore& store) {
  return ScanBlocksWith<char16_t, ClassifyAvx2>(text, store);
}

template <class Out>
__attribute__((target("avx2,bmi,bmi2"))) void ScanBytesAvx2(WalkState& state, const char* bytes, std::size_t blocks,
                                                            Out* buffer) {
  ScanWholeBlocks<char, ClassifyBytesAvx2>(state, bytes, blocks, 0, {}, buffer);
}

bool CpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}

#endif

}  // namespace

bool Available(Classifier classifier) {
  switch (classifier) {
    case Classifier::Portable:
      return true;
#ifdef QUORVEL_HEXSCAN_SSE2
    case Classifier::Sse2:
      return true;
#endif
#ifdef QUORVEL_HEXSCAN_X86
    case Classifier::Avx2:
      return CpuHasAvx2();
#endif
    default:
      return false;
  }
}

Classifier Fastest() {
  static const Classifier fastest = Available(Classifier::Avx2)   ? Classifier::Avx2
                                    : Available(Classifier::Sse2) ? Classifier::Sse2
                                                                  : Classifier::Portable;
  return fastest;
}

ScanResult ScanByUnits(std::u16string_view text, ValueStore& store) {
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

  for (const char16_t unit : text) {
    const unsigned low = unit & 0xFFu;
    switch (kClass[low]) {
      case kOther:
        break;
      case kDigit:
        if (open && tokenLength < 9) {
          if (tokenLength < 8) {
            const char byte = unit < 0x80 ? static_cast<char>(unit) : AnsiFromUnit(unit);
            tokenBytes[tokenLength] = byte;
            value = value * 16 + NibbleOf(static_cast<unsigned char>(byte));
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
          stored = nonAscii ? HexTokenToValue(std::string_view(tokenBytes, tokenLength))  // raises
                            : static_cast<std::int32_t>(value);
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
  return ScanResult::Of(separators);
}

namespace {

template <class Out>
void ScanByteBlocksInto(ByteScanState& state, const char* bytes, std::size_t blocks, Out* buffer,
                        Classifier classifier) {
  WalkState walk;
  walk.separators = state.Separators;
  walk.carried.value = state.TokenValue;
  walk.carried.length = state.TokenLength;
  walk.open = state.Open;
  walk.zeroBefore = state.ZeroBefore;
  switch (Available(classifier) ? classifier : Classifier::Portable) {
#ifdef QUORVEL_HEXSCAN_SSE2
    case Classifier::Sse2:
      ScanBytesSse2(walk, bytes, blocks, buffer);
      break;
#endif
#ifdef QUORVEL_HEXSCAN_X86
    case Classifier::Avx2:
      ScanBytesAvx2(walk, bytes, blocks, buffer);
      break;
#endif
    default:
      ScanBytesPortable(walk, bytes, blocks, buffer);
      break;
  }
  state.Separators = walk.separators;
  state.TokenValue = walk.carried.value;
  state.TokenLength = walk.carried.length;
  state.Open = walk.open;
  state.ZeroBefore = walk.zeroBefore;
}

}  // namespace

void ScanByteBlocks(ByteScanState& state, const char* bytes, std::size_t blocks, ValueStore& store,
                    Classifier classifier) {
  ScanByteBlocksInto(state, bytes, blocks, store.ValueBuffer, classifier);
}

void ScanByteBlocks(ByteScanState& state, const char* bytes, std::size_t blocks, LowByteStore& store,
                    Classifier classifier) {
  ScanByteBlocksInto(state, bytes, blocks, store.ValueBuffer, classifier);
}

ScanResult ScanByBlocks(std::u16string_view text, ValueStore& store, Classifier classifier) {
  switch (Available(classifier) ? classifier : Classifier::Portable) {
#ifdef QUORVEL_HEXSCAN_SSE2
    case Classifier::Sse2:
      return ScanSse2(text, store);
#endif
#ifdef QUORVEL_HEXSCAN_X86
    case Classifier::Avx2:
      return ScanAvx2(text, store);
#endif
    default:
      return ScanPortable(text, store);
  }
}

}  // namespace quorvel::hexscan
