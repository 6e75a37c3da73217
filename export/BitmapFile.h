// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "ByteSink.h"
#include "Surface.h"

namespace quorvel {

/// Bytes before the pixels: the 14-byte file header and the 40-byte info header.
inline constexpr std::uint32_t BitmapHeaderSize = 54;

/// The bytes of the 32-bit pixels of a width x height BMP. Raises quorvel::Exception for a
/// side below 1 or a file larger than the BMP's 32-bit size fields can describe.
std::uint32_t BitmapImageBytes(std::int32_t width, std::int32_t height);

/// The file and info headers of a 32-bit, bottom-up, uncompressed BMP of that size.
std::array<std::uint8_t, BitmapHeaderSize> BitmapHeader(std::int32_t width, std::int32_t height,
                                                        std::uint32_t imageBytes);

/// Writes the BMP of the top-left width x height region of the surface: the 54 bytes of
/// headers, then 32 bits per pixel (bytes B, G, R, 0), bottom row first. Pixels of the region
/// beyond the surface, or all of them while the surface does not exist yet, have
/// surface.BrushColor. Streams the pixels through a small buffer, so no image-sized memory
/// is needed. Raises quorvel::Exception for a side below 1 or a file larger than the BMP's
/// 32-bit size fields can describe (before writing anything), and StreamWriteError() when
/// the sink refuses a write (what went before stays in the sink).
void WriteBitmap(ByteSink& sink, const Surface& surface, std::int32_t width, std::int32_t height);

/// A picture given by its pixels' colours (r + 256 g + 65536 b) rather than a surface: fills
/// `count` colours of row y from column x on.
using PictureColors = std::function<void(std::int32_t y, std::int64_t x, std::int64_t count, std::uint32_t* colors)>;

/// WriteBitmap of the picture `colors` gives: the same bytes for the same colours, the same
/// refusals, the same fixed memory (colors is asked for spans of at most 16384 pixels).
void WriteBitmapColors(ByteSink& sink, std::int32_t width, std::int32_t height, const PictureColors& colors);

/// A picture given by the bytes the file holds for its pixels: fills `count` pixels of row y
/// from column x on as 4 * count bytes B, G, R, 0.
using PictureBitmapBytes = std::function<void(std::int32_t y, std::int64_t x, std::int64_t count, std::uint8_t* bgr0)>;

/// WriteBitmapColors with the pixels' bytes made by the caller, which saves a pass over them
/// where the caller has them at hand: the same header, refusals and fixed memory.
void WriteBitmapRows(ByteSink& sink, std::int32_t width, std::int32_t height, const PictureBitmapBytes& rows);

/// Creates fileName, or replaces an existing file, with the BMP of WriteBitmap, through a
/// ReplacingFileSink: the name holds the old file until the new one is whole. Refuses sizes as
/// WriteBitmap does, before anything is created. Raises CannotCreateFile(fileName) when the
/// file cannot be created (or an existing one could not be written), and StreamWriteError()
/// when a write or the close fails; the name then keeps the file it held before, if any.
void SaveBitmapFile(const std::string& fileName, const Surface& surface, std::int32_t width, std::int32_t height);

}  // namespace quorvel
