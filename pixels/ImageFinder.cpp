// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImageFinder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#define QUORVEL_FINDER_THREADS 1
#include <system_error>
#include <thread>
#if defined(__linux__)
#include <sched.h>
#endif
#endif

#include "PixelFormat.h"

namespace quorvel::pixels {

using csource::ArrayDecl;
using csource::ArrayVariant;
using csource::SourceDeclarations;
using csource::StructDecl;
using csource::StructField;

namespace {

constexpr int kMaxSide = 65535;
constexpr double kStated = 0.95;
constexpr double kFromComment = 0.8;
constexpr double kFromBounds = 0.75;
constexpr double kFromName = 0.7;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

const PixelFormat* Fmt(std::string_view name) { return FindPixelFormat(name); }

// Everything known about one array so far, with where each piece came from.
struct Facts {
  ImageKind Kind = ImageKind::Raw;
  const PixelFormat* Format = nullptr;
  std::string FormatFrom;
  double FormatConfidence = 0;
  int Width = 0, Height = 0;
  std::string WidthFrom, HeightFrom;
  double SizeConfidence = 0;
  int BytesPerPixel = 0;  // stated bytes a pixel (GIMP, bounds) when the format is not known
  std::string BytesPerPixelFrom;
  int Stride = 0;
  std::string StrideFrom;
  std::size_t Offset = 0;
  PaletteSource Palette = PaletteSource::None;
  std::vector<Rgba> PaletteColours;
  std::string PaletteFrom;
  std::string Refusal;
  std::optional<ContainerInfo> Container;
  bool FormatGiven = false, WidthGiven = false, HeightGiven = false, StrideGiven = false;
};

// The elements of one variant as the decoder reads them.
struct Elements {
  const ArrayVariant* Variant = nullptr;
  int Bits = 8;
  std::size_t Bytes() const { return Variant->Values.size() * static_cast<std::size_t>(Bits / 8); }
  ElementSpan Span() const { return ElementSpan{Variant->Values, Bits}; }
};

int EffectiveBits(const ArrayDecl& a, const ArrayVariant& v) {
  if (a.ElementBits == 8 || a.ElementBits == 16 || a.ElementBits == 32) return a.ElementBits;
  if (a.ElementBits == 64) return 32;
  std::uint32_t maxValue = 0;
  for (std::uint32_t x : v.Values) maxValue = std::max(maxValue, x);
  return maxValue <= 0xFF ? 8 : maxValue <= 0xFFFF ? 16 : 32;
}

std::vector<std::uint8_t> BytesOf(const Elements& e, std::size_t limit = SIZE_MAX) {
  std::vector<std::uint8_t> out;
  const std::size_t per = static_cast<std::size_t>(e.Bits / 8);
  const std::size_t n = std::min(e.Variant->Values.size(), limit / per + (limit % per != 0));
  out.reserve(n * per);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = 0; k < per; ++k) out.push_back(static_cast<std::uint8_t>(e.Variant->Values[i] >> (8 * k)));
  if (out.size() > limit) out.resize(limit);
  return out;
}

std::string Quote(std::string_view s) {
  std::string out(s.substr(0, 80));
  return out;
}

// ---- names: which defines and scalars talk about this array ----

std::vector<std::string> StemsOf(std::string_view arrayName) {
  std::string n = Lower(arrayName);
  std::size_t dot = n.rfind('.');
  if (dot != std::string::npos) n = n.substr(0, dot);  // "gimp_image.pixel_data" -> gimp_image
  std::vector<std::string> stems{n};
  static constexpr std::string_view kSuffixes[] = {"_pixel_data", "_pixels", "_map", "_bits",  "_data",
                                                   "_bitmap",     "_bmp",    "_img", "_image", "_array",
                                                   "_buf",        "_raw",    "data", "bits"};
  // "picture_rgb565" -> "picture": a converter names the array after the picture and its format.
  for (std::size_t at = n.find('_', 1); at != std::string::npos; at = n.find('_', at + 1))
    stems.push_back(n.substr(0, at));
  for (std::string_view s : kSuffixes) {
    if (EndsWith(n, s) && n.size() > s.size()) {
      std::string stem = n.substr(0, n.size() - s.size());
      while (!stem.empty() && stem.back() == '_') stem.pop_back();
      if (!stem.empty()) stems.push_back(stem);
    }
  }
  return stems;
}

enum class Role { Width, Height, Stride, BytesPerPixel, Format };

struct NamedValue {
  std::string Name;
  std::int64_t Value;
  std::string Kind;  // "define" or "variable"
  std::uint32_t Line;
};

// The role a name plays and its prefix: "LOGO_WIDTH" -> (Width, "logo"), "dotHeight" -> (Height, "dot").
std::optional<std::pair<Role, std::string>> RoleOf(std::string_view name) {
  const std::string n = Lower(name);
  struct Ending {
    std::string_view Text;
    Role R;
  };
  static constexpr Ending kEndings[] = {
      {"rowstride", Role::Stride}, {"stride", Role::Stride},      {"bytes_per_pixel", Role::BytesPerPixel},
      {"width", Role::Width},      {"height", Role::Height},      {"_w", Role::Width},
      {"_h", Role::Height},        {"_bpp", Role::BytesPerPixel}, {"_format", Role::Format}};
  for (const Ending& e : kEndings) {
    if (!EndsWith(n, e.Text)) continue;
    std::string prefix = n.substr(0, n.size() - e.Text.size());
    while (!prefix.empty() && prefix.back() == '_') prefix.pop_back();
    return std::make_pair(e.R, prefix);
  }
  return std::nullopt;
}

// ---- comments: "128x64px", "Size : 2 x 1 pixels", "width: 96" ----

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

/// The pixel format a word names: a format's own name ("rgb565be", "bgr888") or a name other
/// tools give it (ffmpeg's "bgr24", "rgb565le", "monob"; "rgba", "gray"). Words are what lies
/// between characters other than letters, digits and '-'. Prose ("3:RGB, 4:RGBA", "gray
/// levels") names no format: only words with a depth in them count unless looseWords.
const PixelFormat* FormatNamedIn(std::string_view lowerText, bool looseWords) {
  static const std::pair<std::string_view, std::string_view> kAliases[] = {
      {"rgb24", "rgb888"},    {"bgr24", "bgr888"},    {"rgba32", "rgba8888"}, {"bgra32", "bgra8888"},
      {"argb32", "argb8888"}, {"abgr32", "abgr8888"}, {"rgba", "rgba8888"},   {"bgra", "bgra8888"},
      {"argb", "argb8888"},   {"abgr", "abgr8888"},   {"rgb565le", "rgb565"}, {"bgr565le", "bgr565"},
      {"gray", "gray8"},      {"grey", "gray8"},      {"grey8", "gray8"},     {"monob", "mono"},
      {"xbm", "mono-lsb"},    {"rgb8", "rgb332"},
  };
  std::size_t i = 0;
  while (i < lowerText.size()) {
    const auto isWordChar = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; };
    while (i < lowerText.size() && !isWordChar(lowerText[i])) ++i;
    std::size_t end = i;
    while (end < lowerText.size() && isWordChar(lowerText[end])) ++end;
    const std::string_view word = lowerText.substr(i, end - i);
    i = end;
    if (word.empty()) continue;
    if (!looseWords && word.find_first_of("0123456789") == std::string_view::npos) continue;
    if (const PixelFormat* fmt = FindPixelFormat(word)) return fmt;
    for (const auto& [alias, name] : kAliases)
      if (word == alias) return FindPixelFormat(name);
  }
  return nullptr;
}

std::optional<std::pair<int, int>> SizeInText(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!IsDigit(s[i]) || (i > 0 && (IsDigit(s[i - 1]) || s[i - 1] == '.'))) continue;
    std::size_t j = i;
    long w = 0;
    while (j < s.size() && IsDigit(s[j]) && w < 1000000) w = w * 10 + (s[j++] - '0');
    std::size_t k = j;
    while (k < s.size() && s[k] == ' ') ++k;
    bool times = false;
    if (k < s.size() && (s[k] == 'x' || s[k] == 'X' || s[k] == '*')) {
      times = true, ++k;
    } else if (k + 1 < s.size() && static_cast<unsigned char>(s[k]) == 0xC3 &&
               static_cast<unsigned char>(s[k + 1]) == 0x97) {
      times = true, k += 2;  // U+00D7 multiplication sign
    }
    if (!times) continue;
    while (k < s.size() && s[k] == ' ') ++k;
    if (k >= s.size() || !IsDigit(s[k])) continue;
    long h = 0;
    std::size_t m = k;
    while (m < s.size() && IsDigit(s[m]) && h < 1000000) h = h * 10 + (s[m++] - '0');
    // "0x12" is a hex literal, not 0 by 12; a size has no letters glued to its end but px.
    if (w == 0 && j == i + 1 && (s[j] == 'x' || s[j] == 'X') && k == j + 1) continue;
    if (m < s.size() && ((s[m] >= 'a' && s[m] <= 'z' && s[m] != 'p') || (s[m] >= 'A' && s[m] <= 'Z'))) continue;
    if (w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide)
      return std::make_pair(static_cast<int>(w), static_cast<int>(h));
  }
  return std::nullopt;
}

std::optional<int> NumberAfterWord(std::string_view lower, std::string_view word) {
  std::size_t at = lower.find(word);
  while (at != std::string_view::npos) {
    std::size_t k = at + word.size();
    std::size_t gap = 0;
    while (k < lower.size() && !IsDigit(lower[k]) && gap < 4 &&
           (lower[k] == ' ' || lower[k] == ':' || lower[k] == '=' || lower[k] == '\t'))
      ++k, ++gap;
    if (k < lower.size() && IsDigit(lower[k])) {
      long v = 0;
      while (k < lower.size() && IsDigit(lower[k]) && v < 1000000) v = v * 10 + (lower[k++] - '0');
      if (v >= 1 && v <= kMaxSide) return static_cast<int>(v);
    }
    at = lower.find(word, at + 1);
  }
  return std::nullopt;
}

// ---- smoothness: how alike neighbouring pixels and rows are ----

// Buffers that judging reuses from shape to shape and array to array, one set a thread: a
// source of a million small arrays would otherwise allocate a few million times.
thread_local std::vector<Rgba> tPixels;
thread_local std::vector<std::int16_t> tLuma;
thread_local std::vector<std::int16_t> tBlocks;

void LumaInto(const std::vector<Rgba>& pixels, std::vector<std::int16_t>& out) {
  out.resize(pixels.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    Rgba p = pixels[i];
    int r = p & 0xFF, g = p >> 8 & 0xFF, b = p >> 16 & 0xFF, a = p >> 24 & 0xFF;
    // Alpha counts too: a picture drawn on transparency is smooth in alpha as well.
    out[i] = static_cast<std::int16_t>((2 * r + 5 * g + b) / 8 * a / 255 + (255 - a) / 4);
  }
}

// Lower is smoother: neighbouring differences over the differences of pixels far apart.
double Roughness(const std::vector<std::int16_t>& lum, int width, int height) {
  if (width < 1 || height < 2) return 1.0;
  const std::size_t total = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (lum.size() < total) return 1.0;
  const int rowStep = std::max(1, (height - 1) / 160);
  const int colStep = std::max(1, width / 256);
  double vert = 0, horiz = 0;
  std::size_t nv = 0, nh = 0;
  for (int y = 0; y + 1 < height; y += rowStep) {
    const std::int16_t* row = lum.data() + static_cast<std::size_t>(y) * width;
    const std::int16_t* next = row + width;
    for (int x = 0; x < width; x += colStep) {
      vert += std::abs(row[x] - next[x]);
      ++nv;
      if (x + 1 < width) {
        horiz += std::abs(row[x] - row[x + 1]);
        ++nh;
      }
    }
  }
  double base = 0;
  std::size_t nb = 0;
  const std::size_t step = std::max<std::size_t>(1, total / 20000);
  const std::size_t start = total / 2 + 13;
  if (total - 1 <= (SIZE_MAX - start) / 7919) {
    // The partner (i * 7919 + start) % total moves by a fixed amount each step: no division
    // per pixel, which on small pictures judged over and over was most of the time here.
    const auto advance = static_cast<std::size_t>(std::uint64_t{step % total} * (7919 % total) % total);
    std::size_t j = start % total;
    for (std::size_t i = 0; i < total; i += step) {
      base += std::abs(lum[i] - lum[j]);
      ++nb;
      j += advance;
      if (j >= total) j -= total;
    }
  } else {
    for (std::size_t i = 0; i < total; i += step) {
      std::size_t j = (i * 7919 + start) % total;
      base += std::abs(lum[i] - lum[j]);
      ++nb;
    }
  }
  vert /= std::max<std::size_t>(nv, 1);
  horiz /= std::max<std::size_t>(nh, 1);
  base /= std::max<std::size_t>(nb, 1);
  if (base < 1e-9) return 0.0;
  return (vert + 0.5 * horiz) / (1.5 * base);
}

// For 1-bit pictures: dithering makes every pixel differ from its neighbours, but 2 x 2 blocks
// of a dithered picture are as alike as the picture's own areas.
double BlockRoughness(const std::vector<std::int16_t>& lum, int width, int height) {
  const int w = width / 2, h = height / 2;
  if (w < 2 || h < 2) return Roughness(lum, width, height);
  std::vector<std::int16_t>& blocks = tBlocks;
  blocks.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t at = static_cast<std::size_t>(2 * y) * width + 2 * x;
      blocks[static_cast<std::size_t>(y) * w + x] =
          static_cast<std::int16_t>((lum[at] + lum[at + 1] + lum[at + width] + lum[at + width + 1]) / 4);
    }
  return Roughness(blocks, w, h);
}

// Roughness near 1 is noise: neighbours differ as much as pixels far apart.
constexpr double kNoiseRoughness = 0.85;

// A clean 1-bit picture (drawn, thresholded) is smooth as it is; a dithered one only in
// blocks, and read pixel by pixel its rows would look most alike at twice the width (the
// dither's rows repeat). Below this plain roughness a picture counts as clean.
constexpr double kDitherRoughness = 0.3;

double RoughnessFor(const PixelFormat* fmt, const std::vector<std::int16_t>& lum, int width, int height) {
  if (fmt->BitsPerPixel != 1) return Roughness(lum, width, height);
  const double plain = Roughness(lum, width, height);
  return plain < kDitherRoughness ? plain : std::max(kDitherRoughness, BlockRoughness(lum, width, height));
}

std::vector<int> Divisors(std::size_t n) {
  std::vector<int> out;
  for (std::size_t d = 1; d * d <= n; ++d) {
    if (n % d) continue;
    if (d <= static_cast<std::size_t>(kMaxSide)) out.push_back(static_cast<int>(d));
    std::size_t e = n / d;
    if (e != d && e <= static_cast<std::size_t>(kMaxSide)) out.push_back(static_cast<int>(e));
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct Guess {
  const PixelFormat* Format = nullptr;
  int Width = 0, Height = 0;
  double Roughness = 1e9;
  int Order = 0;
};

// The luma of the elements read as fmt at w x h into tLuma; false when they cannot be read so.
bool LumaAs(const Elements& e, const Facts& f, const PixelFormat* fmt, int w, int h, int stride) {
  PixelLayout l;
  l.Format = fmt;
  l.Width = w;
  l.Height = h;
  l.StrideBytes = stride;
  l.OffsetBytes = f.Offset;
  l.Palette = fmt->Indexed ? f.Palette : PaletteSource::None;
  if (fmt->Indexed) l.PaletteColours = f.PaletteColours;
  if (!DecodePixelsInto(e.Span(), l, tPixels).empty()) return false;
  LumaInto(tPixels, tLuma);
  return true;
}

// Rows and their widths a format may take from the bytes there are: (width, height) pairs.
std::vector<std::pair<int, int>> Shapes(const PixelFormat* fmt, std::size_t bytes, int knownW, int knownH) {
  std::vector<std::pair<int, int>> out;
  const bool vertical = fmt->Name == "mono-vertical";
  const int bpp = fmt->BitsPerPixel;
  auto ok = [&](int w, int h) {
    return w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide && (knownW == 0 || w == knownW) &&
           (knownH == 0 || h == knownH);
  };
  if (vertical) {
    for (int w : Divisors(bytes)) {
      std::size_t pages = bytes / static_cast<std::size_t>(w);
      int h = static_cast<int>(std::min<std::size_t>(pages * 8, kMaxSide));
      if (knownH && (knownH + 7) / 8 == static_cast<int>(pages)) h = knownH;
      if (ok(w, h)) out.emplace_back(w, h);
    }
    return out;
  }
  if (bpp < 8) {
    // Rows padded to bytes: a row of B bytes holds 8B / bpp pixels (the padding shows).
    for (int rowBytes : Divisors(bytes)) {
      int w = rowBytes * 8 / bpp;
      int h = static_cast<int>(bytes / static_cast<std::size_t>(rowBytes));
      if (knownW && (knownW * bpp + 7) / 8 == rowBytes) w = knownW;
      if (ok(w, h)) out.emplace_back(w, h);
    }
    return out;
  }
  const std::size_t bytesPerPixel = static_cast<std::size_t>(bpp / 8);
  if (bytes % bytesPerPixel) return out;
  for (int w : Divisors(bytes / bytesPerPixel)) {
    int h = static_cast<int>(bytes / bytesPerPixel / static_cast<std::size_t>(w));
    if (ok(w, h)) out.emplace_back(w, h);
  }
  return out;
}

// The best width for a format by roughness.
// Inference judges the first million pixels at most: enough rows to tell widths apart, and a
// 4-million-pixel array is not decoded dozens of times.
constexpr std::size_t kJudgedPixels = std::size_t{1} << 20;

int JudgedRows(const PixelFormat* fmt, int w, int h) {
  int rows = static_cast<int>(std::min<std::size_t>(
      static_cast<std::size_t>(h), std::max<std::size_t>(2, kJudgedPixels / static_cast<std::size_t>(w))));
  if (fmt->Name == "mono-vertical" && rows < h) rows = std::max(8, rows / 8 * 8);
  return std::min(rows, h);
}

// The shapes worth judging for a format and a number of bytes, the squarest first when there
// are too many to judge them all; empty when none fits.
std::vector<std::pair<int, int>> PlausibleShapes(const PixelFormat* fmt, std::size_t bytes) {
  std::vector<std::pair<int, int>> shapes = Shapes(fmt, bytes, 0, 0);
  if (shapes.empty()) return shapes;
  // Plausible pictures are not much wider than tall nor the reverse; widen the range only when
  // nothing else fits.
  std::vector<std::pair<int, int>> plausible;
  for (double limit : {8.0, 64.0, 1e9}) {
    for (auto [w, h] : shapes)
      if (w >= 2 && h >= 2 && w <= h * limit && h <= w * limit) plausible.push_back({w, h});
    if (!plausible.empty()) break;
  }
  if (plausible.empty()) plausible = shapes;
  if (plausible.size() > 48) {
    // Keep the squarest ones: pictures are seldom extreme strips.
    std::sort(plausible.begin(), plausible.end(), [](auto a, auto b) {
      return std::abs(std::log(double(a.first) / a.second)) < std::abs(std::log(double(b.first) / b.second));
    });
    plausible.resize(48);
  }
  return plausible;
}

// PlausibleShapes, kept per format and byte count: a source of many arrays holds few sizes,
// and working out the divisors and shapes again for each array would be most of its cost.
const std::vector<std::pair<int, int>>& CachedPlausibleShapes(const PixelFormat* fmt, std::size_t bytes) {
  struct Key {
    const PixelFormat* Format;
    std::size_t Bytes;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<std::size_t>()(k.Bytes) * 31 + std::hash<const PixelFormat*>()(k.Format);
    }
  };
  thread_local std::unordered_map<Key, std::vector<std::pair<int, int>>, KeyHash> cache;
  if (cache.size() >= 4096) cache.clear();  // arrays of ever new sizes: memory stays bounded
  auto [it, fresh] = cache.try_emplace(Key{fmt, bytes});
  if (fresh) it->second = PlausibleShapes(fmt, bytes);
  return it->second;
}

Guess BestShape(const Elements& e, const Facts& f, const PixelFormat* fmt, std::size_t bytes) {
  Guess best;
  best.Format = fmt;
  const std::vector<std::pair<int, int>>& plausible = CachedPlausibleShapes(fmt, bytes);
  if (plausible.empty()) return best;
  if (plausible.size() == 1) {
    best.Width = plausible[0].first, best.Height = plausible[0].second;
    const int rows = JudgedRows(fmt, best.Width, best.Height);
    best.Roughness = LumaAs(e, f, fmt, best.Width, rows, 0) ? RoughnessFor(fmt, tLuma, best.Width, rows) : 1e9;
    return best;
  }
  // Rows of whole bytes: one decode gives every width's pixels in the same order. So do rows of
  // 1, 2 or 4-bit pixels, since with no width known every width tried fills its rows exactly;
  // for those, only a picture that fits one decoded row is read this way.
  const std::size_t smallBitPixels =
      fmt->BitsPerPixel < 8 ? bytes * 8 / static_cast<std::size_t>(fmt->BitsPerPixel) : 0;
  const bool flat = fmt->BitsPerPixel >= 8 || (fmt->Name != "mono-vertical" && smallBitPixels >= 1 &&
                                               smallBitPixels <= static_cast<std::size_t>(kMaxSide));
  const std::vector<std::int16_t>& flatLuma = tLuma;
  if (flat) {
    const std::size_t pixels = fmt->BitsPerPixel >= 8
                                   ? std::min(bytes / static_cast<std::size_t>(fmt->BitsPerPixel / 8), kJudgedPixels)
                                   : smallBitPixels;
    const int w = pixels >= 1024 && fmt->BitsPerPixel >= 8 ? 1024 : static_cast<int>(pixels);
    const int h = static_cast<int>(pixels / static_cast<std::size_t>(std::max(w, 1)));
    if (!LumaAs(e, f, fmt, w, h, 0)) return best;
  }
  for (auto [w, h] : plausible) {
    double rough;
    if (flat) {
      const int rows = static_cast<int>(
          std::min<std::size_t>(static_cast<std::size_t>(h), flatLuma.size() / static_cast<std::size_t>(w)));
      rough = rows >= 2 ? RoughnessFor(fmt, flatLuma, w, rows) : 1e9;
    } else {
      const int rows = JudgedRows(fmt, w, h);
      rough = LumaAs(e, f, fmt, w, rows, 0) ? RoughnessFor(fmt, tLuma, w, rows) : 1e9;
    }
    // A slight pull towards square shapes decides near ties (a picture and its rows pairwise).
    rough *= 1.0 + 0.02 * std::abs(std::log(double(w) / h));
    if (rough < best.Roughness) best.Roughness = rough, best.Width = w, best.Height = h;
  }
  return best;
}

// ---- the finder proper ----

// What the writer of this program states at the top of a source it writes: "/* logo: 16 x 8
// pixels in mono (1 bits a pixel); rows of 2 bytes; 16 bytes; indices into logo_palette: 2 colours
// of R G B A */". It names the array it describes, so it is believed for that array only.
struct WriterHeader {
  std::string Array;
  const PixelFormat* Format = nullptr;
  int Width = 0, Height = 0, Stride = 0;
  std::string Palette;  // the array of R, G, B, A entries the indices refer to ("" for none)
  std::size_t Comment = 0;
};

// Reads a decimal number at s[i...], advancing i; nothing when there are no digits or it is too large.
std::optional<long> DecimalAt(std::string_view s, std::size_t& i) {
  const std::size_t start = i;
  long v = 0;
  while (i < s.size() && IsDigit(s[i]) && v < 100000000) v = v * 10 + (s[i++] - '0');
  if (i == start || (i < s.size() && IsDigit(s[i]))) return std::nullopt;
  return v;
}

bool Skip(std::string_view s, std::size_t& i, std::string_view word) {
  if (s.substr(i, word.size()) != word) return false;
  i += word.size();
  return true;
}

bool IsIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::optional<WriterHeader> ParseWriterHeader(std::string_view c) {
  std::size_t i = 0;
  if (!Skip(c, i, "/* ")) return std::nullopt;
  WriterHeader h;
  const std::size_t nameStart = i;
  while (i < c.size() && IsIdentifierChar(c[i])) ++i;
  h.Array = std::string(c.substr(nameStart, i - nameStart));
  if (h.Array.empty() || !Skip(c, i, ": ")) return std::nullopt;
  const std::optional<long> w = DecimalAt(c, i);
  if (!w || !Skip(c, i, " x ")) return std::nullopt;
  const std::optional<long> hgt = DecimalAt(c, i);
  if (!hgt || !Skip(c, i, " pixels in ")) return std::nullopt;
  const std::size_t formatStart = i;
  while (i < c.size() && c[i] != ' ') ++i;
  h.Format = FindPixelFormat(c.substr(formatStart, i - formatStart));
  if (h.Format == nullptr || !Skip(c, i, " (")) return std::nullopt;
  const std::size_t rows = c.find("; rows of ", i);
  if (rows == std::string_view::npos) return std::nullopt;
  i = rows + 10;
  const std::optional<long> stride = DecimalAt(c, i);
  if (!stride || !Skip(c, i, " bytes")) return std::nullopt;
  if (*w < 1 || *w > kMaxSide || *hgt < 1 || *hgt > kMaxSide || *stride < 1 || *stride >= (1 << 30))
    return std::nullopt;
  h.Width = static_cast<int>(*w), h.Height = static_cast<int>(*hgt), h.Stride = static_cast<int>(*stride);
  if (const std::size_t into = c.find("; indices into ", i); into != std::string_view::npos) {
    std::size_t k = into + 15;
    const std::size_t start = k;
    while (k < c.size() && IsIdentifierChar(c[k])) ++k;
    h.Palette = std::string(c.substr(start, k - start));
  }
  return h;
}

class Finder {
 public:
  Finder(const SourceDeclarations& d, std::string_view text, const FindRequest& r);

  FindResult Run();

  /// The (array, variant) pairs judged, in order; the one to draw; the error.
  const std::vector<std::pair<int, int>>& Jobs() const { return jobs_; }
  int Chosen() const { return chosen_; }
  const std::string& Error() const { return error_; }
  /// The findings of jobs [from, to).
  std::vector<ArrayFinding> FindRange(std::size_t from, std::size_t to);

 private:
  void PlanJobs();
  ArrayFinding FindFor(int arrayIndex, int variantIndex);
  void Stated(const ArrayDecl& a, int arrayIndex, const ArrayVariant& v, Facts& f, const Elements& e);
  void FromWriterHeader(const ArrayDecl& a, Facts& f);
  void FromDescriptor(const StructDecl& s, const ArrayDecl& a, const ArrayVariant& v, Facts& f);
  void FromNames(const ArrayDecl& a, Facts& f);
  void FromComments(const ArrayDecl& a, const ArrayVariant& v, Facts& f);
  void FromBounds(const ArrayDecl& a, const Elements& e, Facts& f);
  void Infer(const Elements& e, Facts& f, ArrayFinding& out);
  bool PaletteArray(const ArrayDecl& a, Facts& f);
  const std::vector<Rgba>& PaletteColoursOf(std::size_t arrayIndex) const;
  void ReadPaletteColours(std::size_t arrayIndex);
  std::optional<std::int64_t> Constant(std::string_view name) const;
  static ImageCandidate MakeCandidate(Facts f);

  const SourceDeclarations& d_;
  std::string_view text_;
  const FindRequest& req_;

  // Indexes built once, so that what one array looks up costs no pass over every other
  // declaration: a source of a million small arrays is read in time linear in its size.
  struct NamedRole {
    NamedValue Value;
    Role R;
  };
  std::vector<NamedRole> named_;  // numeric defines, then constant scalars with a role, in order
  std::unordered_map<std::string, std::vector<std::size_t>> namedByPrefix_;  // into named_, ascending
  std::vector<std::uint32_t> declarationEnds_;                               // End of every array and struct, ascending
  std::vector<std::size_t> commentsByOffset_;                                // into d_.Comments, by Offset
  std::vector<std::size_t> paletteArrays_;  // arrays named like a palette, in source order
  std::unordered_map<std::size_t, std::vector<Rgba>> paletteColours_;
  std::unordered_map<std::string_view, std::vector<std::size_t>> structsByIdentifier_;
  std::unordered_map<int, std::vector<std::size_t>> structsByArray_;
  std::unordered_map<std::string_view, std::size_t> arrayByName_;  // the first of a name, for writer headers
  std::unordered_map<std::string_view, std::int64_t> scalarConstants_;
  std::unordered_map<std::string_view, std::optional<std::int64_t>> defineConstants_;
  std::vector<WriterHeader> writerHeaders_;
  std::unordered_map<std::string_view, std::size_t> writerHeaderByArray_;  // into writerHeaders_
  std::unordered_map<std::size_t, std::size_t> writerHeaderByComment_;     // comment -> writerHeaders_

  std::vector<std::pair<int, int>> jobs_;  // (array, variant)
  int chosen_ = -1;
  std::string error_;
};

// What an array's finding says of it before any judging: how many elements of how many bits,
// whether it holds a picture rather than a palette or a table, whether it is an XPM picture.
struct Extent {
  std::size_t ElementCount = 0;
  int ElementBits = 8;
  bool ImageLike = false;
  bool Xpm = false;
};

bool IsPaletteLikeName(const std::string& lowerName);
bool XpmValues(const std::string& first, int& w, int& h, int& colours, int& cpp);
Extent ExtentOf(const ArrayDecl& a, const ArrayVariant* v);

bool IsPaletteName(std::string_view name) {
  const std::string n = Lower(name);
  return n.find("cmap") != std::string::npos || n.find("palette") != std::string::npos || EndsWith(n, "_pal") ||
         n.find("colors") != std::string::npos || n.find("clut") != std::string::npos ||
         n.find("colours") != std::string::npos;
}

Finder::Finder(const SourceDeclarations& d, std::string_view text, const FindRequest& r) : d_(d), text_(text), req_(r) {
  auto addNamed = [&](const std::string& name, std::int64_t value, const char* kind, std::uint32_t line) {
    const auto role = RoleOf(name);
    if (!role) return;
    namedByPrefix_[role->second].push_back(named_.size());
    named_.push_back({{name, value, kind, line}, role->first});
  };
  for (const auto& def : d_.Defines)
    if (def.Value) addNamed(def.Name, *def.Value, "define", def.Line);
  for (const auto& s : d_.Scalars)
    if (s.Value) addNamed(s.Name, *s.Value, "variable", s.Line);
  for (const auto& def : d_.Defines) defineConstants_[def.Name] = def.Value;
  for (const auto& s : d_.Scalars)
    if (s.Value) scalarConstants_[s.Name] = *s.Value;

  declarationEnds_.reserve(d_.Arrays.size() + d_.Structs.size());
  for (const ArrayDecl& o : d_.Arrays) declarationEnds_.push_back(o.End);
  for (const StructDecl& s : d_.Structs) declarationEnds_.push_back(s.End);
  std::sort(declarationEnds_.begin(), declarationEnds_.end());

  commentsByOffset_.resize(d_.Comments.size());
  for (std::size_t i = 0; i < commentsByOffset_.size(); ++i) commentsByOffset_[i] = i;
  std::sort(commentsByOffset_.begin(), commentsByOffset_.end(),
            [&](std::size_t x, std::size_t y) { return d_.Comments[x].Offset < d_.Comments[y].Offset; });

  for (std::size_t i = 0; i < d_.Arrays.size(); ++i)
    if (IsPaletteName(d_.Arrays[i].Name)) paletteArrays_.push_back(i);
  for (std::size_t i = 0; i < d_.Structs.size(); ++i) {
    for (const StructField& x : d_.Structs[i].Fields) {
      if (!x.Identifier.empty()) {
        std::vector<std::size_t>& list = structsByIdentifier_[x.Identifier];
        if (list.empty() || list.back() != i) list.push_back(i);
      }
      if (x.ArrayIndex >= 0) {
        std::vector<std::size_t>& list = structsByArray_[x.ArrayIndex];
        if (list.empty() || list.back() != i) list.push_back(i);
      }
    }
  }
  for (std::size_t i = 0; i < d_.Comments.size(); ++i) {
    const csource::Comment& c = d_.Comments[i];
    if (c.Offset >= text_.size() || c.Length < 4 || text_.compare(c.Offset, 3, "/* ") != 0) continue;
    std::optional<WriterHeader> h = ParseWriterHeader(text_.substr(c.Offset, std::min<std::uint32_t>(c.Length, 400)));
    if (!h) continue;
    h->Comment = i;
    writerHeaderByComment_[i] = writerHeaders_.size();
    writerHeaders_.push_back(std::move(*h));
  }
  for (std::size_t i = 0; i < writerHeaders_.size(); ++i) writerHeaderByArray_.try_emplace(writerHeaders_[i].Array, i);
  // Arrays are looked up by name only for the palettes writer headers name: a source of a
  // million arrays and no such header builds no index of a million names.
  if (!writerHeaders_.empty())
    for (std::size_t i = 0; i < d_.Arrays.size(); ++i) arrayByName_.try_emplace(d_.Arrays[i].Name, i);
  // Every palette an array may take, read now: judging the arrays then changes nothing shared,
  // and arrays can be judged on several threads at once.
  for (const std::size_t index : paletteArrays_) ReadPaletteColours(index);
  for (const WriterHeader& h : writerHeaders_)
    if (auto p = arrayByName_.find(h.Palette); !h.Palette.empty() && p != arrayByName_.end())
      ReadPaletteColours(p->second);
  PlanJobs();
}

std::optional<std::int64_t> Finder::Constant(std::string_view name) const {
  // As SourceDeclarations::Constant: the last constant scalar of the name, else its last define.
  if (auto it = scalarConstants_.find(name); it != scalarConstants_.end()) return it->second;
  if (auto it = defineConstants_.find(name); it != defineConstants_.end()) return it->second;
  return std::nullopt;
}

void SetFormat(Facts& f, const PixelFormat* fmt, std::string from, double confidence) {
  if (fmt == nullptr || f.FormatGiven || (f.Format && f.FormatConfidence >= confidence)) return;
  f.Format = fmt;
  f.FormatFrom = std::move(from);
  f.FormatConfidence = confidence;
}

void SetSize(Facts& f, int w, int h, const std::string& from, double confidence) {
  if (w > 0 && w <= kMaxSide && !f.WidthGiven && (f.Width == 0 || f.SizeConfidence < confidence))
    f.Width = w, f.WidthFrom = from;
  if (h > 0 && h <= kMaxSide && !f.HeightGiven && (f.Height == 0 || f.SizeConfidence < confidence))
    f.Height = h, f.HeightFrom = from;
  f.SizeConfidence = std::max(f.SizeConfidence, confidence);
}

// LVGL colour format names and codes (v8 LV_IMG_CF_*, v9 LV_COLOR_FORMAT_*).
struct LvglFormat {
  std::string Format;  // "" for the v8 true colour formats, decided by LV_COLOR_DEPTH
  bool Alpha = false;
  bool Inline = false;  // palette before the indices
  bool Raw = false;     // a whole file
  std::string Note;
};

LvglFormat LF(std::string format, bool alpha = false, bool inlinePalette = false, bool raw = false,
              std::string note = "") {
  LvglFormat f;
  f.Format = std::move(format);
  f.Alpha = alpha;
  f.Inline = inlinePalette;
  f.Raw = raw;
  f.Note = std::move(note);
  return f;
}

std::optional<LvglFormat> LvglColourFormat(const StructField& cf) {
  std::string id = cf.Identifier;
  if (id.empty() && cf.Value) {
    // v9 numbers (v8 numbers are a different table: the v8 names are what v8 files hold).
    static const std::pair<int, const char*> kV9[] = {
        {0x06, "LV_COLOR_FORMAT_L8"},     {0x07, "LV_COLOR_FORMAT_I1"},       {0x08, "LV_COLOR_FORMAT_I2"},
        {0x09, "LV_COLOR_FORMAT_I4"},     {0x0A, "LV_COLOR_FORMAT_I8"},       {0x0B, "LV_COLOR_FORMAT_A1"},
        {0x0C, "LV_COLOR_FORMAT_A2"},     {0x0D, "LV_COLOR_FORMAT_A4"},       {0x0E, "LV_COLOR_FORMAT_A8"},
        {0x0F, "LV_COLOR_FORMAT_RGB888"}, {0x10, "LV_COLOR_FORMAT_ARGB8888"}, {0x11, "LV_COLOR_FORMAT_XRGB8888"},
        {0x12, "LV_COLOR_FORMAT_RGB565"}, {0x13, "LV_COLOR_FORMAT_ARGB8565"}, {0x14, "LV_COLOR_FORMAT_RGB565A8"},
        {0x01, "LV_COLOR_FORMAT_RAW"},    {0x02, "LV_COLOR_FORMAT_RAW_ALPHA"}};
    for (auto [code, name] : kV9)
      if (*cf.Value == code) id = name;
  }
  if (id.empty()) return std::nullopt;
  static const std::pair<const char*, LvglFormat> kNames[] = {
      {"LV_COLOR_FORMAT_L8", LF("gray8")},
      {"LV_COLOR_FORMAT_I1", LF("indexed1", false, true)},
      {"LV_COLOR_FORMAT_I2", LF("indexed2", false, true)},
      {"LV_COLOR_FORMAT_I4", LF("indexed4", false, true)},
      {"LV_COLOR_FORMAT_I8", LF("indexed8", false, true)},
      {"LV_COLOR_FORMAT_A1", LF("alpha1", true)},
      {"LV_COLOR_FORMAT_A2", LF("alpha2", true)},
      {"LV_COLOR_FORMAT_A4", LF("alpha4", true)},
      {"LV_COLOR_FORMAT_A8", LF("alpha8", true)},
      {"LV_COLOR_FORMAT_RGB888", LF("bgr888")},
      {"LV_COLOR_FORMAT_ARGB8888", LF("bgra8888", true)},
      {"LV_COLOR_FORMAT_XRGB8888", LF("bgrx8888")},
      {"LV_COLOR_FORMAT_RGB565", LF("rgb565")},
      {"LV_COLOR_FORMAT_ARGB8565", LF("argb8565", true)},
      {"LV_COLOR_FORMAT_RGB565A8", LF("rgb565", false, false, false, "the A8 plane after the colours is not drawn")},
      {"LV_COLOR_FORMAT_RAW", LF("", false, false, true)},
      {"LV_COLOR_FORMAT_RAW_ALPHA", LF("", true, false, true)},
      {"LV_IMG_CF_TRUE_COLOR", LF("")},
      {"LV_IMG_CF_TRUE_COLOR_CHROMA_KEYED", LF("")},
      {"LV_IMG_CF_TRUE_COLOR_ALPHA", LF("", true)},
      {"LV_IMG_CF_INDEXED_1BIT", LF("indexed1", false, true)},
      {"LV_IMG_CF_INDEXED_2BIT", LF("indexed2", false, true)},
      {"LV_IMG_CF_INDEXED_4BIT", LF("indexed4", false, true)},
      {"LV_IMG_CF_INDEXED_8BIT", LF("indexed8", false, true)},
      {"LV_IMG_CF_ALPHA_1BIT", LF("alpha1", true)},
      {"LV_IMG_CF_ALPHA_2BIT", LF("alpha2", true)},
      {"LV_IMG_CF_ALPHA_4BIT", LF("alpha4", true)},
      {"LV_IMG_CF_ALPHA_8BIT", LF("alpha8", true)},
      {"LV_IMG_CF_RGB565A8", LF("rgb565", false, false, false, "the A8 plane after the colours is not drawn")},
      {"LV_IMG_CF_RAW", LF("", false, false, true)},
      {"LV_IMG_CF_RAW_ALPHA", LF("", true, false, true)},
      {"LV_IMG_CF_RAW_CHROMA_KEYED", LF("", false, false, true)}};
  for (const auto& [name, f] : kNames)
    if (id == name) return f;
  return std::nullopt;
}

void Finder::FromDescriptor(const StructDecl& s, const ArrayDecl& a, const ArrayVariant& v, Facts& f) {
  auto field = [&](std::initializer_list<std::string_view> names) -> const StructField* {
    for (const StructField& x : s.Fields)
      for (std::string_view n : names)
        if (x.MemberName == n || EndsWith(x.Designator, std::string(".") + std::string(n))) return &x;
    return nullptr;
  };
  const std::string where = "descriptor " + s.Name;
  // LVGL: .header.cf, .header.w, .header.h, .header.stride, .header.flags.
  if (const StructField* cf = field({"cf"})) {
    std::optional<LvglFormat> lf = LvglColourFormat(*cf);
    const StructField* flags = field({"flags"});
    if (flags && ((flags->Value && (*flags->Value & 0x08)) || flags->Text.find("COMPRESSED") != std::string::npos)) {
      f.Kind = ImageKind::Refused;
      f.Refusal = "compressed LVGL image (" + where + " .header.flags = " + flags->Text +
                  "): RLE and LZ4 payloads are not decoded";
    }
    if (lf && lf->Raw) {
      f.Kind = ImageKind::Container;  // checked against the bytes later
      f.FormatFrom = where + " .header.cf = " + cf->Text;
    } else if (lf && !lf->Format.empty()) {
      SetFormat(f, Fmt(lf->Format),
                where + " .header.cf = " + cf->Text + (lf->Note.empty() ? "" : " (" + lf->Note + ")"), kStated);
      if (lf->Inline) {
        f.Palette = PaletteSource::InlineBgra;
        f.PaletteFrom = "palette of B, G, R, A entries before the indices (" + cf->Text + ")";
      }
    } else if (lf) {
      // v8 true colour: the #if branch of the array says which of its encodings this is.
      const std::string& c = v.Condition;
      std::string fmt;
      if (c.find("LV_COLOR_DEPTH == 32") != std::string::npos)
        fmt = "bgra8888";
      else if (c.find("LV_COLOR_16_SWAP == 0") != std::string::npos)
        fmt = lf->Alpha ? "argb8565" : "rgb565";
      else if (c.find("LV_COLOR_16_SWAP != 0") != std::string::npos)
        fmt = lf->Alpha ? "" : "rgb565be";
      else if (c.find("LV_COLOR_DEPTH == 1") != std::string::npos || c.find("LV_COLOR_DEPTH == 8") != std::string::npos)
        fmt = lf->Alpha ? "" : "rgb332";
      if (!fmt.empty()) {
        SetFormat(f, Fmt(fmt), where + " .header.cf = " + cf->Text + " with #if " + c, kStated);
      } else if (!c.empty()) {
        f.Kind = ImageKind::Refused;
        f.Refusal = "the encoding under #if " + c + " with " + cf->Text + " has no format here";
      }
    }
  }
  const StructField* w = field({"w", "width"});
  const StructField* h = field({"h", "height"});
  if (w && w->Value && h && h->Value)
    SetSize(f, static_cast<int>(*w->Value), static_cast<int>(*h->Value),
            where + " " + (w->Designator.empty() ? w->MemberName : w->Designator) + ", " +
                (h->Designator.empty() ? h->MemberName : h->Designator),
            kStated);
  if (const StructField* st = field({"stride", "rowstride", "pitch"});
      st && st->Value && !f.StrideGiven && *st->Value > 0 && *st->Value < (1 << 30)) {
    f.Stride = static_cast<int>(*st->Value);
    f.StrideFrom = where + " " + (st->Designator.empty() ? st->MemberName : st->Designator);
  }
  if (const StructField* bpp = field({"bytes_per_pixel"}); bpp && bpp->Value) {
    // GIMP's struct: 2 is RGB565 low byte first, 3 RGB, 4 RGBA.
    static const char* kGimp[] = {nullptr, "gray8", "rgb565", "rgb888", "rgba8888"};
    if (*bpp->Value >= 1 && *bpp->Value <= 4)
      SetFormat(f, Fmt(kGimp[*bpp->Value]), where + " bytes_per_pixel = " + bpp->Text, kStated);
  }
  if (s.TypeText.find("GdkPixdata") != std::string::npos && s.Fields.size() >= 6) {
    // magic, length, pixdata_type, rowstride, width, height, pixel_data
    const auto& x = s.Fields;
    if (x[2].Value && x[3].Value && x[4].Value && x[5].Value) {
      const std::int64_t type = *x[2].Value;
      if (((type >> 24) & 0x0F) == 2) {
        f.Kind = ImageKind::Refused;
        f.Refusal = "gdk-pixbuf run-length encoded pixel data in a GdkPixdata struct is not decoded";
      }
      SetFormat(f, Fmt((type & 0xFF) == 2 ? "rgba8888" : "rgb888"), where + " pixdata_type = " + x[2].Text, kStated);
      SetSize(f, static_cast<int>(*x[4].Value), static_cast<int>(*x[5].Value), where + " width, height", kStated);
      if (!f.StrideGiven && *x[3].Value > 0 && *x[3].Value < (1 << 30)) {
        f.Stride = static_cast<int>(*x[3].Value);
        f.StrideFrom = where + " rowstride";
      }
    }
  }
  // A descriptor that names the array and then two numbers: { data, W, H, ... } (LCD Image Converter).
  if (f.Width == 0 && f.Height == 0) {
    for (std::size_t i = 0; i + 2 < s.Fields.size(); ++i) {
      const StructField& p = s.Fields[i];
      if ((p.Identifier == a.Name ||
           (p.ArrayIndex >= 0 && d_.Arrays[static_cast<std::size_t>(p.ArrayIndex)].Name == a.Name)) &&
          s.Fields[i + 1].Value && s.Fields[i + 2].Value && s.Fields[i + 1].Designator.empty()) {
        SetSize(f, static_cast<int>(*s.Fields[i + 1].Value), static_cast<int>(*s.Fields[i + 2].Value),
                where + " fields after the data", 0.85);
        break;
      }
    }
  }
}

void Finder::FromNames(const ArrayDecl& a, Facts& f) {
  // A name that says its format ("logo_bgr24", "img_rgb565be") is believed before inference,
  // after anything the source states outright.
  {
    std::string words = Lower(a.Name);
    std::replace(words.begin(), words.end(), '_', ' ');
    if (const PixelFormat* named = FormatNamedIn(words, true)) SetFormat(f, named, "name " + a.Name, kFromName);
  }
  const std::vector<std::string> stems = StemsOf(a.Name);
  // Named after the array first; plain "width"/"height" only when nothing is.
  for (int pass = 0; pass < 2; ++pass) {
    const NamedValue* w = nullptr;
    const NamedValue* h = nullptr;
    const NamedValue* stride = nullptr;
    const NamedValue* bpp = nullptr;
    const NamedValue* format = nullptr;
    // The names whose prefix is a stem (or empty), in source order: the last of a role wins.
    std::vector<std::size_t> matches;
    static const std::vector<std::string> kPlain{""};
    for (const std::string& stem : pass == 0 ? stems : kPlain) {
      if (namedByPrefix_.empty()) break;  // no define or constant: nothing to hash the stems for
      auto it = namedByPrefix_.find(stem);
      if (it != namedByPrefix_.end()) matches.insert(matches.end(), it->second.begin(), it->second.end());
    }
    std::sort(matches.begin(), matches.end());
    matches.erase(std::unique(matches.begin(), matches.end()), matches.end());
    for (const std::size_t index : matches) {
      const NamedValue& n = named_[index].Value;
      const bool side = n.Value >= 1 && n.Value <= kMaxSide;  // "width = 0222...2" is no width
      switch (named_[index].R) {
        case Role::Width:
          if (side) w = &n;
          break;
        case Role::Height:
          if (side) h = &n;
          break;
        case Role::Stride:
          stride = &n;
          break;
        case Role::BytesPerPixel:
          bpp = &n;
          break;
        case Role::Format:
          format = &n;
          break;
      }
    }
    auto say = [](const NamedValue* n) {
      return n->Kind + " " + n->Name + " = " + std::to_string(n->Value) + " (line " + std::to_string(n->Line) + ")";
    };
    const double conf = pass == 0 ? kStated : 0.85;
    if (w && h) {
      if (!f.WidthGiven && (f.Width == 0 || f.SizeConfidence < conf))
        f.Width = static_cast<int>(w->Value), f.WidthFrom = say(w);
      if (!f.HeightGiven && (f.Height == 0 || f.SizeConfidence < conf))
        f.Height = static_cast<int>(h->Value), f.HeightFrom = say(h);
      f.SizeConfidence = std::max(f.SizeConfidence, conf);
    }
    if (stride && !f.StrideGiven && f.StrideFrom.empty() && stride->Value > 0 && stride->Value < (1 << 30))
      f.Stride = static_cast<int>(stride->Value), f.StrideFrom = say(stride);
    if (bpp && bpp->Value >= 1 && bpp->Value <= 4 && f.BytesPerPixel == 0) {
      f.BytesPerPixel = static_cast<int>(bpp->Value);
      f.BytesPerPixelFrom = say(bpp);
    }
    if (format && pass == 0) {
      // raylib's ExportImageAsCode: NAME_FORMAT is its PixelFormat enum.
      static const char* kRaylib[] = {nullptr,  "gray8",    "gray-alpha", "rgb565",
                                      "rgb888", "rgba5551", "rgba4444",   "rgba8888"};
      if (format->Value >= 1 && format->Value <= 7)
        SetFormat(f, Fmt(kRaylib[format->Value]), say(format) + " (raylib pixel format)", kStated);
    }
    // XBM: NAME_width / NAME_height beside NAME_bits.
    if (pass == 0 && w && h && EndsWith(Lower(a.Name), "_bits") && EndsWith(w->Name, "_width") &&
        EndsWith(h->Name, "_height"))
      SetFormat(f, Fmt("mono-lsb"), "XBM (" + w->Name + ", " + h->Name + ", " + a.Name + ")", kStated);
    if (f.Width && f.Height) break;
  }
}

void Finder::FromComments(const ArrayDecl& a, const ArrayVariant& v, Facts& f) {
  // The comments between the previous declaration and the end of this one.
  std::uint32_t from = 0;
  if (auto after = std::upper_bound(declarationEnds_.begin(), declarationEnds_.end(), a.Begin);
      after != declarationEnds_.begin())
    from = *(after - 1);
  std::uint32_t to = a.End;
  std::uint32_t variantFrom = v.Offsets.empty() ? a.Begin : v.Offsets.front();
  std::uint32_t variantTo = v.Offsets.empty() ? a.End : v.Offsets.back();
  std::optional<int> w, h;
  std::string wFrom, hFrom;
  auto first = std::lower_bound(commentsByOffset_.begin(), commentsByOffset_.end(), from,
                                [&](std::size_t i, std::uint32_t at) { return d_.Comments[i].Offset < at; });
  for (auto it = first; it != commentsByOffset_.end() && d_.Comments[*it].Offset < to; ++it) {
    const csource::Comment& c = d_.Comments[*it];
    // This program's own header describes the array it names, no other.
    if (auto h = writerHeaderByComment_.find(*it);
        h != writerHeaderByComment_.end() && writerHeaders_[h->second].Array != a.Name)
      continue;
    std::string_view body = text_.substr(c.Offset, std::min<std::uint32_t>(c.Length, 400));
    std::string lower = Lower(body);
    const std::string where = "comment at line " + std::to_string(c.Line) + " \"" + Quote(body) + "\"";
    const bool insideOtherVariant =
        c.Offset > a.InitBegin && (c.Offset + 200 < variantFrom || c.Offset > variantTo) && !v.Condition.empty();
    if (!insideOtherVariant && lower.find("pixel format") != std::string::npos) {
      // LVGL v8: "/*Pixel format: Red: 5 bit, Green: 6 bit, Blue: 5 bit BUT the 2 bytes are swapped*/"
      if (lower.find("5 bit") != std::string::npos && lower.find("6 bit") != std::string::npos)
        SetFormat(f, Fmt(lower.find("swapped") != std::string::npos ? "rgb565be" : "rgb565"), where, kFromComment);
    }
    // "/* logo: 96 x 72 pixels in bgr888 ... */": a comment that names a format.
    if (!insideOtherVariant)
      if (const PixelFormat* named = FormatNamedIn(lower, false)) SetFormat(f, named, where, kFromComment);
    if (f.Width && f.Height && f.SizeConfidence >= kFromComment) continue;
    if (!w) {
      if (auto s = SizeInText(body)) {
        w = s->first, h = s->second, wFrom = hFrom = where;
        continue;
      }
      if (auto x = NumberAfterWord(lower, "width")) w = x, wFrom = where;
    }
    if (!h)
      if (auto x = NumberAfterWord(lower, "height")) h = x, hFrom = where;
  }
  if (w && h && (f.Width == 0 || f.SizeConfidence < kFromComment)) {
    if (!f.WidthGiven) f.Width = *w, f.WidthFrom = wFrom;
    if (!f.HeightGiven) f.Height = *h, f.HeightFrom = hFrom;
    f.SizeConfidence = std::max(f.SizeConfidence, kFromComment);
  }
}

void Finder::FromBounds(const ArrayDecl& a, const Elements& e, Facts& f) {
  if (a.Bounds.empty()) return;
  if (a.Bounds.size() >= 2 && a.Bounds[0].Value && a.Bounds[1].Value) {
    // [H][W] of pixels (or of bytes of a row).
    const int h = static_cast<int>(*a.Bounds[0].Value);
    const std::int64_t perRow = *a.Bounds[1].Value;
    if (a.Bounds.size() == 2 && e.Bits >= 16 && perRow > 0 && perRow <= kMaxSide)
      SetSize(f, static_cast<int>(perRow), h, "bounds [" + a.Bounds[0].Text + "][" + a.Bounds[1].Text + "]",
              kFromBounds);
    else if (a.Bounds.size() == 3 && a.Bounds[2].Value && *a.Bounds[2].Value >= 1 && *a.Bounds[2].Value <= 4) {
      SetSize(f, static_cast<int>(perRow), h,
              "bounds [" + a.Bounds[0].Text + "][" + a.Bounds[1].Text + "][" + a.Bounds[2].Text + "]", kFromBounds);
      if (f.BytesPerPixel == 0) f.BytesPerPixel = static_cast<int>(*a.Bounds[2].Value), f.BytesPerPixelFrom = "bounds";
    } else if (!f.Height && h > 1 && h <= kMaxSide && perRow > 0 && !f.HeightGiven && f.SizeConfidence < kFromBounds) {
      f.Height = h;
      f.HeightFrom = "bounds [" + a.Bounds[0].Text + "][...]";
    }
    return;
  }
  // "[64 * 64 * 3 + 1]": width * height * bytes per pixel (+ 1 for a string's NUL).
  const std::string& t = a.Bounds[0].Text;
  if (t.find('*') == std::string::npos) return;
  std::string product = t;
  std::size_t plus = product.find('+');
  if (plus != std::string::npos) product = product.substr(0, plus);
  std::vector<std::int64_t> factors;
  std::size_t at = 0;
  while (at <= product.size()) {
    std::size_t star = product.find('*', at);
    std::string part = product.substr(at, star == std::string::npos ? std::string::npos : star - at);
    part.erase(std::remove_if(part.begin(), part.end(), [](char c) { return c == ' ' || c == '(' || c == ')'; }),
               part.end());
    std::optional<std::int64_t> v;
    if (!part.empty() && IsDigit(part[0]))
      v = std::strtoll(part.c_str(), nullptr, 0);
    else if (!part.empty())
      v = Constant(part);
    if (!v) return;
    factors.push_back(*v);
    if (star == std::string::npos) break;
    at = star + 1;
  }
  if (factors.size() == 3 && factors[2] >= 1 && factors[2] <= 4) {
    SetSize(f, static_cast<int>(factors[0]), static_cast<int>(factors[1]), "bounds [" + t + "]", kFromBounds);
    if (f.BytesPerPixel == 0)
      f.BytesPerPixel = static_cast<int>(factors[2]), f.BytesPerPixelFrom = "bounds [" + t + "]";
  } else if (factors.size() == 2) {
    SetSize(f, static_cast<int>(factors[0]), static_cast<int>(factors[1]), "bounds [" + t + "]", kFromBounds);
  }
}

const std::vector<Rgba>& Finder::PaletteColoursOf(std::size_t index) const {
  static const std::vector<Rgba> kNone;
  auto it = paletteColours_.find(index);
  return it == paletteColours_.end() ? kNone : it->second;
}

void Finder::ReadPaletteColours(std::size_t index) {
  auto [it, fresh] = paletteColours_.try_emplace(index);
  if (!fresh) return;
  const ArrayDecl& p = d_.Arrays[index];
  std::vector<Rgba>& colours = it->second;
  if (p.Variants.empty()) return;
  const std::vector<std::uint32_t>& v = p.Variants[0].Values;
  const int bits = EffectiveBits(p, p.Variants[0]);
  if (bits == 8) {
    int per = p.Bounds.size() >= 2 && p.Bounds[1].Value && (*p.Bounds[1].Value == 4) ? 4 : 3;
    for (std::size_t i = 0; i + per <= v.size(); i += per)
      colours.push_back(PackRgba(v[i] & 0xFF, v[i + 1] & 0xFF, v[i + 2] & 0xFF, per == 4 ? (v[i + 3] & 0xFF) : 255));
  } else if (bits == 16) {
    for (std::uint32_t c : v) {
      int r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
      colours.push_back(PackRgba((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)));
    }
  } else {
    for (std::uint32_t c : v) colours.push_back(PackRgba(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF));
  }
}

bool Finder::PaletteArray(const ArrayDecl& a, Facts& f) {
  // A separate palette: "<name>_cmap", "..._palette", "..._pal", "..._colors", "..._clut".
  for (const std::size_t index : paletteArrays_) {
    const ArrayDecl& p = d_.Arrays[index];
    if (&p == &a || p.Variants.empty()) continue;
    const std::vector<Rgba>& colours = PaletteColoursOf(index);
    if (colours.empty()) continue;
    f.Palette = PaletteSource::Given;
    f.PaletteColours = colours;
    f.PaletteFrom = "array " + p.Name + " (line " + std::to_string(p.Line) + ")";
    return true;
  }
  return false;
}

void Finder::FromWriterHeader(const ArrayDecl& a, Facts& f) {
  if (writerHeaderByArray_.empty()) return;
  auto it = writerHeaderByArray_.find(a.Name);
  if (it == writerHeaderByArray_.end()) return;
  const WriterHeader& h = writerHeaders_[it->second];
  const csource::Comment& c = d_.Comments[h.Comment];
  std::string_view body = text_.substr(c.Offset, std::min<std::uint32_t>(c.Length, 400));
  const std::string where = "comment at line " + std::to_string(c.Line) + " \"" + Quote(body) + "\"";
  SetFormat(f, h.Format, where, kStated);
  SetSize(f, h.Width, h.Height, where, kStated);
  if (!f.StrideGiven && f.StrideFrom.empty()) f.Stride = h.Stride, f.StrideFrom = where;
  if (!h.Palette.empty() && f.Palette == PaletteSource::None) {
    if (auto p = arrayByName_.find(h.Palette); p != arrayByName_.end()) {
      const std::vector<Rgba>& colours = PaletteColoursOf(p->second);
      if (!colours.empty()) {
        f.Palette = PaletteSource::Given;
        f.PaletteColours = colours;
        f.PaletteFrom = "array " + h.Palette + " (line " + std::to_string(d_.Arrays[p->second].Line) + ")";
      }
    }
  }
}

void Finder::Stated(const ArrayDecl& a, int arrayIndex, const ArrayVariant& v, Facts& f, const Elements& e) {
  FromWriterHeader(a, f);
  // The structs that name the array (by identifier or as a nested field), each once, in order.
  std::vector<std::size_t> structs;
  // Most sources of many arrays have no structs: then no name is hashed for them.
  if (!structsByIdentifier_.empty())
    if (auto it = structsByIdentifier_.find(a.Name); it != structsByIdentifier_.end()) structs = it->second;
  if (!structsByArray_.empty())
    if (auto it = structsByArray_.find(arrayIndex); it != structsByArray_.end())
      structs.insert(structs.end(), it->second.begin(), it->second.end());
  std::sort(structs.begin(), structs.end());
  structs.erase(std::unique(structs.begin(), structs.end()), structs.end());
  for (const std::size_t s : structs) FromDescriptor(d_.Structs[s], a, v, f);
  FromNames(a, f);
  (void)e;
}

// Takes the facts by value: the inference's candidates hand theirs over, and their reasons move.
ImageCandidate Finder::MakeCandidate(Facts f) {
  ImageCandidate c;
  c.Kind = f.Kind;
  c.Layout.Format = f.Format;
  c.Layout.Width = f.Width;
  c.Layout.Height = f.Height;
  c.Layout.StrideBytes = f.Stride;
  c.Layout.OffsetBytes = f.Offset;
  c.Layout.Palette = f.Format && f.Format->Indexed ? f.Palette : PaletteSource::None;
  if (c.Layout.Palette == PaletteSource::Given) c.Layout.PaletteColours = std::move(f.PaletteColours);
  c.Container = std::move(f.Container);
  c.Refusal = std::move(f.Refusal);
  c.FormatFrom = std::move(f.FormatFrom);
  c.SizeFrom = f.WidthFrom == f.HeightFrom ? std::move(f.WidthFrom) : f.WidthFrom + "; " + f.HeightFrom;
  c.StrideFrom = std::move(f.StrideFrom);
  if (c.Layout.Palette != PaletteSource::None) c.PaletteFrom = std::move(f.PaletteFrom);
  c.Confidence = std::min(f.Format ? f.FormatConfidence : 1.0, f.SizeConfidence);
  return c;
}

// Formats worth trying for elements of a width when the source names none.
std::vector<const PixelFormat*> TryFormatsUncached(const Elements& e, int bytesPerPixel) {
  std::vector<std::string_view> names;
  if (e.Bits == 16)
    names = {"rgb565", "rgb565be"};
  else if (e.Bits == 32)
    names = {"xrgb8888", "argb8888", "rgba8888"};
  else {
    switch (bytesPerPixel) {
      case 1:
        names = {"gray8"};
        break;
      case 2:
        names = {"rgb565", "rgb565be"};
        break;
      case 3:
        names = {"rgb888"};
        break;
      case 4:
        names = {"rgba8888", "argb8888"};
        break;
      default:
        names = {"rgb888", "rgb565", "rgb565be", "gray8", "rgba8888", "mono", "mono-lsb", "mono-vertical"};
    }
  }
  std::vector<const PixelFormat*> out;
  for (std::string_view n : names)
    if (const PixelFormat* p = Fmt(n)) out.push_back(p);
  return out;
}

// The same lists, looked up once: they depend only on the element width and bytes a pixel.
const std::vector<const PixelFormat*>& TryFormats(const Elements& e, int bytesPerPixel) {
  static const auto kLists = [] {
    std::vector<std::vector<const PixelFormat*>> lists;
    for (int bits : {8, 16, 32}) {
      ArrayVariant none;
      for (int bpp = 0; bpp <= 4; ++bpp) lists.push_back(TryFormatsUncached(Elements{&none, bits}, bpp));
    }
    return lists;
  }();
  const int row = e.Bits == 16 ? 1 : e.Bits == 32 ? 2 : 0;
  const int column = bytesPerPixel >= 1 && bytesPerPixel <= 4 ? bytesPerPixel : 0;
  return kLists[static_cast<std::size_t>(row * 5 + column)];
}

// How well a 4-byte reading fits: a real alpha or padding byte takes few values.
bool FourthByteLooksLikeAlpha(const Elements& e, int which) {
  if (e.Bits != 8 || e.Variant->Values.size() % 4) return false;
  std::size_t constant = 0, n = 0;
  for (std::size_t i = static_cast<std::size_t>(which); i < e.Variant->Values.size(); i += 4, ++n)
    constant += (e.Variant->Values[i] & 0xFF) == 0xFF || (e.Variant->Values[i] & 0xFF) == 0;
  return n > 0 && constant * 10 >= n * 9;
}

void Finder::Infer(const Elements& e, Facts& f, ArrayFinding& out) {
  const std::size_t bytes = e.Bytes() > f.Offset ? e.Bytes() - f.Offset : 0;
  std::vector<const PixelFormat*> formats;
  if (f.Format) {
    formats.push_back(f.Format);
    // Byte orders a stated size cannot tell apart: let the pixels decide.
    if (!f.FormatGiven && f.FormatConfidence < kStated) {
      if (f.Format->Name == "rgb565") formats.push_back(Fmt("rgb565be"));
      if (f.Format->Name == "mono") formats.push_back(Fmt("mono-lsb")), formats.push_back(Fmt("mono-vertical"));
    }
  } else {
    int bpp = f.BytesPerPixel;
    if (bpp == 0 && f.Width && f.Height && e.Bits == 8) {
      const std::size_t px = static_cast<std::size_t>(f.Width) * static_cast<std::size_t>(f.Height);
      if (f.Stride && bytes >= static_cast<std::size_t>(f.Stride) * f.Height)
        bpp = f.Stride / f.Width;
      else if (px && bytes / px >= 1 && bytes / px <= 4 && bytes % px <= bytes / px)
        bpp = static_cast<int>(bytes / px);
      else if (px && (bytes == static_cast<std::size_t>((f.Width + 7) / 8) * f.Height ||
                      bytes == static_cast<std::size_t>(f.Width) * ((f.Height + 7) / 8)))
        bpp = -1;  // one bit a pixel
    }
    if (bpp == -1) {
      formats = {Fmt("mono"), Fmt("mono-lsb"), Fmt("mono-vertical")};
    } else {
      formats = TryFormats(e, bpp);
      if (bpp == 0 && e.Bits == 8) {
        // A fourth byte that is always 0 or 255 marks 32-bit pixels.
        if (FourthByteLooksLikeAlpha(e, 3))
          formats.insert(formats.begin(), Fmt("rgba8888"));
        else if (FourthByteLooksLikeAlpha(e, 0))
          formats.insert(formats.begin(), Fmt("argb8888"));
        else
          formats.erase(std::remove(formats.begin(), formats.end(), Fmt("rgba8888")), formats.end());
      }
      if (e.Bits == 32) {
        bool highZero = true;
        for (std::uint32_t x : e.Variant->Values) highZero &= (x >> 24) == 0;
        if (highZero) formats = {Fmt("xrgb8888")};
      }
    }
  }
  std::vector<Guess> guesses;
  guesses.reserve(formats.size());
  for (const PixelFormat* fmt : formats) {
    if (fmt == nullptr) continue;
    if (f.Width && f.Height) {
      PixelLayout l;
      l.Format = fmt, l.Width = f.Width, l.Height = f.Height, l.StrideBytes = f.Stride, l.OffsetBytes = f.Offset;
      l.Palette = fmt->Indexed ? f.Palette : PaletteSource::None;
      if (NeededBytes(l) > e.Bytes()) continue;
      Guess g{fmt, f.Width, f.Height, 0.5};
      if (formats.size() > 1) {
        const int rows = JudgedRows(fmt, f.Width, f.Height);
        g.Roughness = LumaAs(e, f, fmt, f.Width, rows, f.Stride) ? RoughnessFor(fmt, tLuma, f.Width, rows) : 1e9;
      }
      guesses.push_back(g);
      continue;
    }
    if (f.Stride && fmt->BitsPerPixel >= 8) {
      // A known stride: the rows are the bytes / stride, the width what the stride holds.
      const std::int64_t h =
          f.Height ? f.Height : static_cast<std::int64_t>(bytes / static_cast<std::size_t>(f.Stride));
      const std::int64_t w = f.Width ? f.Width : std::int64_t{f.Stride} * 8 / fmt->BitsPerPixel;
      if (h >= 1 && w >= 1 && h <= kMaxSide && w <= kMaxSide)
        guesses.push_back({fmt, static_cast<int>(w), static_cast<int>(h), 0.5});
      continue;
    }
    if (f.Width || f.Height) {
      // One side known: the other is what the bytes hold.
      PixelLayout l;
      l.Format = fmt, l.Width = f.Width ? f.Width : 1, l.Height = f.Height ? f.Height : 1;
      l.StrideBytes = f.Stride;
      l.Palette = fmt->Indexed ? f.Palette : PaletteSource::None;
      const std::size_t palette = NeededBytes(l) - RowBytes(l) * (fmt->Name == "mono-vertical" ? 1 : l.Height);
      const std::size_t usable = bytes > palette ? bytes - palette : 0;
      if (f.Width) {
        const std::size_t row = RowBytes(l);
        int h = row ? static_cast<int>(std::min<std::size_t>(usable / row, kMaxSide)) : 0;
        if (fmt->Name == "mono-vertical") h = std::min(h * 8, kMaxSide);
        if (h >= 1) guesses.push_back({fmt, f.Width, h, 0.5});
      } else {
        std::size_t rows = fmt->Name == "mono-vertical" ? static_cast<std::size_t>((f.Height + 7) / 8)
                                                        : static_cast<std::size_t>(f.Height);
        std::size_t rowBytes = rows ? usable / rows : 0;
        const std::size_t w =
            fmt->Name == "mono-vertical" ? rowBytes : rowBytes * 8 / static_cast<std::size_t>(fmt->BitsPerPixel);
        if (w >= 1 && w <= static_cast<std::size_t>(kMaxSide))
          guesses.push_back({fmt, static_cast<int>(w), f.Height, 0.5});
      }
      continue;
    }
    if (fmt->Indexed && f.Palette == PaletteSource::InlineBgra) {
      const std::size_t pal = std::size_t{4} << fmt->BitsPerPixel;
      if (bytes <= pal) continue;
      Facts g = f;
      g.Offset = f.Offset;  // the palette is skipped by the decoder
      Guess best = BestShape(e, g, fmt, bytes - pal);
      if (best.Width) guesses.push_back(best);
      continue;
    }
    Guess best = BestShape(e, f, fmt, bytes);
    if (best.Width) guesses.push_back(best);
  }
  // Priors: the common layouts first when the pixels cannot tell.
  for (Guess& g : guesses) {
    std::string_view n = g.Format->Name;
    if (n == "gray8" && formats.size() > 2) g.Roughness *= 1.15;
    if (n == "rgb565be" || n == "mono-lsb") g.Roughness *= 1.05;
    if (n == "mono-vertical") g.Roughness *= 1.1;
  }
  // Ties keep the order of the formats tried (the common one first). std::sort with the index as
  // the tie-break rather than std::stable_sort: the latter's nothrow temporary buffer meets the
  // converter's replaced operator delete, which AddressSanitizer reports as a mismatch.
  for (std::size_t i = 0; i < guesses.size(); ++i) guesses[i].Order = static_cast<int>(i);
  std::sort(guesses.begin(), guesses.end(), [](const Guess& x, const Guess& y) {
    return x.Roughness < y.Roughness || (x.Roughness == y.Roughness && x.Order < y.Order);
  });
  if (!f.Width && !f.Height && !guesses.empty() && guesses[0].Roughness > kNoiseRoughness) {
    // Neighbours no more alike than pixels far apart in every reading: no picture to be found
    // (random or compressed bytes), and the width would be a guess among equals.
    out.Problem = "size not found: the values look like noise in every format and width tried";
  } else if (!f.Width && !f.Height && !guesses.empty() && (guesses[0].Width < 2 || guesses[0].Height < 2)) {
    // Only a strip one pixel wide or high fits: that is no size found, whatever the pixels say.
    out.Problem.append("size not found: ")
        .append(std::to_string(e.Variant->Values.size()))
        .append(" elements of ")
        .append(std::to_string(e.Bits))
        .append(" bits fit no picture of 2 x 2 pixels or more");
  }
  const double second = guesses.size() > 1 ? guesses[1].Roughness : 1.0;
  out.Candidates.reserve(out.Candidates.size() + std::min<std::size_t>(guesses.size(), 5));
  // Appended in place, as the problem above: these are made for every array of a source.
  std::string inferredFrom;
  inferredFrom.append("inferred: ")
      .append(std::to_string(e.Variant->Values.size()))
      .append(" elements of ")
      .append(std::to_string(e.Bits))
      .append(" bits, ")
      .append(guesses.size() == 1 && f.Width && f.Height ? "the only format that fills the size"
                                                         : "neighbouring pixels most alike");
  const std::string why =
      !f.Width && !f.Height ? "inferred: rows most alike at this width" : "inferred from the element count";
  for (std::size_t i = 0; i < guesses.size() && i < 5; ++i) {
    const Guess& g = guesses[i];
    Facts h = f;
    const bool inferredFormat = !f.Format || g.Format != f.Format;
    if (inferredFormat) {
      h.Format = g.Format;
      h.FormatFrom = inferredFrom;
      h.FormatConfidence = 0.3;
    }
    if (!f.Width || !f.Height || g.Width != f.Width || g.Height != f.Height) {
      if (!f.WidthGiven && (f.Width == 0 || g.Width != f.Width)) h.Width = g.Width, h.WidthFrom = why;
      if (!f.HeightGiven && (f.Height == 0 || g.Height != f.Height)) h.Height = g.Height, h.HeightFrom = why;
      h.SizeConfidence = f.Width || f.Height ? std::max(0.5, f.SizeConfidence * 0.8) : 0.3;
    }
    ImageCandidate c = MakeCandidate(std::move(h));
    // How far ahead of the next guess this one is, and how smooth it is at all.
    double margin = i == 0 && guesses.size() > 1 ? std::clamp((second - g.Roughness) / (second + 1e-9), 0.0, 1.0) : 0.0;
    double smooth = std::clamp(1.0 - g.Roughness, 0.0, 1.0);
    if (inferredFormat && guesses.size() == 1 && f.Width && f.Height)
      c.Confidence = std::min(f.SizeConfidence, 0.6);  // the size is stated, the count leaves one format
    else if (inferredFormat || !f.Width || !f.Height)
      c.Confidence = std::min(c.Confidence, 0.2 + 0.2 * smooth + 0.2 * margin);
    out.Candidates.push_back(std::move(c));
  }
}

ArrayFinding Finder::FindFor(int arrayIndex, int variantIndex) {
  const ArrayDecl& a = d_.Arrays[static_cast<std::size_t>(arrayIndex)];
  ArrayFinding out;
  out.ArrayIndex = arrayIndex;
  out.VariantIndex = variantIndex;
  out.Name = a.Name;
  Facts f;
  if (!req_.Format.empty() && req_.Format != "auto") {
    f.Format = Fmt(req_.Format);
    f.FormatFrom = "given";
    f.FormatConfidence = 1;
    f.FormatGiven = f.Format != nullptr;
  }
  if (req_.Width > 0) f.Width = req_.Width, f.WidthFrom = "given", f.WidthGiven = true;
  if (req_.Height > 0) f.Height = req_.Height, f.HeightFrom = "given", f.HeightGiven = true;
  if (req_.StrideBytes > 0) f.Stride = req_.StrideBytes, f.StrideFrom = "given", f.StrideGiven = true;
  if (f.WidthGiven && f.HeightGiven) f.SizeConfidence = 1;

  // XPM: the strings say everything.
  if (!a.Strings.empty()) {
    out.ElementCount = a.Strings.size();
    out.ElementBits = 8;
    int w = 0, h = 0, colours = 0, cpp = 0;
    const std::string& first = a.Strings[0].Bytes;
    if (XpmValues(first, w, h, colours, cpp)) {
      out.ImageLike = true;
      f.Kind = ImageKind::Xpm;
      f.Width = w, f.Height = h;
      f.FormatFrom = "XPM values \"" + Quote(first) + "\"";
      f.WidthFrom = f.HeightFrom = f.FormatFrom;
      f.SizeConfidence = f.FormatConfidence = kStated;
      out.Candidates.push_back(MakeCandidate(f));
    } else {
      out.Problem = "an array of strings that is no XPM picture";
    }
    return out;
  }
  const ArrayVariant& v = a.Variants[static_cast<std::size_t>(variantIndex)];
  if (!v.Condition.empty()) out.Name += " [" + v.Condition + "]";
  if (a.ConfigurationsLeftOut > 0) {
    const std::uint64_t all = a.ConfigurationsLeftOut + a.Variants.size();
    out.Note = "its #if blocks give " + (all > 1000000 ? std::string("more than a million") : std::to_string(all)) +
               " configurations; only the first " + std::to_string(a.Variants.size()) + " are read";
  }
  const Extent extent = ExtentOf(a, &v);
  Elements e{&v, extent.ElementBits};
  out.ElementCount = extent.ElementCount;
  out.ElementBits = extent.ElementBits;
  out.ImageLike = extent.ImageLike;
  const std::string lname = Lower(a.Name);
  const bool paletteName = IsPaletteLikeName(lname);

  if (a.NonConstant * 2 >= v.Values.size()) {
    // A table of pointers (image2cpp's allArray) or of macro calls: no pixel values.
    out.Problem = "no picture: " + std::to_string(a.NonConstant) + " of its " + std::to_string(v.Values.size()) +
                  " elements are names or expressions, not numbers";
    return out;
  }
  // GIMP "C source header": header_data characters with width and height variables.
  if (a.FromString && (lname == "header_data" || lname.ends_with("_header_data")) && !f.FormatGiven) {
    auto w = Constant("width"), h = Constant("height");
    if (w && h && *w >= 1 && *w <= kMaxSide && *h >= 1 && *h <= kMaxSide) {
      f.Kind = ImageKind::GimpHeader;
      f.FormatFrom = "GIMP header (header_data, 4 characters a pixel)";
      if (!f.WidthGiven) f.Width = static_cast<int>(*w), f.WidthFrom = "variable width";
      if (!f.HeightGiven) f.Height = static_cast<int>(*h), f.HeightFrom = "variable height";
      f.FormatConfidence = f.SizeConfidence = kStated;
      out.Candidates.push_back(MakeCandidate(f));
      return out;
    }
  }
  // A whole file: its own header says what it is.
  if (e.Bits == 8 && !f.FormatGiven && v.Values.size() >= 8) {
    std::vector<std::uint8_t> head = BytesOf(e, 4096);
    if (std::optional<ContainerInfo> info = SniffContainer(head)) {
      f.Kind = ImageKind::Container;
      f.Container = info;
      f.FormatFrom = std::string(info->Name) + " file header";
      f.FormatConfidence = kStated;
      if (info->Kind == ContainerKind::GdkPixbuf && info->Width <= 0 && head.size() >= 24) {
        // The stream's header: magic, length, type, rowstride, width, height, big-endian.
        auto be32 = [&](std::size_t at) {
          return static_cast<std::int64_t>(head[at]) << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3];
        };
        if (be32(16) > 0 && be32(16) <= kMaxSide && be32(20) > 0 && be32(20) <= kMaxSide)
          info->Width = static_cast<int>(be32(16)), info->Height = static_cast<int>(be32(20));
        f.Container = info;
      }
      if (info->Width > 0 && info->Height > 0) {
        f.Width = info->Width, f.Height = info->Height;
        f.WidthFrom = f.HeightFrom = std::string(info->Name) + " header";
        f.SizeConfidence = kStated;
      } else {
        f.SizeConfidence = 0.9;
      }
      out.Candidates.push_back(MakeCandidate(f));
      return out;
    }
  }
  // Image2Lcd's 8-byte header (scan mode, bits a pixel, width, height, 565 flag, colour order),
  // believed only when the size it states fills the rest of the array exactly.
  if (e.Bits == 8 && v.Values.size() > 8 && !f.FormatGiven) {
    const auto b = [&](std::size_t i) { return static_cast<int>(v.Values[i] & 0xFF); };
    const int bits = b(1);
    static const std::pair<int, const char*> kFormats[] = {{1, "mono"}, {8, "gray8"}, {16, ""}, {24, "rgb888"}};
    for (const auto& [depth, name] : kFormats) {
      if (bits != depth) continue;
      const bool msbFirst = (b(0) & 0x10) != 0;
      const int w = msbFirst ? b(2) << 8 | b(3) : b(3) << 8 | b(2);
      const int h = msbFirst ? b(4) << 8 | b(5) : b(5) << 8 | b(4);
      const std::size_t rowBytes = (static_cast<std::size_t>(w) * static_cast<std::size_t>(depth) + 7) / 8;
      if (w < 1 || h < 1 || 8 + rowBytes * static_cast<std::size_t>(h) != v.Values.size()) continue;
      f.Offset = 8;
      SetFormat(f, Fmt(depth == 16 ? (msbFirst ? "rgb565be" : "rgb565") : name),
                "Image2Lcd header (" + std::to_string(depth) + " bits a pixel)", kStated);
      SetSize(f, w, h, "Image2Lcd header", kStated);
    }
  }
  // Names of compressed payloads.
  if (lname.find("rle_pixel_data") != std::string::npos || lname.find("_compressed_data") != std::string::npos) {
    f.Kind = ImageKind::Refused;
    f.Refusal = std::string("compressed payload (") +
                (lname.find("rle") != std::string::npos ? "GIMP run-length encoding" : "stb_compress") +
                ") is not decoded";
    out.Candidates.push_back(MakeCandidate(f));
    return out;
  }
  Stated(a, arrayIndex, v, f, e);
  if (f.Kind == ImageKind::Refused) {
    out.Candidates.push_back(MakeCandidate(f));
    return out;
  }
  if (f.Kind == ImageKind::Container) {
    // LVGL RAW: the bytes must be a file we know.
    f.Kind = ImageKind::Refused;
    f.Refusal = "the descriptor says the data is a whole file (" + f.FormatFrom + "), but its bytes are no known file";
    out.Candidates.push_back(MakeCandidate(f));
    return out;
  }
  if (!f.WidthGiven || !f.HeightGiven) FromComments(a, v, f);
  if (!(f.Width && f.Height)) FromBounds(a, e, f);
  if (!f.Format && f.BytesPerPixel == 1 && PaletteArray(a, f)) {
    SetFormat(f, Fmt("indexed8"), "indices with a palette array", 0.85);
  } else if (!f.Format && !paletteName && e.Bits == 8) {
    // A map beside a palette: every value an index into it.
    Facts p;
    if (PaletteArray(a, p)) {
      std::uint32_t maxValue = 0;
      for (std::uint32_t x : v.Values) maxValue = std::max(maxValue, x & 0xFF);
      if (maxValue < p.PaletteColours.size()) {
        f.Palette = p.Palette, f.PaletteColours = p.PaletteColours, f.PaletteFrom = p.PaletteFrom;
        SetFormat(f, Fmt("indexed8"), "indices into " + p.PaletteFrom, 0.85);
      }
    }
  }
  if (!f.Format && f.BytesPerPixel >= 1 && f.Width && f.Height && e.Bits == 8) {
    // GIMP's NAME_BYTES_PER_PIXEL, a bound's "* 3": believed when the bytes are there (GIMP's
    // RGB565 macros still say 3), else the element count decides.
    static const char* kPerPixel[] = {nullptr, "gray8", "rgb565", "rgb888", "rgba8888"};
    const std::size_t need = static_cast<std::size_t>(f.Width) * static_cast<std::size_t>(f.Height) *
                             static_cast<std::size_t>(f.BytesPerPixel);
    if (e.Bytes() >= need && e.Bytes() <= need + 1)
      SetFormat(f, Fmt(kPerPixel[f.BytesPerPixel]), f.BytesPerPixelFrom, kStated);
    else
      f.BytesPerPixel = 0;
  }
  // A given indexed format takes its colours from a palette array beside it, as inference does.
  if (f.Format && f.Format->Indexed && f.Palette == PaletteSource::None && !paletteName) PaletteArray(a, f);
  if (f.Format && f.Width && f.Height && (f.FormatConfidence >= kStated || f.FormatGiven)) {
    ImageCandidate c = MakeCandidate(f);
    out.Candidates.push_back(std::move(c));
    return out;
  }
  Infer(e, f, out);
  if (out.Candidates.empty())
    out.Problem = "no format and size fit " + std::to_string(v.Values.size()) + " elements of " +
                  std::to_string(e.Bits) + " bits" + (f.Format ? " as " + std::string(f.Format->Name) : "");
  return out;
}

#if QUORVEL_FINDER_THREADS
unsigned UsableThreads() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}
#endif

// Runs work(0) .. work(count - 1), spread over the usable processors when there are enough
// jobs to be worth a thread; each job writes only its own result, so the order is kept.
void RunEach(std::size_t count, const std::function<void(std::size_t)>& work) {
#if QUORVEL_FINDER_THREADS
  constexpr std::size_t kJobsPerThread = 2048;  // fewer arrays are judged sooner than a thread starts
  constexpr std::size_t kChunk = 256;
  const auto threads = static_cast<unsigned>(std::min<std::size_t>(UsableThreads(), count / kJobsPerThread));
  if (threads > 1) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    auto worker = [&] {
      try {
        for (std::size_t from = next.fetch_add(kChunk); from < count && !failed.load(); from = next.fetch_add(kChunk))
          for (std::size_t i = from; i < std::min(count, from + kChunk); ++i) work(i);
      } catch (...) {
        if (!failed.exchange(true)) failure = std::current_exception();
      }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) {
      try {
        pool.emplace_back(worker);
      } catch (const std::system_error&) {
        break;  // no more threads to be had: those started, and this one, do the jobs
      }
    }
    worker();
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
    return;
  }
#endif
  for (std::size_t i = 0; i < count; ++i) work(i);
}

bool IsPaletteLikeName(const std::string& lname) {
  return lname.find("cmap") != std::string::npos || lname.find("palette") != std::string::npos ||
         EndsWith(lname, "_pal") || lname.find("clut") != std::string::npos;
}

bool XpmValues(const std::string& first, int& w, int& h, int& colours, int& cpp) {
  return std::sscanf(first.c_str(), "%d %d %d %d", &w, &h, &colours, &cpp) == 4 && w > 0 && h > 0 && colours > 0 &&
         cpp > 0;
}

Extent ExtentOf(const ArrayDecl& a, const ArrayVariant* v) {
  Extent x;
  if (!a.Strings.empty()) {
    int w = 0, h = 0, colours = 0, cpp = 0;
    x.ElementCount = a.Strings.size();
    x.Xpm = x.ImageLike = XpmValues(a.Strings[0].Bytes, w, h, colours, cpp);
    return x;
  }
  x.ElementCount = v->Values.size();
  x.ElementBits = EffectiveBits(a, *v);
  if (a.NonConstant * 2 >= v->Values.size()) return x;  // a table of pointers or macro calls
  x.ImageLike = v->Values.size() >= 2 && !IsPaletteLikeName(Lower(a.Name));
  return x;
}

void Finder::PlanJobs() {
  if (req_.Array.empty()) jobs_.reserve(d_.Arrays.size());
  for (std::size_t i = 0; i < d_.Arrays.size(); ++i) {
    const ArrayDecl& a = d_.Arrays[i];
    if (!req_.Array.empty() && a.Name != req_.Array) continue;
    const std::size_t variants = a.Strings.empty() ? a.Variants.size() : 1;
    for (std::size_t k = 0; k < variants; ++k) {
      if (a.Strings.empty() && a.Variants[k].Values.empty()) continue;
      jobs_.emplace_back(static_cast<int>(i), static_cast<int>(k));
    }
  }
  if (!req_.Array.empty() && jobs_.empty()) {
    error_ = "no array named \"" + req_.Array + "\"";
    return;
  }
  // The one to draw: the largest image-like array (by bytes), the first variant of it. What
  // decides it is known before any array is judged, so findings can be handed on as they come.
  std::vector<std::size_t> bytesOf(jobs_.size());
  std::vector<bool> imageLike(jobs_.size());
  for (std::size_t j = 0; j < jobs_.size(); ++j) {
    const ArrayDecl& a = d_.Arrays[static_cast<std::size_t>(jobs_[j].first)];
    const Extent x = ExtentOf(a, a.Strings.empty() ? &a.Variants[static_cast<std::size_t>(jobs_[j].second)] : nullptr);
    std::size_t bytes = x.ElementCount * static_cast<std::size_t>(x.ElementBits / 8);
    if (x.Xpm) {
      bytes = 0;
      for (const auto& str : a.Strings) bytes += str.Bytes.size();
    }
    bytesOf[j] = bytes;
    imageLike[j] = x.ImageLike;
  }
  std::size_t bestBytes = 0;
  for (std::size_t j = 0; j < jobs_.size(); ++j) {
    if (!imageLike[j] && req_.Array.empty()) continue;
    if (chosen_ < 0 || bytesOf[j] > bestBytes) chosen_ = static_cast<int>(j), bestBytes = bytesOf[j];
  }
  if (chosen_ < 0 && !jobs_.empty()) {
    for (std::size_t j = 0; j < jobs_.size(); ++j) {
      const ArrayDecl& a = d_.Arrays[static_cast<std::size_t>(jobs_[j].first)];
      const Extent x =
          ExtentOf(a, a.Strings.empty() ? &a.Variants[static_cast<std::size_t>(jobs_[j].second)] : nullptr);
      const std::size_t bytes = x.ElementCount * static_cast<std::size_t>(x.ElementBits / 8);
      if (chosen_ < 0 || bytes > bestBytes) chosen_ = static_cast<int>(j), bestBytes = bytes;
    }
  }
}

std::vector<ArrayFinding> Finder::FindRange(std::size_t from, std::size_t to) {
  std::vector<ArrayFinding> out(to - from);
  RunEach(out.size(), [&](std::size_t j) { out[j] = FindFor(jobs_[from + j].first, jobs_[from + j].second); });
  return out;
}

FindResult Finder::Run() {
  FindResult r;
  r.Error = error_;
  if (!error_.empty()) return r;
  r.Arrays = FindRange(0, jobs_.size());
  r.Chosen = chosen_;
  return r;
}

}  // namespace

FindResult FindImages(const SourceDeclarations& decls, std::string_view text, const FindRequest& request) {
  return Finder(decls, text, request).Run();
}

struct FindingsInOrder::State {
  FindRequest Request;
  Finder Found;
  State(const SourceDeclarations& decls, std::string_view text, FindRequest request)
      : Request(std::move(request)), Found(decls, text, Request) {}
};

FindingsInOrder::FindingsInOrder(const SourceDeclarations& decls, std::string_view text, FindRequest request)
    : state_(std::make_unique<State>(decls, text, std::move(request))) {}

FindingsInOrder::~FindingsInOrder() = default;

std::size_t FindingsInOrder::Count() const { return state_->Found.Jobs().size(); }
int FindingsInOrder::Chosen() const { return state_->Found.Chosen(); }
const std::string& FindingsInOrder::Error() const { return state_->Found.Error(); }

void FindingsInOrder::ForEach(const std::function<void(std::size_t index, const ArrayFinding& finding)>& each) const {
  // Enough arrays a block to keep the processors busy, few enough that a block's candidates
  // take tens of megabytes.
  constexpr std::size_t kBlock = 16384;
  for (std::size_t from = 0; from < Count(); from += kBlock) {
    const std::size_t to = std::min(Count(), from + kBlock);
    const std::vector<ArrayFinding> block = state_->Found.FindRange(from, to);
    for (std::size_t i = 0; i < block.size(); ++i) each(from + i, block[i]);
  }
}

DecodeResult DecodeCandidate(const SourceDeclarations& decls, const ArrayFinding& finding, const ImageCandidate& c) {
  DecodeResult r;
  if (finding.ArrayIndex < 0 || static_cast<std::size_t>(finding.ArrayIndex) >= decls.Arrays.size()) {
    r.Error = "no such array";
    return r;
  }
  const ArrayDecl& a = decls.Arrays[static_cast<std::size_t>(finding.ArrayIndex)];
  switch (c.Kind) {
    case ImageKind::Refused:
      r.Error = c.Refusal;
      return r;
    case ImageKind::Xpm: {
      std::vector<std::string> strings;
      strings.reserve(a.Strings.size());
      for (const auto& s : a.Strings) strings.push_back(s.Bytes);
      return DecodeXpm(strings);
    }
    default:
      break;
  }
  const ArrayVariant& v = a.Variants.at(static_cast<std::size_t>(finding.VariantIndex));
  Elements e{&v, finding.ElementBits};
  if (c.Kind == ImageKind::GimpHeader) {
    std::string chars;
    chars.reserve(v.Values.size());
    for (std::uint32_t x : v.Values) chars.push_back(static_cast<char>(x & 0xFF));
    return DecodeGimpHeaderData(chars, c.Layout.Width, c.Layout.Height);
  }
  if (c.Kind == ImageKind::Container) {
    std::vector<std::uint8_t> bytes = BytesOf(e);
    return DecodeContainer(bytes);
  }
  if (c.Layout.Format == nullptr) {
    r.Error = "no pixel format";
    return r;
  }
  return DecodePixels(e.Span(), c.Layout);
}

const char* ImageKindName(ImageKind kind) {
  switch (kind) {
    case ImageKind::Raw:
      return "raw";
    case ImageKind::Container:
      return "container";
    case ImageKind::GimpHeader:
      return "gimp-header";
    case ImageKind::Xpm:
      return "xpm";
    case ImageKind::Refused:
      return "refused";
  }
  return "raw";
}

}  // namespace quorvel::pixels
