// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace quorvel::fuzz {

/// Reads a fuzz input front to back as little-endian fields, so that seed and regression
/// inputs can be written by hand (fuzz/make_seeds.py). Fields past the end read as 0.
class InputReader {
public:
  InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  template <class Int>
  Int Take() { static_assert(std::is_integral_v<Int>); std::make_unsigned_t<Int> v = 0; for (std::size_t i = 0; i < sizeof(Int); ++i) v |= static_cast<std::make_unsigned_t<Int>>(pos_ < size_ ? data_[pos_++] : 0) << (8 * i); return static_cast<Int>(v); }

  std::size_t Remaining() const { return size_ - pos_; }

private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace quorvel::fuzz
