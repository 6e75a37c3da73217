// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quorvel::csource {

/// Bytes SniffPictureFile looks at: a file's first ones are enough.
inline constexpr std::size_t PictureSniffBytes = 32;

/// The kind of picture file the bytes start with ("PNG", "GIF", "JPEG", "BMP", "PNM", "TGA"),
/// or empty for anything else, text included. Judged by the content: PNG by its 8-byte
/// signature, GIF by "GIF87a"/"GIF89a", JPEG by FF D8 FF, BMP by "BM" and a known
/// information-header size, PNM by the binary kinds P5/P6 followed by white space. TGA has no
/// magic: it needs the name's extension ".tga" and a header that makes sense (colour-map
/// type, image type, depth, non-zero size). Plain-text PNM (P1 - P3) is text and is not
/// taken. A text that happens to start like a picture is told apart by the caller, when the
/// picture does not decode.
std::string_view SniffPictureFile(std::span<const std::uint8_t> head, std::string_view fileName);

}  // namespace quorvel::csource
