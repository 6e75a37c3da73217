// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureSniffer.h"

#include <cstring>

namespace quorvel::csource {

namespace {

// Returns false when head is shorter than the magic.
bool StartsWith(std::span<const std::uint8_t> head, std::string_view magic) {
  return head.size() >= magic.size() && std::memcmp(head.data(), magic.data(), magic.size()) == 0;
}

// The caller must make sure bytes at through at + 3 exist.
std::uint32_t LittleEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
         std::uint32_t{bytes[at + 3]} << 24;
}

bool IsSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool HasTgaExtension(std::string_view name) {
  if (name.size() < 4) return false;
  const std::string_view ext = name.substr(name.size() - 4);
  // OR-ing 0x20 folds ASCII case, so ".TGA" and ".Tga" are accepted as well.
  return ext[0] == '.' && (ext[1] | 0x20) == 't' && (ext[2] | 0x20) == 'g' && (ext[3] | 0x20) == 'a';
}

// Checks the fixed 18-byte header. The width and height are little-endian 16-bit values at offsets
// 12 and 14.
bool IsTgaHeader(std::span<const std::uint8_t> h) {
  if (h.size() < 18) return false;
  const std::uint8_t colourMapType = h[1], imageType = h[2], depth = h[16];
  const bool knownType =
      imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 || imageType == 10 || imageType == 11;
  const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
  const unsigned width = h[12] | h[13] << 8, height = h[14] | h[15] << 8;
  return colourMapType <= 1 && knownType && knownDepth && width > 0 && height > 0;
}

}  // namespace

std::string_view SniffPictureFile(std::span<const std::uint8_t> head, std::string_view fileName) {
  // Signatures are tried first. TGA, the weakest check, comes last.
  if (StartsWith(head, "\x89PNG\r\n\x1A\n")) return "PNG";
  if (StartsWith(head, "GIF87a") || StartsWith(head, "GIF89a")) return "GIF";
  if (StartsWith(head, "\xFF\xD8\xFF")) return "JPEG";
  // The size check makes offsets 14 to 17 readable for the header-size word.
  if (StartsWith(head, "BM") && head.size() >= 18) {
    const std::uint32_t infoSize = LittleEndian32(head, 14);
    if (infoSize == 12 || infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64 || infoSize == 108 ||
        infoSize == 124)
      return "BMP";
  }
  if (head.size() >= 3 && head[0] == 'P' && (head[1] == '5' || head[1] == '6') && IsSpace(head[2])) return "PNM";
  if (HasTgaExtension(fileName) && IsTgaHeader(head)) return "TGA";
  // An empty view means no picture kind was recognised.
  return {};
}

}  // namespace quorvel::csource
