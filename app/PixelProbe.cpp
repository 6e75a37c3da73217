// SPDX-License-Identifier: GPL-3.0-or-later
#include "PixelProbe.h"

#include "FormatCodec.h"

namespace quorvel {

namespace {

// Appends a channel as name, width and value over maximum, as "R5 31/31" for a 5-bit field at
// shift 11 of 0xF800. A zero-width channel adds nothing, and a 32-bit one takes the full mask
// because a shift by 32 is undefined.
void AddField(std::string& out, const char* name, pixels::ChannelBits bits, std::uint32_t value) {
  if (bits.Width == 0) return;
  const std::uint32_t mask = bits.Width >= 32 ? 0xFFFFFFFFu : (1u << bits.Width) - 1;
  if (!out.empty()) out += "  ";
  out += name;
  out += std::to_string(bits.Width) + " " + std::to_string((value >> bits.Shift) & mask) + "/" + std::to_string(mask);
}

}  // namespace

std::optional<PixelProbe> ProbePixel(const pixels::ElementSpan& elements, const pixels::PixelLayout& layout, int x,
                                     int y) {
  if (!pixels::CheckLayout(layout).empty() || x < 0 || y < 0 || x >= layout.Width || y >= layout.Height)
    return std::nullopt;
  // shift is the log2 of the element's bytes; other element widths cannot be probed.
  int shift;
  switch (elements.ElementBits) {
    case 8:
      shift = 0;
      break;
    case 16:
      shift = 1;
      break;
    case 32:
      shift = 2;
      break;
    default:
      return std::nullopt;
  }
  const pixels::FormatCodec& codec = *pixels::CodecOf(layout.Format);
  const int bits = layout.Format->BitsPerPixel;
  const std::uint64_t available = static_cast<std::uint64_t>(elements.Values.size()) << shift;
  // Byte k of the elements read as one byte stream, low byte first within each element: with
  // 16-bit elements, k = 3 is bits 8 to 15 of element 1.
  const auto byteAt = [&](std::uint64_t k) -> std::uint32_t {
    return (elements.Values[k >> shift] >> ((k & ((1u << shift) - 1)) * 8)) & 0xFFu;
  };
  // Pixel rows start after the offset and any inline palette.
  const std::uint64_t start = layout.OffsetBytes + pixels::InlinePaletteBytes(layout);
  const std::uint64_t stride = pixels::RowBytes(layout);
  PixelProbe probe;
  std::uint64_t first = 0, last = 0;
  if (codec.Vertical) {
    // Vertical formats hold eight pixels of a column in each byte: x = 5, y = 10 reads byte row 1,
    // column 5, bit 2.
    first = last = start + static_cast<std::uint64_t>(y >> 3) * stride + static_cast<std::uint64_t>(x);
    if (first >= available) return std::nullopt;
    probe.Bit = y & 7;
    probe.Value = (byteAt(first) >> probe.Bit) & 1u;
  } else if (bits >= 8) {
    const int unit = bits / 8;
    first = start + static_cast<std::uint64_t>(y) * stride + static_cast<std::uint64_t>(x) * unit;
    last = first + unit - 1;
    if (last >= available) return std::nullopt;
    // A pixel exactly one element wide follows the word order; other pixels follow the byte order.
    const bool bigEndian = (8 << shift) == bits ? codec.WordsBigEndian : codec.BytesBigEndian;
    for (int i = 0; i < unit; ++i) {
      if (bigEndian)
        probe.Value = probe.Value << 8 | byteAt(first + i);
      else
        probe.Value |= byteAt(first + i) << (8 * i);
    }
  } else {
    const std::uint64_t bit = static_cast<std::uint64_t>(x) * static_cast<std::uint64_t>(bits);
    first = last = start + static_cast<std::uint64_t>(y) * stride + (bit >> 3);
    if (first >= available) return std::nullopt;
    const int within = static_cast<int>(bit & 7);
    // Sub-byte pixels are counted from the top bit when MsbFirst: a 1-bit pixel at x = 3 is bit 4,
    // otherwise bit 3.
    probe.Bit = codec.MsbFirst ? 8 - bits - within : within;
    probe.Value = (byteAt(first) >> probe.Bit) & ((1u << bits) - 1);
  }
  // The elements holding the pixel's first and last bytes, and where the first byte sits within
  // its element.
  probe.FirstElement = static_cast<std::uint32_t>(first >> shift);
  probe.LastElement = static_cast<std::uint32_t>(last >> shift);
  probe.ElementValue = elements.Values[probe.FirstElement];
  probe.ByteInElement = static_cast<int>(first & ((1u << shift) - 1));
  if (layout.Format->Indexed) {
    probe.Fields = "index " + std::to_string(probe.Value);
  } else if (codec.Gray) {
    AddField(probe.Fields, "L", codec.Red, probe.Value);
    AddField(probe.Fields, "A", codec.Alpha, probe.Value);
  } else {
    AddField(probe.Fields, "R", codec.Red, probe.Value);
    AddField(probe.Fields, "G", codec.Green, probe.Value);
    AddField(probe.Fields, "B", codec.Blue, probe.Value);
    AddField(probe.Fields, "A", codec.Alpha, probe.Value);
    if (codec.Invert) probe.Fields += probe.Fields.empty() ? "a set bit is dark" : "  (a set bit is dark)";
  }
  return probe;
}

}  // namespace quorvel
