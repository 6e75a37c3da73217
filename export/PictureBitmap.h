// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "ByteSink.h"
#include "PixelImage.h"

namespace quorvel {

/// Writes a decoded picture as the 32-bit BMP the windows write (54 bytes of headers, then
/// bytes B, G, R, 0 per pixel, bottom row first). The format has no alpha: each pixel keeps
/// its colour channels and loses its alpha. Raises as WriteBitmap does: quorvel::Exception for
/// an empty or too large picture (before writing), StreamWriteError() when the sink refuses.
void WritePictureBitmap(ByteSink& sink, const pixels::PixelImage& image);

/// Creates or replaces fileName with WritePictureBitmap's bytes. Raises
/// CannotCreateFile(fileName) when the file cannot be created and StreamWriteError() when a
/// write or the close fails, as the bitmap save of the render window does.
void SavePictureBitmapFile(const std::string& fileName, const pixels::PixelImage& image);

}  // namespace quorvel
