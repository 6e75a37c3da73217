// SPDX-License-Identifier: GPL-3.0-or-later
// DecodePixels: one loop for every format, driven by the format's table entry.
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "FormatCodec.h"
#include "PixelLayout.h"

namespace quorvel::pixels {

namespace {

/// Widen[w][v]: the w-bit value v spread over 8 bits by repeating its bits (5 bits abcde
/// become abcdeabc), so that the largest value is 255 and 0 stays 0.
const std::array<std::array<std::uint8_t, 256>, 9>& WidenTable() {
  // Built once on first use as a function-local static. Row 0 stays all zeros, and in row w only
  // the first 1 << w entries are filled, so callers index it with a value already masked to w
  // bits.
  static const auto table = [] {
    std::array<std::array<std::uint8_t, 256>, 9> t{};
    for (int width = 1; width <= 8; ++width)
      for (int v = 0; v < (1 << width); ++v) {
        int wide = 0;
        // Each pass ORs in the value aligned at the top of the byte, shifted down by a further
        // width bits, until the byte is full. For width 5 and v = 22 (10110) this gives 176 | 5 =
        // 181 (10110101); for width 3 and v = 7 it gives 224 | 28 | 3 = 255.
        for (int filled = 0; filled < 8; filled += width) wide |= (v << (8 - width)) >> filled;
        t[width][v] = static_cast<std::uint8_t>(wide);
      }
    return t;
  }();
  return table;
}

/// One channel of a pixel value as 8 bits; an absent channel gives its constant.
struct Channel {
  std::uint32_t Shift = 0;
  std::uint32_t Mask = 0;
  // Points into the static widen table, so it stays valid for the program's life; null marks an
  // absent channel.
  const std::uint8_t* Widen = nullptr;
  std::uint8_t Constant = 0;

  // A zero width leaves Mask at 0 and Widen null, so operator() returns the constant: 0 for the
  // colour channels and 255 for alpha, as DecodeAll builds them.
  Channel(ChannelBits bits, std::uint8_t absent) : Shift(bits.Shift), Constant(absent) {
    if (bits.Width > 0) {
      Mask = (1u << bits.Width) - 1;
      Widen = WidenTable()[bits.Width].data();
    }
  }
  // For rgb565 the red channel has Shift 11 and a 5-bit mask, so the value 0xF800 gives 31, which
  // widens to 255.
  std::uint32_t operator()(std::uint32_t value) const { return Widen ? Widen[(value >> Shift) & Mask] : Constant; }
};

/// Byte k of the elements laid out little-endian; elements are 1 << ElementShift bytes wide.
template <int ElementShift>
struct ByteReader {
  const std::uint32_t* Values;
  std::uint32_t operator()(std::uint64_t k) const {
    if constexpr (ElementShift == 0) {
      // Values are held as 32 bits even for byte elements, so the mask drops anything above the
      // low byte.
      return Values[k] & 0xFFu;
    } else {
      // For 16-bit elements (shift 1), byte 5 is the high byte of element 2: 5 >> 1 = 2, and (5 &
      // 1) * 8 = 8 bits down.
      constexpr std::uint64_t within = (1u << ElementShift) - 1;
      return (Values[k >> ElementShift] >> ((k & within) * 8)) & 0xFFu;
    }
  }
};

// Everything DecodeAll needs, fixed by PlanDecode before any pixel is read. Stride is the bytes
// per row, or per page of 8 rows for vertical formats.
struct Plan {
  const FormatCodec* Codec;
  int Bits;
  int Width;
  int Height;
  std::uint64_t Stride;
  std::uint64_t Start;  ///< the first pixel byte: after the offset and an inline palette
  // True when a pixel's bytes are read high byte first. PlanDecode chooses it from whether one
  // element is as wide as one pixel.
  bool BigEndian;
  std::vector<Rgba> Palette;  ///< indexed formats only
};

std::string IndexError(std::uint32_t index, int x, int y, std::size_t colours) {
  return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") has index " + std::to_string(index) +
         ", past the palette's " + std::to_string(colours) + " colours";
}

// WithSource: also note each pixel's first element (the viewer's; judging a layout needs none).
template <bool WithSource, int ElementShift>
std::string DecodeAll(const Plan& plan, ByteReader<ElementShift> read, Rgba* pixel, std::uint32_t* source) {
  const FormatCodec& codec = *plan.Codec;
  const Channel red(codec.Red, 0), green(codec.Green, 0), blue(codec.Blue, 0), alpha(codec.Alpha, 255);
  const bool indexed = !plan.Palette.empty();
  // Shifting 1u by 32 is undefined, so 32-bit formats take the full mask directly.
  const std::uint32_t valueMask = plan.Bits >= 32 ? 0xFFFFFFFFu : (1u << plan.Bits) - 1;
  // Inverting is an XOR with every bit of the pixel value, so a 1-bit mono-lsb value of 1 becomes
  // 0 before it is widened.
  const std::uint32_t invert = codec.Invert ? valueMask : 0;

  // Turns a pixel's value into its colour; false when an index is past the palette.
  auto put = [&](std::uint32_t value, std::uint64_t byte) {
    value ^= invert;
    if (indexed) {
      // Nothing is written for the bad pixel; the caller stops the decode with the error.
      if (value >= plan.Palette.size()) return false;
      *pixel++ = plan.Palette[value];
    } else {
      *pixel++ = red(value) | green(value) << 8 | blue(value) << 16 | alpha(value) << 24;
    }
    // Records the index of the element holding the pixel's first byte; byte 5 with 16-bit elements
    // is element 2.
    if constexpr (WithSource) *source++ = static_cast<std::uint32_t>(byte >> ElementShift);
    return true;
  };
  for (int y = 0; y < plan.Height; ++y) {
    // Vertical formats have 1 bit per pixel. Each byte is one column of an 8-row page, with the
    // top row in bit 0, so row 10 reads bit 2 of page 1.
    if (codec.Vertical) {
      const std::uint64_t page = plan.Start + static_cast<std::uint64_t>(y >> 3) * plan.Stride;
      for (int x = 0; x < plan.Width; ++x) {
        const std::uint64_t byte = page + static_cast<std::uint64_t>(x);
        const std::uint32_t value = (read(byte) >> (y & 7)) & 1u;
        if (!put(value, byte)) return IndexError(value, x, y, plan.Palette.size());
      }
      continue;
    }
    const std::uint64_t row = plan.Start + static_cast<std::uint64_t>(y) * plan.Stride;
    // Whole-byte pixels are built from unit bytes in the planned order. For rgb565be the bytes F8,
    // 00 give 0xF800, and for rgb565 the bytes 00, F8 give the same value.
    if (plan.Bits >= 8) {
      const int unit = plan.Bits / 8;
      std::uint64_t byte = row;
      for (int x = 0; x < plan.Width; ++x, byte += static_cast<std::uint64_t>(unit)) {
        std::uint32_t value = 0;
        if (plan.BigEndian) {
          for (int i = 0; i < unit; ++i) value = value << 8 | read(byte + static_cast<std::uint64_t>(i));
        } else {
          for (int i = 0; i < unit; ++i) value |= read(byte + static_cast<std::uint64_t>(i)) << (8 * i);
        }
        if (!put(value, byte)) return IndexError(value, x, y, plan.Palette.size());
      }
    } else {
      // The table's sub-byte formats have 1, 2 or 4 bits, so a pixel never straddles a byte.
      const std::uint32_t mask = (1u << plan.Bits) - 1;
      for (int x = 0; x < plan.Width; ++x) {
        const std::uint64_t bit = static_cast<std::uint64_t>(x) * static_cast<std::uint64_t>(plan.Bits);
        const std::uint64_t byte = row + (bit >> 3);
        const auto within = static_cast<int>(bit & 7);
        // With 2 bits and x = 3, the pixel is bits 6 and 7 of the row's first byte. MSB-first
        // reads it at shift 8 - 2 - 6 = 0; LSB-first reads it at shift 6.
        const int shift = codec.MsbFirst ? 8 - plan.Bits - within : within;
        const std::uint32_t value = (read(byte) >> shift) & mask;
        if (!put(value, byte)) return IndexError(value, x, y, plan.Palette.size());
      }
    }
  }
  // An empty string means every pixel was decoded.
  return {};
}

// Leaves Picture at its default, so only Error carries the outcome.
DecodeResult Failure(std::string error) {
  DecodeResult result;
  result.Error = std::move(error);
  return result;
}

// Checks the layout against the elements and plans the decode; the error when it cannot be done.
std::string PlanDecode(const ElementSpan& elements, const PixelLayout& layout, Plan& plan, int& elementShift) {
  // CheckLayout ensures that Format is set and that CodecOf finds its codec. The later
  // dereferences of both rely on this check coming first.
  if (std::string error = CheckLayout(layout); !error.empty()) return error;
  // elementShift is log2 of the element width in bytes. It scales the element count and picks the
  // ByteReader instantiation.
  switch (elements.ElementBits) {
    case 8:
      elementShift = 0;
      break;
    case 16:
      elementShift = 1;
      break;
    case 32:
      elementShift = 2;
      break;
    default:
      return "elements of " + std::to_string(elements.ElementBits) + " bits: only 8, 16 and 32 are read";
  }
  const PixelFormat& format = *layout.Format;
  const FormatCodec* codec = CodecOf(layout.Format);

  // Counted in 64 bits: in the browser build size_t is 32 bits, and a huge stride must not wrap.
  const std::uint64_t available = static_cast<std::uint64_t>(elements.Values.size()) << elementShift;
  const std::uint64_t needed = NeededBytes(layout);
  // NeededBytes saturates to the largest size_t when the total cannot be held, so that value is
  // refused even if the array seemed large enough.
  if (needed > available || needed == std::numeric_limits<std::size_t>::max()) {
    return std::string(format.Name) + " at " + std::to_string(layout.Width) + " x " + std::to_string(layout.Height) +
           " needs " + std::to_string(needed) + " bytes, the array has " + std::to_string(available) + " (" +
           std::to_string(elements.Values.size()) + " elements of " + std::to_string(elements.ElementBits) + " bits)";
  }

  // Start skips the offset and any inline palette. The byte order is WordsBigEndian when one
  // element holds exactly one pixel (16-bit elements for rgb565be) and BytesBigEndian otherwise.
  plan = Plan{codec,
              format.BitsPerPixel,
              layout.Width,
              layout.Height,
              RowBytes(layout),
              static_cast<std::uint64_t>(layout.OffsetBytes) + InlinePaletteBytes(layout),
              (8 << elementShift) == format.BitsPerPixel ? codec->WordsBigEndian : codec->BytesBigEndian,
              {}};
  // Only indexed formats get a palette, and DecodeAll tells indexed decoding apart by a non-empty
  // palette. CheckLayout has already refused an indexed layout with no palette or an empty given
  // one.
  if (format.Indexed) {
    if (layout.Palette == PaletteSource::Given) {
      plan.Palette = layout.PaletteColours;
      // Entries past what the indices can reach are never used.
      if (plan.Palette.size() > (std::size_t{1} << format.BitsPerPixel))
        plan.Palette.resize(std::size_t{1} << format.BitsPerPixel);
    } else {
      // The inline palette has 1 << BitsPerPixel entries of four bytes (blue, green, red, alpha)
      // starting at OffsetBytes; indexed4 reads 16 entries from 64 bytes. NeededBytes counts these
      // bytes, so the size check above covers these reads.
      const std::size_t colours = std::size_t{1} << format.BitsPerPixel;
      plan.Palette.reserve(colours);
      for (std::size_t i = 0; i < colours; ++i) {
        const std::uint64_t at = layout.OffsetBytes + 4 * i;
        // The same little-endian byte lookup as ByteReader, written out because elementShift is
        // only known at run time here.
        const auto byte = [&](std::uint64_t k) -> std::uint8_t {
          return static_cast<std::uint8_t>(elements.Values[k >> elementShift] >>
                                           ((k & ((1u << elementShift) - 1)) * 8));
        };
        plan.Palette.push_back(PackRgba(byte(at + 2), byte(at + 1), byte(at), byte(at + 3)));
      }
    }
  }

  return {};
}

// Turns the run-time element shift into a ByteReader template argument so the per-byte read has no
// branch. PlanDecode only yields 0, 1 or 2, so default stands for 2.
template <bool WithSource>
std::string Decode(const Plan& plan, int elementShift, const std::uint32_t* values, Rgba* pixels,
                   std::uint32_t* source) {
  switch (elementShift) {
    case 0:
      return DecodeAll<WithSource>(plan, ByteReader<0>{values}, pixels, source);
    case 1:
      return DecodeAll<WithSource>(plan, ByteReader<1>{values}, pixels, source);
    default:
      return DecodeAll<WithSource>(plan, ByteReader<2>{values}, pixels, source);
  }
}

}  // namespace

// Plans the decode, sizes the picture to Width * Height, then decodes with source indices. Any
// planning or palette-index error returns a Failure with no picture.
DecodeResult DecodePixels(const ElementSpan& elements, const PixelLayout& layout) {
  Plan plan{};
  int elementShift = 0;
  if (std::string error = PlanDecode(elements, layout, plan, elementShift); !error.empty())
    return Failure(std::move(error));
  DecodedPicture picture;
  // CheckLayout caps each side at 65535, so the product is at most 4294836225 and fits a 32-bit
  // size_t.
  const std::size_t count = static_cast<std::size_t>(layout.Width) * static_cast<std::size_t>(layout.Height);
  picture.Image.Width = layout.Width;
  picture.Image.Height = layout.Height;
  picture.Image.Pixels.resize(count);
  picture.SourceElement.resize(count);
  std::string error = Decode<true>(plan, elementShift, elements.Values.data(), picture.Image.Pixels.data(),
                                   picture.SourceElement.data());
  if (!error.empty()) return Failure(std::move(error));
  DecodeResult result;
  result.Picture = std::move(picture);
  return result;
}

// The same decode without source indices, into the caller's vector; returns the error text or an
// empty string. After an index error, the pixels before the bad one are already written and the
// rest keep whatever resize left there.
std::string DecodePixelsInto(const ElementSpan& elements, const PixelLayout& layout, std::vector<Rgba>& pixels) {
  Plan plan{};
  int elementShift = 0;
  if (std::string error = PlanDecode(elements, layout, plan, elementShift); !error.empty()) return error;
  pixels.resize(static_cast<std::size_t>(layout.Width) * static_cast<std::size_t>(layout.Height));
  return Decode<false>(plan, elementShift, elements.Values.data(), pixels.data(), nullptr);
}

}  // namespace quorvel::pixels
