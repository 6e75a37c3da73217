// SPDX-License-Identifier: GPL-3.0-or-later
#include "AsciiSourceCheck.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUORVEL_ASCIICHECK_X86 1
#include <immintrin.h>
#endif

namespace quorvel {

namespace {

// The tally of one run of bytes; `lastWasCr` carries across runs.
struct Tally {
  // Every CR and every LF counts as one line break.
  std::uint64_t lineBreaks = 0;
  // An LF right after a CR, so "\r\n" gives two line breaks and one pair.
  std::uint64_t pairs = 0;
  bool lastWasCr = false;
};

// One byte at a time; false at the first byte that is NUL or not ASCII.
bool TallyBytes(const unsigned char* p, std::size_t n, Tally& t) {
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char b = p[i];
    // The counts made before the failing byte have already been added to t.
    if (b == 0 || b >= 0x80) return false;
    const bool cr = b == '\r';
    const bool lf = b == '\n';
    // The bools add as 0 or 1, so no branch is taken per byte.
    t.lineBreaks += cr | lf;
    t.pairs += lf & t.lastWasCr;
    t.lastWasCr = cr;
  }
  return true;
}

#ifdef QUORVEL_ASCIICHECK_X86

// Blocks of 64 bytes as bit masks, 32 at a time. The processor is asked first.
__attribute__((target("avx2,popcnt"))) bool TallyBlocksAvx2(const unsigned char* p, std::size_t blocks, Tally& t) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i zero = _mm256_setzero_si256();
  // Counts are kept locally and added to t only at the end or before a bad block is rescanned.
  std::uint64_t lineBreaks = 0, pairs = 0, lastCr = t.lastWasCr;
  for (std::size_t k = 0; k < blocks; ++k, p += 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    // A byte >= 0x80 has its sign bit set; a NUL compares equal to zero.
    const __m256i bad = _mm256_or_si256(_mm256_or_si256(a, b),
                                        _mm256_or_si256(_mm256_cmpeq_epi8(a, zero), _mm256_cmpeq_epi8(b, zero)));
    if (_mm256_movemask_epi8(bad) != 0) {
      t.lineBreaks += lineBreaks;
      t.pairs += pairs;
      t.lastWasCr = lastCr;
      // The whole block is rescanned byte by byte, so line breaks before the bad byte still count.
      return TallyBytes(p, 64, t);  // counts up to the byte that disqualifies, then fails
    }
    // Bit i is set where byte i of the 64-byte block is a CR; likewise for LF below.
    const std::uint64_t crs = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, cr))) |
                              std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, cr)))} << 32;
    const std::uint64_t lfs = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, lf))) |
                              std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, lf)))} << 32;
    lineBreaks += static_cast<std::uint64_t>(__builtin_popcountll(crs | lfs));
    // Shifting moves each CR bit onto the position of the byte after it, and bit 0 takes the
    // previous block's last CR; e.g. a CR at byte 63 and an LF at byte 0 of the next block count
    // as one pair.
    pairs += static_cast<std::uint64_t>(__builtin_popcountll(lfs & ((crs << 1) | lastCr)));
    // Bit 63 is the block's last byte.
    lastCr = crs >> 63;
  }
  t.lineBreaks += lineBreaks;
  t.pairs += pairs;
  t.lastWasCr = lastCr;
  return true;
}

// The same with SSE2, which every x86-64 has.
bool TallyBlocksSse2(const unsigned char* p, std::size_t blocks, Tally& t) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  std::uint64_t lineBreaks = 0, pairs = 0, lastCr = t.lastWasCr;
  for (std::size_t k = 0; k < blocks; ++k, p += 64) {
    std::uint64_t crs = 0, lfs = 0;
    __m128i bad = zero;
    for (unsigned j = 0; j < 4; ++j) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * j));
      // Bad bytes are gathered over the four 16-byte loads and judged once per block.
      bad = _mm_or_si128(bad, _mm_or_si128(v, _mm_cmpeq_epi8(v, zero)));
      crs |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)))} << (16 * j);
      lfs |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)))} << (16 * j);
    }
    if (_mm_movemask_epi8(bad) != 0) {
      t.lineBreaks += lineBreaks;
      t.pairs += pairs;
      t.lastWasCr = lastCr;
      return TallyBytes(p, 64, t);
    }
    lineBreaks += static_cast<std::uint64_t>(__builtin_popcountll(crs | lfs));
    pairs += static_cast<std::uint64_t>(__builtin_popcountll(lfs & ((crs << 1) | lastCr)));
    lastCr = crs >> 63;
  }
  t.lineBreaks += lineBreaks;
  t.pairs += pairs;
  t.lastWasCr = lastCr;
  return true;
}

bool CpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}

#endif

bool TallyAll(const unsigned char* p, std::size_t n, Tally& t) {
#ifdef QUORVEL_ASCIICHECK_X86
  // The processor is asked only once per process.
  static const bool avx2 = CpuHasAvx2();
  const std::size_t blocks = n / 64;
  if (!(avx2 ? TallyBlocksAvx2(p, blocks, t) : TallyBlocksSse2(p, blocks, t))) return false;
  // The last n % 64 bytes go one at a time; a failed block returns before them.
  return TallyBytes(p + blocks * 64, n % 64, t);
#else
  return TallyBytes(p, n, t);
#endif
}

}  // namespace

bool AsciiSourceCheck::Feed(std::string_view bytes) {
  // Once the stream is found ineligible it stays so, and later bytes are not tallied.
  if (!eligible_) return false;
  if (!signatureDone_) {
    // The stream's first bytes are compared with kRtfSignature, possibly across several calls; the
    // first mismatch ends the comparison for good, and a partial match at the end of a call
    // resumes in the next.
    for (std::size_t i = 0; i < bytes.size() && !signatureDone_; ++i) {
      if (bytes[i] == kRtfSignature[signatureSeen_]) {
        ++signatureSeen_;
        signatureDone_ = signatureSeen_ == kRtfSignature.size();
      } else {
        signatureSeen_ = 0;
        signatureDone_ = true;
      }
    }
    if (signatureSeen_ == kRtfSignature.size()) {
      eligible_ = false;  // an RTF document: the editor shows its visible text
      return false;
    }
  }
  // Counting starts at zero per call but carries the last CR, so a CRLF split across two calls
  // counts as one pair.
  Tally tally{0, 0, lastWasCr_};
  const bool ok = TallyAll(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), tally);
  // Counts from a failed call are still added, up to the failing byte; only the byte total is left
  // unchanged.
  lineBreaks_ += tally.lineBreaks;
  pairs_ += tally.pairs;
  lastWasCr_ = tally.lastWasCr;
  if (ok) bytes_ += bytes.size();
  eligible_ = ok;
  return ok;
}

}  // namespace quorvel
