// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quorvel::csource {

/// How an LVGL image's map is compressed; the value is the method word of its header.
enum class LvglCompression { None = 0, Rle = 1, Lz4 = 2 };

/// "none", "rle" or "lz4" in any case.
std::optional<LvglCompression> FindLvglCompression(std::string_view name);

/// LVGL's run-length code over units of unitBytes (the bytes of one pixel, 1 below 8 bits):
/// a control byte 0x80 | n before n literal units, or n (below 128) before one unit repeated
/// n times. Runs shorter than 16 units stay inside literal stretches.
std::vector<std::uint8_t> RleEncode(std::span<const std::uint8_t> bytes, std::size_t unitBytes);
/// The inverse of RleEncode, or nothing when the code is cut short.
std::optional<std::vector<std::uint8_t>> RleDecode(std::span<const std::uint8_t> code, std::size_t unitBytes);

/// Whether LZ4 is built in.
bool HaveLz4();
/// A raw LZ4 block as a fresh LZ4 stream compresses it at acceleration 1; empty without LZ4.
std::vector<std::uint8_t> Lz4Encode(std::span<const std::uint8_t> bytes);

/// The compressed map: a 12-byte header (method, compressed size, original size, each a
/// 32-bit little-endian word) and the payload. Assumes method is not None and, for LZ4, HaveLz4.
std::vector<std::uint8_t> CompressLvglMap(std::span<const std::uint8_t> bytes, LvglCompression method,
                                          std::size_t unitBytes);

}  // namespace quorvel::csource
