// SPDX-License-Identifier: GPL-3.0-or-later
#include "PixelLayout.h"

#include <cstdint>
#include <limits>
#include <string>

#include "FormatCodec.h"

namespace quorvel::pixels {

namespace {

// The largest width or height CheckLayout accepts.
constexpr int MaxSide = 65535;

std::uint64_t PackedRowBytes(const PixelLayout& layout, const FormatCodec& codec) {
  // Negative sizes count as 0, so this helper gives a sane result before CheckLayout has refused
  // them.
  const auto width = static_cast<std::uint64_t>(layout.Width > 0 ? layout.Width : 0);
  if (codec.Vertical) return width;  // a "row" is a page: one byte per column
  // Rounds up to whole bytes: 10 pixels at 1 bit need 2 bytes, and 3 pixels at 4 bits need 2.
  return (width * static_cast<std::uint64_t>(layout.Format->BitsPerPixel) + 7) / 8;
}

std::uint64_t RowCount(const PixelLayout& layout, const FormatCodec& codec) {
  const auto height = static_cast<std::uint64_t>(layout.Height > 0 ? layout.Height : 0);
  // Vertical formats store 8 rows per page, so a height of 10 needs 2 pages.
  return codec.Vertical ? (height + 7) / 8 : height;
}

// Clamps a 64-bit count to the largest size_t, which callers treat as impossible to satisfy.
std::size_t Saturate(std::uint64_t n) {
  // size_t is 32 bits wide in the browser build; a count it cannot hold can never be there.
  return n > std::numeric_limits<std::size_t>::max() ? std::numeric_limits<std::size_t>::max()
                                                     : static_cast<std::size_t>(n);
}

}  // namespace

// Four bytes per entry for every index the format can express: 64 bytes for indexed4, 1024 for
// indexed8. The result is 0 when the format is missing, not indexed, or the palette is not inline.
std::size_t InlinePaletteBytes(const PixelLayout& layout) {
  if (layout.Format == nullptr || !layout.Format->Indexed || layout.Palette != PaletteSource::InlineBgra) return 0;
  return std::size_t{4} << layout.Format->BitsPerPixel;
}

std::size_t RowBytes(const PixelLayout& layout) {
  // An explicit stride wins; CheckLayout separately refuses one shorter than a packed row.
  if (layout.StrideBytes > 0) return static_cast<std::size_t>(layout.StrideBytes);
  const FormatCodec* codec = CodecOf(layout.Format);
  return codec == nullptr ? 0 : Saturate(PackedRowBytes(layout, *codec));
}

std::size_t NeededBytes(const PixelLayout& layout) {
  const FormatCodec* codec = CodecOf(layout.Format);
  if (codec == nullptr) return 0;
  const std::uint64_t rows = RowCount(layout, *codec) * RowBytes(layout);
  const std::uint64_t total = static_cast<std::uint64_t>(layout.OffsetBytes) + InlinePaletteBytes(layout) + rows;
  // The wrap test catches a sum that overflowed 64 bits. Saturate then turns any total a 32-bit
  // size_t cannot hold into its largest value, which PlanDecode refuses.
  return Saturate(total < rows ? std::numeric_limits<std::uint64_t>::max() : total);
}

// Returns the first problem found as a sentence, or an empty string when the layout can be used.
// Checks run in the order format, size, stride, palette.
std::string CheckLayout(const PixelLayout& layout) {
  if (layout.Format == nullptr) return "no pixel format given";
  const FormatCodec* codec = CodecOf(layout.Format);
  if (codec == nullptr) return "unknown pixel format \"" + std::string(layout.Format->Name) + "\"";
  const std::string name(layout.Format->Name);
  if (layout.Width < 1 || layout.Width > MaxSide || layout.Height < 1 || layout.Height > MaxSide)
    return "a size of " + std::to_string(layout.Width) + " x " + std::to_string(layout.Height) +
           " pixels is out of range: width and height go from 1 to " + std::to_string(MaxSide);
  if (layout.StrideBytes < 0) return "a negative stride (" + std::to_string(layout.StrideBytes) + " bytes)";
  const std::uint64_t packed = PackedRowBytes(layout, *codec);
  if (layout.StrideBytes > 0 && static_cast<std::uint64_t>(layout.StrideBytes) < packed)
    return "a stride of " + std::to_string(layout.StrideBytes) + " bytes is shorter than one " + name + " row of " +
           std::to_string(layout.Width) + " pixels (" + std::to_string(packed) + " bytes)";
  if (layout.Format->Indexed) {
    // An inline palette is not checked here; NeededBytes counts its bytes, and the decoder checks
    // them against the array.
    if (layout.Palette == PaletteSource::None) return name + " needs a palette";
    if (layout.Palette == PaletteSource::Given && layout.PaletteColours.empty())
      return name + " needs a palette, and the given one is empty";
  }
  return {};
}

}  // namespace quorvel::pixels
