// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "PixelFormat.h"

namespace quorvel::pixels {

/// What a format name typed by a user stands for.
struct FormatNameMatch {
  const PixelFormat* Format = nullptr;  ///< nullptr: no format of that name
  std::string Note;        ///< when the name means another tool's layout that differs from ours of the same
                           ///< spelling, what was taken ("LVGL's RGB888: bgr888, bytes B, G, R"); when
                           ///< Format is nullptr for a name known to mean a layout we lack, why
  std::string Suggestion;  ///< when Format is nullptr: the nearest known name, or empty
};

/// Resolves a format name as users type it: our own names in any case ("RGB565", "Mono-LSB"),
/// LVGL's colour format names (RGB565_SWAPPED, ARGB8888, XRGB8888, RGB888, ARGB8565, L8, A1..A8,
/// I1..I8, AL88, also after LV_COLOR_FORMAT_) and ffmpeg's pixel format names (bgr24, rgb24,
/// rgb565le, rgb565be, monob, gray, pal8, ...). LVGL spells its names in capitals, and three of
/// them name other byte orders than ours (its RGB888 is B, G, R in memory): spelt exactly so, or
/// after LV_COLOR_FORMAT_, they mean LVGL's layout and Note says so; any other spelling means ours.
FormatNameMatch ResolveFormatName(std::string_view name);

/// "unknown format 'NAME'" with "; did you mean 'X'?" when a known name is near.
std::string UnknownFormatMessage(std::string_view name, const FormatNameMatch& match);

}  // namespace quorvel::pixels
