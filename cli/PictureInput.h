// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <istream>
#include <string>

namespace quorvel {

/// The bytes of a picture file for --to-c, judged by their first bytes before the rest is read.
struct PictureInput {
  std::string Bytes;    ///< every byte, when neither Error nor Refusal is set
  int Error = 0;        ///< the errno of a failed open or read
  std::string Refusal;  ///< why the input is no picture this converter decodes, said without reading it all
};

/// Reads a picture: its first 64 KiB (or all of it, when shorter), then, when they start like a
/// picture file (a container's magic, or a TGA header whose fields are all valid), the rest up
/// to the most bytes a picture of the header's size can take (12 bytes a pixel and 16 MiB over,
/// for the largest size decoded when the header does not tell). Refused: first bytes that start
/// like no picture, a header claiming more pixels than are decoded, more bytes than the bound (a
/// regular file by its size, before reading further; a stream once it has given them).
PictureInput ReadPictureFile(const std::string& path);
PictureInput ReadPictureStream(std::istream& in);

}  // namespace quorvel
