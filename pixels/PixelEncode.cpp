// SPDX-License-Identifier: GPL-3.0-or-later
// EncodePixels: the decoder's table read the other way, for round trips and the source writers.
#include <cstdint>
#include <vector>

#include "FormatCodec.h"
#include "PixelLayout.h"

namespace quorvel::pixels {

namespace {

/// The w-bit value nearest to the 8-bit v, which the decoder's bit replication turns back into
/// v or the representable value next to it.
std::uint32_t Narrow(std::uint32_t v, int width, bool cut) {
  // Cutting keeps the top bits: 200 at 5 bits gives 25, which widens back to 206.
  if (cut) return v >> (8 - width);
  const std::uint32_t top = (1u << width) - 1;
  // Rounding scales 0..255 onto 0..top. For 200 at 5 bits, (6200 + 127) / 255 = 24, which widens
  // to 198, nearer to 200 than the cut result.
  return (v * top + 127) / 255;
}

std::uint32_t Place(std::uint32_t v, ChannelBits bits, bool cut) {
  // An absent channel contributes no bits.
  return bits.Width == 0 ? 0 : Narrow(v, bits.Width, cut) << bits.Shift;
}

/// Rec. 601 luma, the weights the usual converters use for grey and 1-bit output.
std::uint32_t Luma(Rgba c) {
  const std::uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  // Adding 500 rounds to nearest; white gives (1000 * 255 + 500) / 1000 = 255.
  return (299 * r + 587 * g + 114 * b + 500) / 1000;
}

// Uses the squared distance over all four bytes, alpha included. Ties keep the earliest entry, an
// exact match ends the search, and an empty palette gives 0.
std::uint32_t NearestIndex(Rgba c, const std::vector<Rgba>& palette) {
  std::uint32_t best = 0;
  std::uint64_t bestDistance = UINT64_MAX;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    std::uint64_t distance = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const int d = static_cast<int>((c >> shift) & 0xFF) - static_cast<int>((palette[i] >> shift) & 0xFF);
      distance += static_cast<std::uint64_t>(d * d);
    }
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<std::uint32_t>(i);
      if (distance == 0) break;
    }
  }
  return best;
}

constexpr std::size_t MaxEncodedBytes = std::size_t{1} << 30;

}  // namespace

// Returns an empty vector on any refusal: a bad layout, an element width other than 8, 16 or 32,
// an image whose size differs from the layout's, an indexed format with no palette colours, or
// more than MaxEncodedBytes.
std::vector<std::uint32_t> EncodePixels(const PixelImage& image, const PixelLayout& layout, int elementBits, bool cut) {
  if (!CheckLayout(layout).empty()) return {};
  if (elementBits != 8 && elementBits != 16 && elementBits != 32) return {};
  if (image.Width != layout.Width || image.Height != layout.Height ||
      image.Pixels.size() != static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height))
    return {};
  const PixelFormat& format = *layout.Format;
  const FormatCodec& codec = *CodecOf(layout.Format);
  std::vector<Rgba> palette;
  if (format.Indexed) {
    palette = layout.PaletteColours;
    if (palette.empty()) return {};
    // Surplus entries are dropped as the decoder does, so an inline palette holds at most 1 <<
    // BitsPerPixel entries.
    if (palette.size() > (std::size_t{1} << format.BitsPerPixel)) palette.resize(std::size_t{1} << format.BitsPerPixel);
  }

  // A source of more than a gigabyte is no C array anyone compiles; a huge stride asked for by
  // mistake must not take that memory.
  const std::size_t needed = NeededBytes(layout);
  // NeededBytes saturates on overflow, so an unrepresentable size also lands here.
  if (needed > MaxEncodedBytes) return {};
  // Zero-filled because sub-byte and vertical pixels are ORed in, and padding and unwritten
  // palette slots must stay 0.
  std::vector<std::uint8_t> bytes(needed, 0);
  std::size_t at = layout.OffsetBytes;
  // Written blue, green, red, alpha, the order PlanDecode reads back. A palette shorter than 1 <<
  // BitsPerPixel leaves the remaining slots zero.
  if (layout.Palette == PaletteSource::InlineBgra) {
    for (Rgba c : palette) {
      bytes[at + 0] = static_cast<std::uint8_t>(c >> 16);
      bytes[at + 1] = static_cast<std::uint8_t>(c >> 8);
      bytes[at + 2] = static_cast<std::uint8_t>(c);
      bytes[at + 3] = static_cast<std::uint8_t>(c >> 24);
      at += 4;
    }
  }
  const std::size_t start = layout.OffsetBytes + InlinePaletteBytes(layout);
  const std::size_t stride = RowBytes(layout);
  const int bits = format.BitsPerPixel;
  const std::uint32_t valueMask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  // The same choice as the decoder's plan: word order applies when one element is exactly one
  // pixel.
  const bool bigEndian = elementBits == bits ? codec.WordsBigEndian : codec.BytesBigEndian;

  Rgba lastColour = 0;
  // Seeds the cache for the colour 0 that lastColour starts at, so a leading run of transparent
  // black needs no search.
  std::uint32_t lastIndex = palette.empty() ? 0 : NearestIndex(0, palette);
  for (int y = 0; y < image.Height; ++y) {
    for (int x = 0; x < image.Width; ++x) {
      const Rgba c = image.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width) +
                                  static_cast<std::size_t>(x)];
      std::uint32_t value;
      if (format.Indexed) {
        if (c != lastColour) lastIndex = NearestIndex(c, palette), lastColour = c;
        value = lastIndex;
      } else {
        // Grey formats use the same bits for all three colour channels, so writing the luma into
        // the red channel's bits gives the decoder one grey for red, green and blue.
        value = codec.Gray ? Place(Luma(c), codec.Red, cut)
                           : Place(c & 0xFF, codec.Red, cut) | Place((c >> 8) & 0xFF, codec.Green, cut) |
                                 Place((c >> 16) & 0xFF, codec.Blue, cut);
        value |= Place(c >> 24, codec.Alpha, cut);
        // Only non-indexed values are inverted here, with the same mask the decoder XORs with.
        if (codec.Invert) value ^= valueMask;
      }

      if (codec.Vertical) {
        bytes[start + static_cast<std::size_t>(y >> 3) * stride + static_cast<std::size_t>(x)] |=
            static_cast<std::uint8_t>((value & 1u) << (y & 7));
      } else if (bits >= 8) {
        const int unit = bits / 8;
        std::uint8_t* p = &bytes[start + static_cast<std::size_t>(y) * stride +
                                 static_cast<std::size_t>(x) * static_cast<std::size_t>(unit)];
        // The order the decoder reassembles: big-endian puts the high byte first.
        for (int i = 0; i < unit; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * (bigEndian ? unit - 1 - i : i)));
      } else {
        const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
        const auto within = static_cast<int>(bit & 7);
        const int shift = codec.MsbFirst ? 8 - bits - within : within;
        // The same shift the decoder reads with, ORed into a byte that may already hold the row's
        // earlier pixels.
        bytes[start + static_cast<std::size_t>(y) * stride + (bit >> 3)] |= static_cast<std::uint8_t>(value << shift);
      }
    }
  }

  const std::size_t elementBytes = static_cast<std::size_t>(elementBits / 8);
  // Bytes are packed little-endian into elements, the inverse of ByteReader. The count rounds up,
  // so 5 bytes in 16-bit elements give 3 elements, the last with a high byte of 0.
  std::vector<std::uint32_t> elements((bytes.size() + elementBytes - 1) / elementBytes, 0);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    elements[i / elementBytes] |= std::uint32_t{bytes[i]} << (8 * (i % elementBytes));
  return elements;
}

}  // namespace quorvel::pixels
