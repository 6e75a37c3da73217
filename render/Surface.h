// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>

namespace quorvel {

/// Side of the square drawing surface, in pixels.
inline constexpr std::int32_t SurfaceSize = 2048;

/// Colours are r + 256 g + 65536 b.
inline constexpr std::uint32_t clBlack = 0x000000;
inline constexpr std::uint32_t clGray = 0x808080;
inline constexpr std::uint32_t clWhite = 0xFFFFFF;

/// The bitmap the render window shows: SurfaceSize x SurfaceSize pixels, created white at
/// its first drawing, with a brush colour and a text colour that stay from one operation to
/// the next. Drawing outside it is ignored. Pixels are stored as 32-bit words whose bytes are
/// R, G, B, 0xFF in memory order, so the colour is the word's low 24 bits on a little-endian
/// machine and a toolkit image can wrap the bits without copying.
class Surface {
public:
  Surface() = default;

  /// Whether the first drawing has created the pixels yet.
  bool Exists() const { return bits_ != nullptr; }
  /// Creates the pixels (all white) if they do not exist yet.
  void EnsureCreated();

  std::int32_t Width() const { return Exists() ? SurfaceSize : 0; }
  std::int32_t Height() const { return Exists() ? SurfaceSize : 0; }

  std::uint32_t BrushColor = clWhite;
  std::uint32_t TextColor = clBlack;

  /// Fills [left, right) x [top, bottom) with the brush colour, clipped to the surface.
  void FillRect(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom);
  /// Sets one pixel; outside the surface nothing happens.
  void SetPixel(std::int64_t x, std::int64_t y, std::uint32_t color);
  /// The colour of a pixel; outside the surface, or before creation, the brush colour.
  std::uint32_t Pixel(std::int64_t x, std::int64_t y) const;

  /// Row y's words (SurfaceSize of them). Assumes Exists() and 0 <= y < SurfaceSize.
  std::uint32_t* Row(std::int32_t y) { return bits_.get() + static_cast<std::size_t>(y) * SurfaceSize; }
  const std::uint32_t* Row(std::int32_t y) const { return bits_.get() + static_cast<std::size_t>(y) * SurfaceSize; }
  /// All pixels, row after row; nullptr before creation.
  std::uint32_t* Bits() { return bits_.get(); }

  /// The stored word of a colour, and the colour of a stored word.
  static std::uint32_t WordOf(std::uint32_t color) {
    return 0xFF000000u | (color & 0xFFu) | (color & 0xFF00u) | (color & 0xFF0000u);
  }
  static std::uint32_t ColorOf(std::uint32_t word) { return word & 0xFFFFFFu; }

private:
  std::unique_ptr<std::uint32_t[]> bits_;
};

}  // namespace quorvel
