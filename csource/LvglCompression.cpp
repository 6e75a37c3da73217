// SPDX-License-Identifier: GPL-3.0-or-later
#include "LvglCompression.h"

#include <algorithm>
#include <cstring>
#include <string>

#ifdef QUORVEL_HAVE_LZ4
#include <lz4.h>
#endif

namespace quorvel::csource {

namespace {

// A count must fit the control byte's low 7 bits, because the high bit marks a literal stretch.
constexpr std::size_t kMaxCount = 127;
// A shorter run costs more as a run of its own than inside a literal stretch once the stretch
// around it is counted, and it is where LVGL's converter starts one.
constexpr std::size_t kRunThreshold = 16;

/// How many units from unit `at` on equal it, up to limit.
std::size_t RepeatCount(std::span<const std::uint8_t> bytes, std::size_t unitBytes, std::size_t at, std::size_t limit) {
  // The unit at `at` counts itself, so the result is at least 1, and at must be a whole unit
  // inside bytes. Example: bytes 5 5 5 7, unit 1, at 0 gives 3.
  const std::size_t units = bytes.size() / unitBytes;
  const std::uint8_t* first = bytes.data() + at * unitBytes;
  std::size_t n = 1;
  while (n < limit && at + n < units && std::memcmp(first, first + n * unitBytes, unitBytes) == 0) ++n;
  return n;
}

// Writes little-endian: 0x01020304 goes out as 04 03 02 01.
void PutLE32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

std::optional<LvglCompression> FindLvglCompression(std::string_view name) {
  std::string lower(name);
  // Lowercasing covers ASCII only, so "RLE" and "Lz4" match; anything else gives nullopt.
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "none") return LvglCompression::None;
  if (lower == "rle") return LvglCompression::Rle;
  if (lower == "lz4") return LvglCompression::Lz4;
  return std::nullopt;
}

// The output is made of control bytes. A value below 0x80 is a repeat count followed by one unit;
// 0x80 | n is followed by n literal units. Example: 20 equal units and then 3 different ones give
// 0x14, the unit, 0x83 and the three units. A zero unit size gives empty output.
std::vector<std::uint8_t> RleEncode(std::span<const std::uint8_t> bytes, std::size_t unitBytes) {
  std::vector<std::uint8_t> out;
  if (unitBytes == 0) return out;
  const std::size_t units = bytes.size() / unitBytes;
  // Reserves the worst case: one control byte for every 127 literal units, plus slack.
  out.reserve(bytes.size() + bytes.size() / (kMaxCount * unitBytes) + 2);
  std::size_t at = 0;
  while (at < units) {
    const std::size_t run = RepeatCount(bytes, unitBytes, at, kMaxCount);
    if (run >= kRunThreshold) {
      out.push_back(static_cast<std::uint8_t>(run));
      out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at * unitBytes),
                 bytes.begin() + static_cast<std::ptrdiff_t>((at + 1) * unitBytes));
      at += run;
      continue;
    }
    // The literal stretch grows until some unit starts a run of 16 or more, so shorter runs stay
    // inside it. It always holds at least the unit at `at`, whose run was just found below the
    // threshold.
    std::size_t literal = 0;
    while (literal < kMaxCount && at + literal < units &&
           RepeatCount(bytes, unitBytes, at + literal, kRunThreshold) < kRunThreshold)
      ++literal;
    out.push_back(static_cast<std::uint8_t>(0x80 | literal));
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at * unitBytes),
               bytes.begin() + static_cast<std::ptrdiff_t>((at + literal) * unitBytes));
    at += literal;
  }
  // Bytes past the last whole unit (none in an LVGL map) are kept as they are.
  out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(units * unitBytes), bytes.end());
  return out;
}

// Reverses RleEncode, and returns nullopt when a control byte promises more bytes than remain.
std::optional<std::vector<std::uint8_t>> RleDecode(std::span<const std::uint8_t> code, std::size_t unitBytes) {
  std::vector<std::uint8_t> out;
  std::size_t at = 0;
  while (at < code.size()) {
    const std::uint8_t control = code[at++];
    const std::size_t count = control & 0x7F;
    if (control & 0x80) {
      if (code.size() - at < count * unitBytes) return std::nullopt;
      out.insert(out.end(), code.begin() + static_cast<std::ptrdiff_t>(at),
                 code.begin() + static_cast<std::ptrdiff_t>(at + count * unitBytes));
      at += count * unitBytes;
    } else {
      if (code.size() - at < unitBytes) return std::nullopt;
      for (std::size_t i = 0; i < count; ++i)
        out.insert(out.end(), code.begin() + static_cast<std::ptrdiff_t>(at),
                   code.begin() + static_cast<std::ptrdiff_t>(at + unitBytes));
      at += unitBytes;
    }
  }
  return out;
}

bool HaveLz4() {
#ifdef QUORVEL_HAVE_LZ4
  return true;
#else
  return false;
#endif
}

// Returns empty when the input exceeds LZ4's limit, a stream cannot be made, compression fails or
// LZ4 was not built in. Acceleration 1 is LZ4's default speed.
std::vector<std::uint8_t> Lz4Encode(std::span<const std::uint8_t> bytes) {
#ifdef QUORVEL_HAVE_LZ4
  if (bytes.size() > static_cast<std::size_t>(LZ4_MAX_INPUT_SIZE)) return {};
  const int size = static_cast<int>(bytes.size());
  std::vector<std::uint8_t> out(static_cast<std::size_t>(LZ4_compressBound(size)));
  // A fresh stream rather than LZ4_compress_default: on inputs below 64 KiB the one-shot call
  // hashes 4 bytes and the stream 5, and LVGL's maps are the stream's bytes.
  LZ4_stream_t* stream = LZ4_createStream();
  if (stream == nullptr) return {};
  const int written =
      LZ4_compress_fast_continue(stream, reinterpret_cast<const char*>(bytes.data()),
                                 reinterpret_cast<char*>(out.data()), size, static_cast<int>(out.size()), 1);
  LZ4_freeStream(stream);
  if (written <= 0) return {};
  out.resize(static_cast<std::size_t>(written));
  return out;
#else
  (void)bytes;
  return {};
#endif
}

// Puts a 12-byte header of three little-endian words before the payload. When LZ4 is not built in
// or fails, the payload is empty and the header records a compressed size of 0.
std::vector<std::uint8_t> CompressLvglMap(std::span<const std::uint8_t> bytes, LvglCompression method,
                                          std::size_t unitBytes) {
  const std::vector<std::uint8_t> payload =
      method == LvglCompression::Rle ? RleEncode(bytes, unitBytes) : Lz4Encode(bytes);
  std::vector<std::uint8_t> out;
  out.reserve(12 + payload.size());
  PutLE32(out, static_cast<std::uint32_t>(method));          // method: 1 RLE, 2 LZ4
  PutLE32(out, static_cast<std::uint32_t>(payload.size()));  // compressed size
  PutLE32(out, static_cast<std::uint32_t>(bytes.size()));    // decompressed size
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

}  // namespace quorvel::csource
