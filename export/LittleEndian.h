// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace quorvel {

/// Stores v at `at` in little-endian byte order, whatever the machine's order; the file
/// layouts are little-endian by definition.
inline void PutLE16(std::uint8_t* at, std::uint16_t v) { at[0] = static_cast<std::uint8_t>(v); at[1] = static_cast<std::uint8_t>(v >> 8); }
inline void PutLE32(std::uint8_t* at, std::uint32_t v) { PutLE16(at, static_cast<std::uint16_t>(v)); PutLE16(at + 2, static_cast<std::uint16_t>(v >> 16)); }

}  // namespace quorvel
