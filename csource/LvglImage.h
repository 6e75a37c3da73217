// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PixelImage.h"

namespace quorvel::csource {

/// The colour formats of LVGL 9 images that are written from the picture without a palette.
enum class LvglPixels {
  A1,
  A2,
  A4,
  A8,
  L8,
  AL88,
  Rgb565,
  Rgb565Swapped,
  Rgb565A8,
  Argb8565,
  Rgb888,
  Xrgb8888,
  Argb8888,
  Argb8888Premultiplied,
};

/// How a channel of 8 bits becomes a narrower one.
enum class Narrowing {
  Truncate,  ///< the low bits dropped (v >> (8 - bits)), as LVGL's and most converters do
  Nearest,   ///< the nearest representable value ((v * max + 127) / 255)
};

/// The LVGL format of a name: LVGL's own (in any case, with or without LV_COLOR_FORMAT_), or
/// the name of one of our pixel formats laid out the same way ("bgr888" is LVGL's RGB888).
std::optional<LvglPixels> FindLvglPixels(std::string_view name);
/// "RGB565", "ARGB8888_PREMULTIPLIED", ...: the name after LV_COLOR_FORMAT_.
std::string_view LvglPixelsName(LvglPixels format);
/// Whether the format keeps alpha; the others are laid over a background first.
bool LvglPixelsHaveAlpha(LvglPixels format);

struct LvglEncodeOptions {
  int StrideAlign = 1;                                  ///< rows start on multiples of this many bytes
  pixels::Rgba Background = pixels::PackRgba(0, 0, 0);  ///< under the pixels of formats without alpha
  Narrowing Rounding = Narrowing::Truncate;
  bool Composite = true;  ///< false: the picture was laid over already (dithered), colours taken as they are
};

/// The map of an LVGL image before any compression.
struct LvglMap {
  std::vector<std::uint8_t> Bytes;
  int StrideBytes = 0;      ///< of the first plane (RGB565A8's alpha plane follows with its own)
  bool Composited = false;  ///< a pixel that was not opaque was laid over the background
};

/// The picture's pixels as LVGL lays them out. Formats without alpha are laid over the
/// background with (c * a + bg * (255 - a)) >> 8 for every pixel, opaque ones included, which
/// is how LVGL's converter darkens 255 to 254; grey is the sRGB luminance of the colour.
/// Assumes a picture of at least one pixel and StrideAlign >= 1.
LvglMap EncodeLvglPixels(const pixels::PixelImage& picture, LvglPixels format, const LvglEncodeOptions& options);

/// sRGB relative luminance of an 8-bit colour (BT.709 weights on linear light), back in sRGB
/// and cut to 8 bits.
std::uint8_t LvglLuminance(std::uint8_t r, std::uint8_t g, std::uint8_t b);

}  // namespace quorvel::csource
