// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "PixelFormat.h"
#include "PixelImage.h"

namespace quorvel::pixels {

/// The elements of one array as the decoder sees them: each value's low ElementBits bits
/// (negative literals in two's complement), the element width being 8, 16 or 32.
struct ElementSpan {
  std::span<const std::uint32_t> Values;
  int ElementBits = 8;
};

/// Where the palette of an indexed format comes from.
enum class PaletteSource {
  None,        ///< not indexed
  InlineBgra,  ///< 2^bits entries of B, G, R, A bytes before the indices (LVGL)
  Given,       ///< Layout::Palette (a separate palette array, XPM colours, ...)
};

/// Everything the decoder needs besides the elements.
struct PixelLayout {
  const PixelFormat* Format = nullptr;
  int Width = 0;
  int Height = 0;
  int StrideBytes = 0;          ///< bytes from one row's start to the next; 0 = packed rows
                                ///< (rows of 1/2/4-bit formats still start on a byte)
  std::size_t OffsetBytes = 0;  ///< bytes skipped before the first pixel (a header)
  PaletteSource Palette = PaletteSource::None;
  std::vector<Rgba> PaletteColours;  ///< for PaletteSource::Given
};

/// The outcome of a decode: a picture, or why there is none.
struct DecodeResult {
  std::optional<DecodedPicture> Picture;
  std::string Error;  ///< empty when Picture is set
};

/// The number of bytes one packed row takes, or the stride when one is set. For mono-vertical
/// a "row" is a page of 8 pixel rows, one byte per column, and the stride is from page to page.
std::size_t RowBytes(const PixelLayout& layout);

/// Bytes the layout needs from the elements: offset, palette, Height rows (the last one with its
/// stride padding). 0 for an unknown format; saturates instead of wrapping.
std::size_t NeededBytes(const PixelLayout& layout);

/// Decodes the array as the layout says. Never reads past the elements: too few of them is an
/// error naming how many bytes were needed and how many there are. Width and Height of 1 ..
/// 65535 each. Formats without alpha give opaque pixels; the alpha-only ones black with their
/// alpha. An index past a Given palette is refused, naming the pixel.
DecodeResult DecodePixels(const ElementSpan& elements, const PixelLayout& layout);

/// As DecodePixels, into pixels (resized to Width * Height, its storage kept for the next call)
/// and without the source elements: for judging many layouts of many arrays without an
/// allocation each. The error, or empty when pixels holds the picture.
std::string DecodePixelsInto(const ElementSpan& elements, const PixelLayout& layout, std::vector<Rgba>& pixels);

/// Encodes the picture as the layout says into elements of elementBits (8, 16 or 32), the
/// reverse of DecodePixels: DecodePixels(EncodePixels(p, l, b), l) gives p back exactly for
/// the lossless formats and within the format's precision otherwise. Stride padding is zero.
/// For an indexed format the layout's PaletteColours decide the indices (nearest colour), for
/// InlineBgra too, where they are also written before the indices. Grey and 1-bit formats take
/// the Rec. 601 luma (1-bit: 128 and up is white). Empty when the layout is refused, the image
/// is not Width x Height, elementBits is not 8, 16 or 32, an indexed layout has no colours, or
/// the layout needs more than 1 GiB.
/// cut: narrower channels keep their high bits (v >> (8 - w)), as most converters for displays
/// do, instead of the nearest value.
std::vector<std::uint32_t> EncodePixels(const PixelImage& image, const PixelLayout& layout, int elementBits,
                                        bool cut = false);

}  // namespace quorvel::pixels
