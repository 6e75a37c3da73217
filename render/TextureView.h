// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "LowByteStore.h"
#include "Surface.h"
#include "ValueStore.h"

namespace quorvel {

/// Brush `color`, then fills [0, displayWidth) x [0, displayHeight) of the surface with it.
void FillDisplayRect(Surface& surface, std::uint32_t color, std::int32_t displayWidth, std::int32_t displayHeight);

/// The drawing of a View Texture: black over the display-sized rectangle, then every pixel of
/// the store's pixel view placed with `width`, pixels outside the surface skipped. The height
/// plays no part.
void DrawTextureView(Surface& surface, const ValueStore& store, std::int32_t width, std::int32_t displayWidth,
                     std::int32_t displayHeight);

/// The pixel walk alone, onto an existing surface.
void DrawPixelView(Surface& surface, const ValueStore& store, std::int32_t width);

/// What DrawTextureView(surface, store, width, SurfaceSize, SurfaceSize) leaves on a surface,
/// read without one: the colours (r + 256 g + 65536 b) of `count` pixels of row y from column x
/// on, into colors, black wherever no pixel lands and beyond the surface (whose brush is black
/// then). A saved file needs only its own region of the picture, so a small picture costs no
/// 2048 x 2048 surface. Precondition: width >= 1, y >= 0, x >= 0.
void ViewColors(const ValueStore& store, std::int32_t width, std::int32_t y, std::int64_t x, std::int64_t count,
                std::uint32_t* colors);

/// The same from the low bytes alone: the colours a ValueStore holding these low bytes gives.
void ViewColors(const LowByteStore& store, std::int32_t width, std::int32_t y, std::int64_t x, std::int64_t count,
                std::uint32_t* colors);

/// The same pixels as a 32-bit BMP holds them: 4 * count bytes B, G, R, 0 into bgr0.
void ViewBitmapBytes(const LowByteStore& store, std::int32_t width, std::int32_t y, std::int64_t x, std::int64_t count,
                     std::uint8_t* bgr0);

}  // namespace quorvel
