// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quorvel {

/// The note the Compile mode gives when its source states a picture that [ Compile ] does not
/// draw (an LVGL descriptor, XBM, XPM, a GIMP or gdk-pixbuf header, a raylib format...): "note:
/// 'x.c' declares an LVGL RGB565 image 'hills' 32 x 24; to draw it: quorvel-convert --decode x.c
/// --png hills.png". Empty for every other source, and for one that cannot be read.
///
/// The array reader is slow next to the Compile scan, so it runs only on a source whose first
/// and last 64 KiB hold a word such statements are made of (lv_image_dsc_t, LV_COLOR_FORMAT_,
/// _bits, XPM, header_data, ...), and only up to kMostNoteSourceBytes.
std::string StatedPictureNote(const std::string& sourcePath);

/// Sources larger than this get no note: reading one takes seconds.
inline constexpr unsigned long long kMostNoteSourceBytes = 16ull << 20;

/// Whether bytes (a source's first and last bytes) hold a word of the statements that give a
/// picture's format: the cheap test that decides whether the reader runs.
bool MayStatePicture(std::string_view bytes);

}  // namespace quorvel
