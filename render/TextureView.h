#pragma once

#include <cstdint>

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

}  // namespace quorvel
