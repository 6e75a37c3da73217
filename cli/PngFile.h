// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "BitmapFile.h"
#include "ByteSink.h"
#include "Surface.h"

namespace quorvel {

/// The widest and highest PNG written: libpng's own default limit for either side.
inline constexpr std::int32_t MaxPngSide = 1000000;

/// Writes the PNG of the top-left width x height region of the surface: the same picture as
/// WriteBitmap's, as 8-bit RGB without alpha, top row first. Pixels of the region beyond the
/// surface, or all of them while the surface does not exist yet, have surface.BrushColor.
/// Works row by row, so memory grows with the width only. Raises quorvel::Exception for a
/// side below 1 or above MaxPngSide (before writing anything) or with libpng's message for
/// an error of its own, and StreamWriteError() when the sink refuses a write (what went
/// before stays in the sink).
void WritePng(ByteSink& sink, const Surface& surface, std::int32_t width, std::int32_t height);

/// WritePng of the picture `colors` gives (see PictureColors): the same bytes for the same
/// colours, the same refusals.
void WritePngColors(ByteSink& sink, std::int32_t width, std::int32_t height, const PictureColors& colors);

}  // namespace quorvel
