#pragma once

#include "ByteSink.h"
#include "PixelImage.h"

namespace quorvel {

/// Writes the picture as an 8-bit RGBA PNG, top row first, alpha kept. Raises
/// quorvel::Exception for an empty picture or with libpng's message, and StreamWriteError()
/// when the sink refuses a write.
void WriteRgbaPng(ByteSink& sink, const pixels::PixelImage& image);

/// Writes the picture as the windows' bitmaps are written: 54 bytes of headers, then 32 bits a
/// pixel (bytes B, G, R, 0), bottom row first; alpha is dropped, as in those files. Raises
/// quorvel::Exception for an empty picture and StreamWriteError() when the sink refuses a write.
void WriteRgbBitmap(ByteSink& sink, const pixels::PixelImage& image);

}  // namespace quorvel
