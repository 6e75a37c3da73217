// SPDX-License-Identifier: GPL-3.0-or-later
#include "Surface.h"

#include <algorithm>
#include <bit>

namespace quorvel {

// Row() hands out these words as uint32_t while the header promises the bytes R, G, B, 0xFF in
// memory order; WordOf puts red in the low byte, which comes first in memory only on a
// little-endian machine.
static_assert(std::endian::native == std::endian::little, "pixel words assume a little-endian machine");

void Surface::EnsureCreated() {
  // An existing picture is kept, so every drawing call can call this first.
  if (bits_) return;
  const std::size_t n = static_cast<std::size_t>(SurfaceSize) * SurfaceSize;
  // Left uninitialised by new (as make_unique_for_overwrite would, which the WebAssembly
  // toolchain's library lacks): the fill below writes every word once.
  bits_.reset(new std::uint32_t[n]);
  // WordOf(clWhite) is 0xFFFFFFFF: white with the 0xFF fourth byte.
  std::fill_n(bits_.get(), n, WordOf(clWhite));
}

void Surface::FillRect(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
  EnsureCreated();
  // Right and bottom are exclusive, so the clamp goes up to SurfaceSize itself; e.g. left -10,
  // right 5 fills columns 0 to 4, and a rectangle wholly off the surface collapses to empty and
  // returns below.
  left = std::clamp<std::int64_t>(left, 0, SurfaceSize);
  right = std::clamp<std::int64_t>(right, 0, SurfaceSize);
  top = std::clamp<std::int64_t>(top, 0, SurfaceSize);
  bottom = std::clamp<std::int64_t>(bottom, 0, SurfaceSize);
  if (left >= right || top >= bottom) return;
  const std::uint32_t word = WordOf(BrushColor);
  for (std::int64_t y = top; y < bottom; ++y)
    std::fill(Row(static_cast<std::int32_t>(y)) + left, Row(static_cast<std::int32_t>(y)) + right, word);
}

void Surface::SetPixel(std::int64_t x, std::int64_t y, std::uint32_t color) {
  EnsureCreated();
  // The surface is created even when the pixel lies outside it and nothing is written.
  if (x < 0 || y < 0 || x >= SurfaceSize || y >= SurfaceSize) return;
  Row(static_cast<std::int32_t>(y))[x] = WordOf(color);
}

std::uint32_t Surface::Pixel(std::int64_t x, std::int64_t y) const {
  // Reading never creates the surface.
  if (!Exists() || x < 0 || y < 0 || x >= SurfaceSize || y >= SurfaceSize) return BrushColor;
  return ColorOf(Row(static_cast<std::int32_t>(y))[x]);
}

}  // namespace quorvel
