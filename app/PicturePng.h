// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "PixelImage.h"

namespace quorvel {

/// Writes the picture as an 8-bit RGBA PNG (alpha kept) through the toolkit's PNG codec.
/// Raises as the bitmap save does: CannotCreateFile(fileName) or StreamWriteError().
void SavePicturePngFile(const std::string& fileName, const pixels::PixelImage& image);

}  // namespace quorvel
