#pragma once

#include <array>
#include <cstdint>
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

/// Creates fileName, or replaces an existing file, and writes the BMP of WriteBitmap into it.
/// Refuses sizes as WriteBitmap does, without creating or cutting the file. Raises
/// CannotCreateFile(fileName) when the file cannot be created, and StreamWriteError() when a
/// write or the close fails; the file is closed and keeps what was written.
void SaveBitmapFile(const std::string& fileName, const Surface& surface, std::int32_t width, std::int32_t height);

}  // namespace quorvel
