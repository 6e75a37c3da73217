// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "PixelLayout.h"

namespace quorvel::pixels {

/// Whole files and streams that an array may hold instead of raw pixels.
enum class ContainerKind { Png, Bmp, Gif, Jpeg, Pnm, Tga, GdkPixbuf };

/// What the first bytes of an array say it holds, from the magic and header alone.
struct ContainerInfo {
  ContainerKind Kind;
  std::string_view Name;   ///< "PNG", "BMP", "GIF", "JPEG", "PNM", "TGA", "gdk-pixbuf"
  int Width = 0;           ///< from the header; 0 where the header was not read far enough
  int Height = 0;
  bool HasAlpha = false;
};

/// The container the bytes start with, if any. TGA has no magic: it is found only by the
/// footer of version 2 files, else only when asked for by kind. "BM" and "P1".."P7" count only
/// with a known BMP header size or a blank after the netpbm magic.
std::optional<ContainerInfo> SniffContainer(std::span<const std::uint8_t> bytes);

/// A TGA header at the start of the bytes whose fields all hold values the format defines
/// (image type, pixel depth, colour map), with a size of at least 1 x 1; nothing otherwise. The
/// way to judge a file without footer by its first 18 bytes.
std::optional<ContainerInfo> SniffTgaHeader(std::span<const std::uint8_t> bytes);

/// Decodes the whole container: PNG, BMP, GIF (first frame), JPEG and TGA with stb_image;
/// every netpbm form (P1 to P7: stb_image reads only two and takes a cut file for whole) and
/// the gdk-pixbuf stream (header, rowstride, raw or RLE rows) natively. Pixels have
/// SourceElement NoSourceElement except for the gdk-pixbuf stream, whose pixels map back to
/// the bytes they came from. A header claiming more than 65535 pixels a side or 64 Mi pixels
/// in all is refused before anything is allocated; a truncated or damaged file with the
/// library's reason. Never reads past the bytes.
DecodeResult DecodeContainer(std::span<const std::uint8_t> bytes);

/// The same, for a container the caller names: the way to read a TGA file without footer.
/// Refuses bytes that sniff as another kind.
DecodeResult DecodeContainer(std::span<const std::uint8_t> bytes, ContainerKind kind);

/// GIMP's "C source header" pixels: header_data of 4 printable characters a pixel (6-bit
/// groups plus 33), width x height pixels, R, G, B. SourceElement is the index of the
/// pixel's first character in the string.
DecodeResult DecodeGimpHeaderData(std::string_view headerData, int width, int height);

/// An XPM picture from its strings: "W H ncolors cpp", the colour lines ("c #RRGGBB", colour
/// names of X11's table that people use, "None" transparent), then one string per row.
/// SourceElement is the index of the string of the pixel's row (rows are whole strings).
DecodeResult DecodeXpm(std::span<const std::string> strings);

}  // namespace quorvel::pixels
