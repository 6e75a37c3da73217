// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ByteSink.h"
#include "PixelImage.h"

namespace quorvel {

/// Writes the picture as an 8-bit RGBA PNG, top row first, alpha kept. Raises
/// quorvel::Exception for an empty picture or with libpng's message, and StreamWriteError()
/// when the sink refuses a write.
void WriteRgbaPng(ByteSink& sink, const pixels::PixelImage& image);

}  // namespace quorvel
