// SPDX-License-Identifier: GPL-3.0-or-later
#include "Containers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "ContainerDecoders.h"

namespace quorvel::pixels {

namespace {

std::uint32_t Be16(std::span<const std::uint8_t> b, std::size_t at) { return std::uint32_t{b[at]} << 8 | b[at + 1]; }
std::uint32_t Be32(std::span<const std::uint8_t> b, std::size_t at) { return Be16(b, at) << 16 | Be16(b, at + 2); }
std::uint32_t Le16(std::span<const std::uint8_t> b, std::size_t at) { return std::uint32_t{b[at + 1]} << 8 | b[at]; }
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) { return Le16(b, at + 2) << 16 | Le16(b, at); }

bool StartsWith(std::span<const std::uint8_t> b, std::string_view magic) {
  return b.size() >= magic.size() && std::memcmp(b.data(), magic.data(), magic.size()) == 0;
}

int Side(std::uint32_t v) { return v > 0x7FFFFFFFu ? 0 : static_cast<int>(v); }

ContainerInfo Png(std::span<const std::uint8_t> b) {
  ContainerInfo info{ContainerKind::Png, "PNG"};
  if (b.size() >= 26 && std::memcmp(b.data() + 12, "IHDR", 4) == 0) {
    info.Width = Side(Be32(b, 16));
    info.Height = Side(Be32(b, 20));
    info.HasAlpha = b[25] == 4 || b[25] == 6;
    // A palette or grey picture gets its transparency from a tRNS chunk before the data.
    for (std::size_t at = 8; at + 8 <= b.size();) {
      const std::uint32_t length = Be32(b, at);
      if (std::memcmp(b.data() + at + 4, "IDAT", 4) == 0) break;
      if (std::memcmp(b.data() + at + 4, "tRNS", 4) == 0) info.HasAlpha = true;
      if (length > b.size() - at - 8 || b.size() - at - 8 - length < 4) break;
      at += 12 + length;
    }
  }
  return info;
}

ContainerInfo Gif(std::span<const std::uint8_t> b) {
  ContainerInfo info{ContainerKind::Gif, "GIF"};
  if (b.size() < 13) return info;
  info.Width = static_cast<int>(Le16(b, 6));
  info.Height = static_cast<int>(Le16(b, 8));
  std::size_t at = 13 + ((b[10] & 0x80) ? 3u << ((b[10] & 7) + 1) : 0u);
  // Extensions before the first image: a graphic control block may name a transparent colour.
  while (at + 2 < b.size() && b[at] == 0x21) {
    const std::uint8_t label = b[at + 1];
    at += 2;
    if (label == 0xF9 && at + 1 < b.size() && b[at] == 4) info.HasAlpha = info.HasAlpha || (b[at + 1] & 1) != 0;
    while (at < b.size() && b[at] != 0) at += 1u + b[at];
    ++at;
  }
  return info;
}

ContainerInfo Jpeg(std::span<const std::uint8_t> b) {
  ContainerInfo info{ContainerKind::Jpeg, "JPEG"};
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xFF) break;
    const std::uint8_t marker = b[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 <= b.size()) {
        info.Height = static_cast<int>(Be16(b, at + 5));
        info.Width = static_cast<int>(Be16(b, at + 7));
      }
      break;
    }
    if (marker == 0xDA || marker == 0xD9) break;
    at += 2 + Be16(b, at + 2);
  }
  return info;
}

bool IsKnownBmpHeader(std::uint32_t size) {
  return size == 12 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

ContainerInfo Bmp(std::span<const std::uint8_t> b) {
  ContainerInfo info{ContainerKind::Bmp, "BMP"};
  const std::uint32_t header = Le32(b, 14);
  if (header == 12 && b.size() >= 26) {
    info.Width = static_cast<int>(Le16(b, 18));
    info.Height = static_cast<int>(Le16(b, 20));
    info.HasAlpha = Le16(b, 24) == 32;
  } else if (b.size() >= 30) {
    const auto width = static_cast<std::int32_t>(Le32(b, 18));
    const auto height = static_cast<std::int32_t>(Le32(b, 22));  // negative: rows top-down
    info.Width = width < 0 ? 0 : width;
    info.Height = height == INT32_MIN ? 0 : height < 0 ? -height : height;
    info.HasAlpha = Le16(b, 28) == 32;
  }
  return info;
}

/// Skips blanks and # comments of a netpbm header, then reads a decimal number.
bool NetpbmNumber(std::span<const std::uint8_t> b, std::size_t& at, std::uint32_t& value) {
  while (at < b.size()) {
    if (b[at] == '#') {
      while (at < b.size() && b[at] != '\n' && b[at] != '\r') ++at;
    } else if (b[at] == ' ' || b[at] == '\t' || b[at] == '\n' || b[at] == '\r' || b[at] == '\v' || b[at] == '\f') {
      ++at;
    } else {
      break;
    }
  }
  if (at >= b.size() || b[at] < '0' || b[at] > '9') return false;
  std::uint64_t v = 0;
  while (at < b.size() && b[at] >= '0' && b[at] <= '9' && v <= 0xFFFFFFFFu) v = v * 10 + (b[at++] - '0');
  if (v > 0x7FFFFFFF) return false;
  value = static_cast<std::uint32_t>(v);
  return true;
}

ContainerInfo Netpbm(std::span<const std::uint8_t> b) {
  ContainerInfo info{ContainerKind::Pnm, "PNM"};
  if (b[1] == '7') {
    const PamHeader header = ReadPamHeader(b);
    if (header.Error.empty()) {
      info.Width = Side(header.Width);
      info.Height = Side(header.Height);
      info.HasAlpha = header.Depth == 2 || header.Depth == 4;
    }
    return info;
  }
  std::size_t at = 2;
  std::uint32_t width = 0, height = 0;
  if (NetpbmNumber(b, at, width) && NetpbmNumber(b, at, height)) {
    info.Width = static_cast<int>(width);
    info.Height = static_cast<int>(height);
  }
  return info;
}

ContainerInfo Tga(std::span<const std::uint8_t> b) {
  ContainerInfo info{ContainerKind::Tga, "TGA"};
  if (b.size() >= 18) {
    info.Width = static_cast<int>(Le16(b, 12));
    info.Height = static_cast<int>(Le16(b, 14));
    info.HasAlpha = b[16] == 32 || (b[17] & 0x0F) != 0;
  }
  return info;
}

ContainerInfo Pixdata(std::span<const std::uint8_t> b) {
  ContainerInfo info{ContainerKind::GdkPixbuf, "gdk-pixbuf"};
  if (b.size() >= 24) {
    info.Width = Side(Be32(b, 16));
    info.Height = Side(Be32(b, 20));
    info.HasAlpha = (Be32(b, 8) & 0xFF) == 2;
  }
  return info;
}

bool IsBlank(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/// A version 2 TGA file ends with this footer; older ones have no mark at all.
constexpr std::string_view TgaFooter{"TRUEVISION-XFILE.\0", 18};

std::string CutShortError(std::string_view name, std::uint64_t needed, std::size_t size) {
  return "the " + std::string(name) + " file is cut short: its pixels need " + std::to_string(needed) +
         " bytes, it has " + std::to_string(size);
}

/// stb_image reads uncompressed BMP and TGA rows past the end of the bytes as zeros and calls
/// the picture good; a file cut short is refused here first.
std::string CutShort(std::span<const std::uint8_t> b, const ContainerInfo& info) {
  const std::uint32_t bmpHeader = info.Kind == ContainerKind::Bmp ? Le32(b, 14) : 0;
  if (info.Kind == ContainerKind::Bmp && b.size() >= (bmpHeader == 12 ? 26u : 34u)) {
    const std::uint32_t bits = bmpHeader == 12 ? Le16(b, 24) : Le16(b, 28);
    const std::uint32_t compression = bmpHeader == 12 ? 0 : Le32(b, 30);
    if (compression != 0 && compression != 3 && compression != 6) return {};  // stb_image names these itself
    const std::uint64_t rowBytes = (std::uint64_t{static_cast<std::uint32_t>(info.Width)} * bits + 31) / 32 * 4;
    const std::uint64_t needed = std::uint64_t{Le32(b, 10)} + rowBytes * static_cast<std::uint32_t>(info.Height);
    if (needed > b.size()) return CutShortError(info.Name, needed, b.size());
  }
  if (info.Kind == ContainerKind::Tga && b.size() >= 18 && b[2] >= 1 && b[2] <= 3) {  // uncompressed
    const std::uint64_t mapBytes = b[1] ? std::uint64_t{Le16(b, 5)} * ((b[7] + 7u) / 8) : 0;
    const std::uint64_t needed =
        18 + std::uint64_t{b[0]} + mapBytes + std::uint64_t{Le16(b, 12)} * Le16(b, 14) * ((b[16] + 7u) / 8);
    // The footer of a version 2 file (two offsets and the mark) is no part of the pixels.
    const bool footer = b.size() >= 26 + TgaFooter.size() &&
                        std::memcmp(b.data() + b.size() - TgaFooter.size(), TgaFooter.data(), TgaFooter.size()) == 0;
    const std::size_t available = b.size() - (footer ? 26 : 0);
    if (needed > available) return CutShortError(info.Name, needed, available) + (footer ? " before its footer" : "");
  }
  if (info.Kind == ContainerKind::Tga && b.size() >= 18 && b[2] >= 9 && b[2] <= 11) {  // run-length encoded
    // stb_image reads the packets past the end of the bytes as zeros too: the packets are
    // walked here until every pixel has one, each header byte giving 1 to 128 pixels, one
    // value repeated (high bit set) or as many values.
    const std::uint64_t mapBytes = b[1] ? std::uint64_t{Le16(b, 5)} * ((b[7] + 7u) / 8) : 0;
    const std::uint64_t pixelBytes = (b[16] + 7u) / 8;
    const std::uint64_t pixels = std::uint64_t{Le16(b, 12)} * Le16(b, 14);
    const bool footer = b.size() >= 26 + TgaFooter.size() &&
                        std::memcmp(b.data() + b.size() - TgaFooter.size(), TgaFooter.data(), TgaFooter.size()) == 0;
    const std::uint64_t available = b.size() - (footer ? 26 : 0);
    std::uint64_t at = 18 + std::uint64_t{b[0]} + mapBytes;
    std::uint64_t done = 0;
    while (done < pixels && at < available) {
      const std::uint8_t packet = b[at++];
      const std::uint64_t count = (packet & 0x7Fu) + 1;
      at += (packet & 0x80) ? pixelBytes : count * pixelBytes;
      if (at > available) break;
      done += count;
    }
    if (done < pixels && pixelBytes > 0)
      return "the TGA file is cut short: its run-length data ends after " + std::to_string(std::min(done, pixels)) +
             " of its " + std::to_string(pixels) + " pixels";
  }
  return {};
}

/// The stb_image of Debian 12 (2.27) builds a JPEG Huffman table from its 16 counts without
/// checking that they add up to no more than 256 codes, and writes past the table when they do.
/// Every DHT segment stb_image would reach is checked here first, following its own walk:
/// segments back to back (junk skipped up to the next 0xFF in the header), entropy-coded data
/// up to the first marker that is neither stuffing (FF 00) nor a restart (FF D0 .. FF D7).
std::string OversizedHuffmanTable(std::span<const std::uint8_t> b) {
  std::size_t at = 2;
  while (at < b.size()) {
    while (at < b.size() && b[at] != 0xFF) ++at;
    while (at < b.size() && b[at] == 0xFF) ++at;
    if (at >= b.size()) break;
    const std::uint8_t marker = b[at++];
    if (marker == 0xD9) break;
    if (marker == 0xD8 || marker == 0x01 || marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (at + 2 > b.size()) break;
    const std::size_t length = Be16(b, at);
    const std::size_t end = std::min(b.size(), at + length);
    if (marker == 0xC4) {
      // Tables one after the other while the segment's count lasts, as stb_image reads them;
      // it reads the bytes past the end of the file as zeros.
      const auto byteAt = [&](std::size_t k) -> std::size_t { return k < b.size() ? b[k] : 0; };
      std::int64_t left = static_cast<std::int64_t>(length) - 2;
      std::size_t table = at + 2;
      while (left > 0 && table < b.size()) {
        const std::size_t q = byteAt(table);
        if ((q >> 4) > 1 || (q & 15) > 3) break;  // stb_image refuses this header itself
        std::size_t codes = 0;
        for (std::size_t i = 1; i <= 16; ++i) codes += byteAt(table + i);
        if (codes > 256)
          return "the JPEG file cannot be read: a Huffman table of " + std::to_string(codes) + " codes, more than 256";
        table += 17 + codes;
        left -= static_cast<std::int64_t>(17 + codes);
      }
    }
    at = end;
    if (marker == 0xDA) {  // entropy-coded data follows the scan header
      while (at + 1 < b.size()) {
        if (b[at] != 0xFF) {
          ++at;
          continue;
        }
        std::size_t next = at + 1;
        while (next < b.size() && b[next] == 0xFF) ++next;
        if (next < b.size() && b[next] != 0x00 && (b[next] < 0xD0 || b[next] > 0xD7)) break;
        at = next + 1;
      }
    }
  }
  return {};
}

}  // namespace

std::optional<ContainerInfo> SniffTgaHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 18) return std::nullopt;
  const std::uint8_t mapType = bytes[1], imageType = bytes[2], mapEntryBits = bytes[7], pixelBits = bytes[16];
  const bool mapped = imageType == 1 || imageType == 9;
  const bool typeKnown = (imageType >= 1 && imageType <= 3) || (imageType >= 9 && imageType <= 11);
  const bool bitsKnown = pixelBits == 8 || pixelBits == 15 || pixelBits == 16 || pixelBits == 24 || pixelBits == 32;
  const bool mapKnown =
      mapType == 0 ? !mapped
                   : mapType == 1 && Le16(bytes, 5) > 0 &&
                         (mapEntryBits == 15 || mapEntryBits == 16 || mapEntryBits == 24 || mapEntryBits == 32);
  if (!typeKnown || !bitsKnown || !mapKnown || Le16(bytes, 12) == 0 || Le16(bytes, 14) == 0) return std::nullopt;
  return Tga(bytes);
}

std::optional<ContainerInfo> SniffContainer(std::span<const std::uint8_t> bytes) {
  if (StartsWith(bytes, "\x89PNG\r\n\x1A\n")) return Png(bytes);
  if (StartsWith(bytes, "GIF87a") || StartsWith(bytes, "GIF89a")) return Gif(bytes);
  if (StartsWith(bytes, "\xFF\xD8\xFF")) return Jpeg(bytes);
  if (StartsWith(bytes, "GdkP")) return Pixdata(bytes);
  // "BM" and "P6" alone are two letters any text may start with: the BMP header's own size
  // field and the blank after the netpbm magic have to agree too.
  if (StartsWith(bytes, "BM") && bytes.size() >= 18 && IsKnownBmpHeader(Le32(bytes, 14))) return Bmp(bytes);
  if (bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7' && IsBlank(bytes[2]))
    return Netpbm(bytes);
  if (bytes.size() >= 18 + TgaFooter.size() &&
      std::memcmp(bytes.data() + bytes.size() - TgaFooter.size(), TgaFooter.data(), TgaFooter.size()) == 0)
    return Tga(bytes);
  return std::nullopt;
}

DecodeResult DecodeContainer(std::span<const std::uint8_t> bytes) {
  const std::optional<ContainerInfo> info = SniffContainer(bytes);
  if (!info) return DecodeFailure("the bytes do not start like a PNG, BMP, GIF, JPEG, PNM, TGA or gdk-pixbuf file");
  return DecodeContainer(bytes, info->Kind);
}

DecodeResult DecodeContainer(std::span<const std::uint8_t> bytes, ContainerKind kind) {
  const std::optional<ContainerInfo> info = SniffContainer(bytes);
  if (kind == ContainerKind::Tga ? info && info->Kind != kind : !info || info->Kind != kind)
    return DecodeFailure("the bytes do not start like the file type asked for");
  switch (kind) {
    case ContainerKind::GdkPixbuf:
      return DecodeGdkPixdata(bytes);
    case ContainerKind::Pnm:
      return DecodeNetpbm(bytes);
    default:
      break;
  }
  const ContainerInfo header = kind == ContainerKind::Tga ? Tga(bytes) : *info;
  if (std::string error = CutShort(bytes, header); !error.empty()) return DecodeFailure(std::move(error));
  // stb_image tries its JPEG reader first on anything it asked to read, and that reader takes
  // any bytes that start with 0xFF (repeated) and 0xD8: whatever the kind, those are checked.
  std::size_t lead = 0;
  while (lead < bytes.size() && bytes[lead] == 0xFF) ++lead;
  if (lead > 0 && lead < bytes.size() && bytes[lead] == 0xD8)
    if (std::string error = OversizedHuffmanTable(bytes.subspan(lead - 1)); !error.empty())
      return DecodeFailure(std::move(error));
  return DecodeWithStbImage(bytes, header);
}

std::string CheckContainerSize(std::string_view name, std::int64_t width, std::int64_t height) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width < 1 || height < 1) return "the " + std::string(name) + " header gives a size of " + size + " pixels";
  if (width > MaxContainerSide || height > MaxContainerSide ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > MaxContainerPixels)
    return "the " + std::string(name) + " header claims " + size +
           " pixels, more than is unpacked (65535 a side, 67108864 in all)";
  return {};
}

DecodedPicture EmptyPicture(int width, int height) {
  DecodedPicture picture;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  picture.Image.Width = width;
  picture.Image.Height = height;
  picture.Image.Pixels.assign(count, 0);
  picture.SourceElement.assign(count, NoSourceElement);
  return picture;
}

DecodeResult DecodeFailure(std::string error) {
  DecodeResult result;
  result.Error = std::move(error);
  return result;
}

}  // namespace quorvel::pixels
