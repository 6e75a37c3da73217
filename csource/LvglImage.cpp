// SPDX-License-Identifier: GPL-3.0-or-later
#include "LvglImage.h"

#include <cmath>

#include "PixelFormat.h"

namespace quorvel::csource {

namespace {

// One row of the table below: an LVGL format, its name, the name of our format with the same
// bytes, and the bits and alpha that EncodeLvglPixels uses to size rows and to decide whether to
// blend.
struct FormatEntry {
  LvglPixels Format;
  std::string_view Name;  ///< LVGL's, after LV_COLOR_FORMAT_
  std::string_view Ours;  ///< our pixel format of the same layout, or empty
  int BitsPerPixel;       ///< of the first plane
  bool HasAlpha;
};

// EntryOf and FindLvglPixels both walk this table in order, and the first match wins. Ours is
// empty for RGB565A8 and the premultiplied format, so those two are found only by LVGL's name.
constexpr FormatEntry kFormats[] = {
    {LvglPixels::A1, "A1", "alpha1", 1, true},
    {LvglPixels::A2, "A2", "alpha2", 2, true},
    {LvglPixels::A4, "A4", "alpha4", 4, true},
    {LvglPixels::A8, "A8", "alpha8", 8, true},
    {LvglPixels::L8, "L8", "gray8", 8, false},
    {LvglPixels::AL88, "AL88", "gray-alpha", 16, true},
    {LvglPixels::Rgb565, "RGB565", "rgb565", 16, false},
    {LvglPixels::Rgb565Swapped, "RGB565_SWAPPED", "rgb565be", 16, false},
    {LvglPixels::Rgb565A8, "RGB565A8", "", 16, true},
    {LvglPixels::Argb8565, "ARGB8565", "argb8565", 24, true},
    {LvglPixels::Rgb888, "RGB888", "bgr888", 24, false},
    {LvglPixels::Xrgb8888, "XRGB8888", "bgrx8888", 32, false},
    {LvglPixels::Argb8888, "ARGB8888", "bgra8888", 32, true},
    {LvglPixels::Argb8888Premultiplied, "ARGB8888_PREMULTIPLIED", "", 32, true},
};

// Every enumerator has a row, so the fallback to the first entry (A1) is reached only by a value
// outside the enum.
const FormatEntry& EntryOf(LvglPixels format) {
  for (const FormatEntry& entry : kFormats)
    if (entry.Format == format) return entry;
  return kFormats[0];
}

// Upper-cases ASCII only and leaves other bytes as they are, whatever the locale.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return upper;
}

// sRGB decoding of one channel to linear light in 0..1. For example, 10 gives 0.0392 / 12.92 ≈
// 0.00304 because it is below the knee, and 128 gives ((0.502 + 0.055) / 1.055)^2.4 ≈ 0.216.
double Linear(std::uint8_t c) {
  const double v = c / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Decodes all 256 values once, so LvglLuminance does three lookups instead of three calls to pow.
struct LinearTable {
  double Values[256];
  LinearTable() {
    for (int i = 0; i < 256; ++i) Values[i] = Linear(static_cast<std::uint8_t>(i));
  }
};

/// 8 bits narrowed to `bits`.
std::uint32_t Narrow(std::uint32_t v, int bits, Narrowing rounding) {
  // Truncation keeps the top bits. For example, 200 narrowed to 5 bits is 200 >> 3 = 25.
  if (rounding == Narrowing::Truncate) return v >> (8 - bits);
  const std::uint32_t top = (1u << bits) - 1;
  // Nearest rounding: 200 to 5 bits is (6200 + 127) / 255 = 24, one below what truncation gives,
  // because 200 * 31 / 255 ≈ 24.3.
  return (v * top + 127) / 255;
}

// Red goes in the top 5 bits, green in the middle 6 and blue in the low 5. White gives 0xFFFF
// under either rounding, since Narrow(255, 5) is 31 both ways.
std::uint32_t Rgb565(std::uint32_t r, std::uint32_t g, std::uint32_t b, Narrowing rounding) {
  return Narrow(r, 5, rounding) << 11 | Narrow(g, 6, rounding) << 5 | Narrow(b, 5, rounding);
}

// Divides by 256 with a shift rather than by 255. An opaque 255 therefore gives 65025 >> 8 = 254,
// and a fully transparent pixel over a 255 background also gives 254.
std::uint8_t Over(std::uint32_t c, std::uint32_t a, std::uint32_t background) {
  return static_cast<std::uint8_t>((c * a + background * (255 - a)) >> 8);
}

// Rounds up to a multiple of align, so 10 bytes at align 4 become 12. An align of 0 would divide
// by zero, and EncodeLvglPixels raises it to 1 first.
std::size_t Aligned(std::size_t bytes, std::size_t align) { return (bytes + align - 1) / align * align; }

}  // namespace

// LVGL's names match in any case, after the prefix is stripped. Our names in Ours match only
// exactly as given, case included.
std::optional<LvglPixels> FindLvglPixels(std::string_view name) {
  std::string upper = Upper(name);
  constexpr std::string_view prefix = "LV_COLOR_FORMAT_";
  const bool prefixed = std::string_view(upper).starts_with(prefix);
  // Only the upper-case copy loses the prefix. The original name is still what is compared with
  // Ours and with entry.Name.
  if (prefixed) upper.erase(0, prefix.size());
  for (const FormatEntry& entry : kFormats) {
    // For example, "bgr888" matches the Ours of the RGB888 row and gives Rgb888.
    if (!entry.Ours.empty() && name == entry.Ours) return entry.Format;
    if (upper != entry.Name) continue;
    // Ours of the same lower-case name lays the bytes out otherwise ("rgb888" is R, G, B):
    // LVGL's is meant only in its capitals or after its prefix.
    const std::string lower = [&] {
      std::string l(entry.Name);
      for (char& c : l) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      return l;
    }();
    const pixels::PixelFormat* same = pixels::FindPixelFormat(lower);
    // This skips a spelling that is not LVGL's exact capitals and has no prefix, when its
    // lower-case form names one of our formats with another layout. For example, "rgb888" skips
    // the RGB888 row because "rgb888" differs from that row's Ours "bgr888"; "RGB888" and
    // "lv_color_format_rgb888" are still taken.
    if (same && lower != entry.Ours && !prefixed && name != entry.Name) continue;
    return entry.Format;
  }
  // Unknown names, and names skipped above with no later match, end here.
  return std::nullopt;
}

// The view points into the static table, so it stays valid for the whole program.
std::string_view LvglPixelsName(LvglPixels format) { return EntryOf(format).Name; }

bool LvglPixelsHaveAlpha(LvglPixels format) { return EntryOf(format).HasAlpha; }

std::uint8_t LvglLuminance(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // The table is a function-local static: it is built on the first call, and C++ makes that
  // initialisation thread-safe.
  static const LinearTable table;
  // The sum in this order and the cut (not rounding) reproduce LVGL's grey values exactly.
  const double y = 0.2126 * table.Values[r] + 0.7152 * table.Values[g] + 0.0722 * table.Values[b];
  // Encodes linear light back to sRGB. For white, y = 1 gives 1.055 - 0.055 = 1, which scales to
  // 255.
  const double encoded = y <= 0.0031308 ? y * 12.92 : 1.055 * std::pow(y, 1 / 2.4) - 0.055;
  const double scaled = encoded * 255;
  // Clamps to 0..255 and cuts toward zero, so a scaled value of 127.9 becomes 127.
  return static_cast<std::uint8_t>(scaled <= 0 ? 0 : scaled >= 255 ? 255 : static_cast<int>(scaled));
}

// Converts in one row-major pass. Because the map starts zero-filled, the sub-byte alpha formats
// can OR their bits in and any row padding stays zero.
LvglMap EncodeLvglPixels(const pixels::PixelImage& picture, LvglPixels format, const LvglEncodeOptions& options) {
  const FormatEntry& entry = EntryOf(format);
  const std::size_t width = static_cast<std::size_t>(picture.Width);
  const std::size_t height = static_cast<std::size_t>(picture.Height);
  const std::size_t align = static_cast<std::size_t>(options.StrideAlign < 1 ? 1 : options.StrideAlign);
  // Bits per row are rounded up to whole bytes, then to the alignment. For example, A1 at width 10
  // takes (10 + 7) / 8 = 2 bytes, which becomes 4 at align 4.
  const std::size_t stride = Aligned((width * static_cast<std::size_t>(entry.BitsPerPixel) + 7) / 8, align);
  // RGB565A8: the colour plane, then one alpha byte a pixel in rows of their own alignment.
  const std::size_t alphaStride = format == LvglPixels::Rgb565A8 ? Aligned(width, align) : 0;

  LvglMap map;
  map.StrideBytes = static_cast<int>(stride);
  // Zero-filling is needed both for the ORed bit packing and for the padding bytes, which are
  // never written.
  map.Bytes.assign(stride * height + alphaStride * height, 0);
  const Narrowing rounding = options.Rounding;
  // The background is read with the pixels' packing: R in the low byte, then G, then B.
  const std::uint32_t bgR = options.Background & 0xFF, bgG = (options.Background >> 8) & 0xFF,
                      bgB = (options.Background >> 16) & 0xFF;
  // Grey costs two powers a pixel: a picture mostly of few colours asks for each once.
  pixels::Rgba lastGreyColour = 0;
  // Keys always carry 0xFF in the top byte, so the initial 0 never matches and the first grey is
  // always computed.
  std::uint8_t lastGrey = LvglLuminance(0, 0, 0);

  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* row = map.Bytes.data() + y * stride;
    for (std::size_t x = 0; x < width; ++x) {
      // Assumes Pixels holds Width * Height entries in row-major order.
      const pixels::Rgba c = picture.Pixels[y * width + x];
      std::uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
      const std::uint32_t a = c >> 24;
      // When Composite is false the colours pass through unchanged and Composited is left for the
      // caller to set.
      if (!entry.HasAlpha && options.Composite) {
        // Composited records only pixels that were not opaque, but every pixel is blended,
        // including opaque ones.
        if (a != 255) map.Composited = true;
        r = Over(r, a, bgR), g = Over(g, a, bgG), b = Over(b, a, bgB);
      }
      const auto grey = [&] {
        // The key is built from the blended channels, so the cached grey follows the colour that
        // is actually written.
        const pixels::Rgba key = r | g << 8 | b << 16 | 0xFF000000u;
        if (key != lastGreyColour) {
          lastGreyColour = key;
          lastGrey =
              LvglLuminance(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b));
        }
        return lastGrey;
      };
      switch (format) {
        case LvglPixels::A1:
        case LvglPixels::A2:
        case LvglPixels::A4: {
          const int bits = entry.BitsPerPixel;
          const std::size_t bit = x * static_cast<std::size_t>(bits);
          // Packs most significant bits first. For example, A2 at x = 5 is bit 10, so it lands in
          // byte 1 shifted by 8 - 2 - 2 = 4.
          row[bit >> 3] |=
              static_cast<std::uint8_t>(Narrow(a, bits, rounding) << (8 - bits - static_cast<int>(bit & 7)));
          break;
        }
        case LvglPixels::A8:
          // A8 keeps only the alpha; the colour is dropped.
          row[x] = static_cast<std::uint8_t>(a);
          break;
        case LvglPixels::L8:
          row[x] = grey();
          break;
        case LvglPixels::AL88:
          row[2 * x] = grey();
          row[2 * x + 1] = static_cast<std::uint8_t>(a);
          break;
        case LvglPixels::Rgb565:
        case LvglPixels::Rgb565Swapped:
        case LvglPixels::Rgb565A8: {
          const std::uint32_t v = Rgb565(r, g, b, rounding);
          const bool swapped = format == LvglPixels::Rgb565Swapped;
          // The value is stored little-endian, and big-endian for the swapped format.
          row[2 * x] = static_cast<std::uint8_t>(swapped ? v >> 8 : v);
          row[2 * x + 1] = static_cast<std::uint8_t>(swapped ? v : v >> 8);
          if (format == LvglPixels::Rgb565A8)
            map.Bytes[stride * height + y * alphaStride + x] = static_cast<std::uint8_t>(a);
          break;
        }
        case LvglPixels::Argb8565: {
          const std::uint32_t v = Rgb565(r, g, b, rounding);
          // The colour is stored little-endian, followed by the alpha byte.
          row[3 * x] = static_cast<std::uint8_t>(v);
          row[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
          row[3 * x + 2] = static_cast<std::uint8_t>(a);
          break;
        }
        case LvglPixels::Rgb888:
          // RGB888 is stored in memory as B, G, R.
          row[3 * x] = static_cast<std::uint8_t>(b);
          row[3 * x + 1] = static_cast<std::uint8_t>(g);
          row[3 * x + 2] = static_cast<std::uint8_t>(r);
          break;
        case LvglPixels::Xrgb8888:
        case LvglPixels::Argb8888:
          row[4 * x] = static_cast<std::uint8_t>(b);
          row[4 * x + 1] = static_cast<std::uint8_t>(g);
          row[4 * x + 2] = static_cast<std::uint8_t>(r);
          // XRGB8888 always writes 0xFF in the X byte.
          row[4 * x + 3] = format == LvglPixels::Xrgb8888 ? 0xFF : static_cast<std::uint8_t>(a);
          break;
        case LvglPixels::Argb8888Premultiplied:
          // The division truncates. For example, r = 200 at a = 128 becomes 25600 / 255 = 100.
          row[4 * x] = static_cast<std::uint8_t>(b * a / 255);
          row[4 * x + 1] = static_cast<std::uint8_t>(g * a / 255);
          row[4 * x + 2] = static_cast<std::uint8_t>(r * a / 255);
          row[4 * x + 3] = static_cast<std::uint8_t>(a);
          break;
      }
    }
  }
  return map;
}

}  // namespace quorvel::csource
