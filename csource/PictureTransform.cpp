// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureTransform.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quorvel::csource {

namespace {

using pixels::PixelImage;
using pixels::Rgba;

// Reads the whole text as one decimal number and takes it only in 1 .. 65535: "64" gives 64, while
// "64px" (characters left over), "" and "0" give nothing. A sign or an overflowing value fails
// too.
std::optional<int> Side(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535) return std::nullopt;
  return value;
}

// Pixels are row-major, so (x, y) sits at y * Width + x. The product is taken in size_t so that
// sides up to 65535 cannot overflow int. Callers keep x and y inside the picture, because nothing
// here checks them.
Rgba At(const PixelImage& p, int x, int y) {
  return p.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.Width) + static_cast<std::size_t>(x)];
}

// Quarter turns swap the sides: a 4 x 2 picture turned 90 degrees becomes 2 x 4. Any value other
// than 0, 90 or 180 takes the last branch, which reads the old right column from the top down into
// each new row.
PixelImage Rotated(const PixelImage& p, int degrees) {
  if (degrees == 0) return p;
  const bool quarter = degrees == 90 || degrees == 270;
  PixelImage out{quarter ? p.Height : p.Width, quarter ? p.Width : p.Height, {}};
  out.Pixels.reserve(p.Pixels.size());
  for (int y = 0; y < out.Height; ++y)
    for (int x = 0; x < out.Width; ++x) {
      // Clockwise: the new top row is the old left column read from the bottom up.
      if (degrees == 90)
        out.Pixels.push_back(At(p, y, p.Height - 1 - x));
      else if (degrees == 180)
        out.Pixels.push_back(At(p, p.Width - 1 - x, p.Height - 1 - y));
      else
        out.Pixels.push_back(At(p, p.Width - 1 - y, x));
    }
  return out;
}

// The picture is taken by value so that both mirrorings work on this copy, which is then returned.
// Horizontal reverses each row, and vertical exchanges whole rows; the two commute, so their order
// does not matter.
PixelImage Flipped(PixelImage p, bool horizontal, bool vertical) {
  const auto w = static_cast<std::size_t>(p.Width);
  if (horizontal)
    for (int y = 0; y < p.Height; ++y)
      std::reverse(p.Pixels.begin() + static_cast<std::ptrdiff_t>(y * w),
                   p.Pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * w));
  // Only the top half is exchanged with the bottom, because going through every row would swap
  // each pair back again. For a height of 5, rows 0 and 4 trade places, then 1 and 3, and row 2
  // stays.
  if (vertical)
    for (int y = 0; y < p.Height / 2; ++y)
      std::swap_ranges(p.Pixels.begin() + static_cast<std::ptrdiff_t>(y * w),
                       p.Pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * w),
                       p.Pixels.begin() + static_cast<std::ptrdiff_t>((p.Height - 1 - y) * w));
  return p;
}

/// The part [x0, x1) x [y0, y1) of the source (in source pixels) scaled into a width x height picture.
PixelImage Scaled(const PixelImage& p, double x0, double y0, double x1, double y1, int width, int height,
                  ResizeFilter filter) {
  PixelImage out{width, height, {}};
  out.Pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // sx and sy are source pixels per output pixel: stretching 100 pixels to 50 gives sx = 2.
  const double sx = (x1 - x0) / width, sy = (y1 - y0) / height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (filter == ResizeFilter::Nearest) {
        // Nearest samples the source under the output pixel's centre. With sx = 2, output x = 3
        // reads source x = floor(3.5 * 2) = 7. The clamp holds the edge when a window or rounding
        // reaches past the picture.
        const int px = std::clamp(static_cast<int>(std::floor(x0 + (x + 0.5) * sx)), 0, p.Width - 1);
        const int py = std::clamp(static_cast<int>(std::floor(y0 + (y + 0.5) * sy)), 0, p.Height - 1);
        out.Pixels.push_back(At(p, px, py));
        continue;
      }
      // In the area filter each output pixel covers the window [ax, bx) x [ay, by) in source
      // coordinates. Every source pixel counts by its overlap with that window. With sx = 1.5,
      // output x = 1 covers [1.5, 3): source pixel 1 weighs 0.5 and pixel 2 weighs 1.
      const double ax = x0 + x * sx, bx = ax + sx, ay = y0 + y * sy, by = ay + sy;
      double sum[4] = {0, 0, 0, 0}, area = 0;
      // The loop bounds are clamped to the picture, so any part of the window outside it adds
      // neither colour nor area.
      for (int py = std::max(0, static_cast<int>(std::floor(ay)));
           py < std::min(p.Height, static_cast<int>(std::ceil(by))); ++py) {
        const double wy = std::min(by, py + 1.0) - std::max(ay, static_cast<double>(py));
        for (int px = std::max(0, static_cast<int>(std::floor(ax)));
             px < std::min(p.Width, static_cast<int>(std::ceil(bx))); ++px) {
          const double w = wy * (std::min(bx, px + 1.0) - std::max(ax, static_cast<double>(px)));
          if (w <= 0) continue;
          const Rgba c = At(p, px, py);
          const double a = static_cast<double>(c >> 24);
          // Colours weighted by alpha: a transparent neighbour's colour must not bleed in.
          sum[0] += w * a * (c & 0xFF), sum[1] += w * a * ((c >> 8) & 0xFF), sum[2] += w * a * ((c >> 16) & 0xFF);
          sum[3] += w * a;
          area += w;
        }
      }
      // Rounds to the nearest integer and clamps to a byte.
      const auto channel = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
      // The colour is the alpha-weighted mean, while the alpha is the plain mean over the covered
      // area. Half opaque red and half transparent gives red at alpha lround(127.5) = 128. A
      // window with no alpha at all becomes 0, which is fully transparent.
      if (sum[3] <= 0 || area <= 0) {
        out.Pixels.push_back(0);
      } else {
        out.Pixels.push_back(pixels::PackRgba(channel(sum[0] / sum[3]), channel(sum[1] / sum[3]),
                                              channel(sum[2] / sum[3]), channel(sum[3] / area)));
      }
    }
  return out;
}

}  // namespace

// The size is the text before the first colon, split at its first lowercase 'x', so "64X32" and
// "64x32x5" fail. Width and Height are stored before the words are checked, so a bad word still
// leaves the new size set. Words apply in order and a later one wins: "64x32:fit:fill" fills. A
// trailing colon is accepted, but an empty word between colons ("64x32::fit") is refused. An empty
// string means success.
std::string ParseResize(std::string_view text, PictureTransform& transform) {
  const std::size_t colon = text.find(':');
  const std::string_view size = text.substr(0, colon);
  const std::size_t x = size.find('x');
  const std::optional<int> width = x == std::string_view::npos ? std::nullopt : Side(size.substr(0, x));
  const std::optional<int> height = x == std::string_view::npos ? std::nullopt : Side(size.substr(x + 1));
  if (!width || !height)
    return "--resize takes WIDTHxHEIGHT (1 to 65535 each), then :fit, :fill or :stretch and :nearest or :area";
  transform.Width = *width, transform.Height = *height;
  std::string_view rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
  while (!rest.empty()) {
    const std::size_t next = rest.find(':');
    const std::string_view word = rest.substr(0, next);
    if (word == "fit")
      transform.Fit = ResizeFit::Fit;
    else if (word == "fill")
      transform.Fit = ResizeFit::Fill;
    else if (word == "stretch")
      transform.Fit = ResizeFit::Stretch;
    else if (word == "nearest")
      transform.Filter = ResizeFilter::Nearest;
    else if (word == "area")
      transform.Filter = ResizeFilter::Area;
    else
      return "--resize: '" + std::string(word) + "' is none of fit, fill, stretch, nearest, area";
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
  }
  return {};
}

// The picture is turned first, then mirrored, then resized. A Width of 0 keeps the size, and a
// target equal to the current size skips resampling altogether.
PixelImage TransformPicture(const PixelImage& picture, const PictureTransform& t) {
  PixelImage p = Flipped(Rotated(picture, t.Rotate), t.FlipHorizontal, t.FlipVertical);
  if (t.Width == 0 || (t.Width == p.Width && t.Height == p.Height)) return p;
  const double sw = p.Width, sh = p.Height;
  switch (t.Fit) {
    case ResizeFit::Stretch:
      return Scaled(p, 0, 0, sw, sh, t.Width, t.Height, t.Filter);
    case ResizeFit::Fill: {
      // The source part of the target's proportions, centred.
      const double scale = std::max(t.Width / sw, t.Height / sh);
      const double cw = t.Width / scale, ch = t.Height / scale;
      return Scaled(p, (sw - cw) / 2, (sh - ch) / 2, (sw + cw) / 2, (sh + ch) / 2, t.Width, t.Height, t.Filter);
    }
    case ResizeFit::Fit: {
      // Fit: 200 x 100 into 50 x 50 gives scale 0.25, so the inner picture is 50 x 25. The margins
      // keep the zero fill of out, which is transparent. The clamp to at least 1 keeps a 1000 x 1
      // picture one row high instead of lround(0.01) = 0.
      const double scale = std::min(t.Width / sw, t.Height / sh);
      const int w = std::clamp(static_cast<int>(std::lround(sw * scale)), 1, t.Width);
      const int h = std::clamp(static_cast<int>(std::lround(sh * scale)), 1, t.Height);
      const PixelImage inner = Scaled(p, 0, 0, sw, sh, w, h, t.Filter);
      PixelImage out{t.Width, t.Height, std::vector<Rgba>(static_cast<std::size_t>(t.Width) * t.Height, 0)};
      // The halves are integers, so an odd leftover goes to the right or bottom: 25 spare rows
      // give 12 above and 13 below.
      const int left = (t.Width - w) / 2, top = (t.Height - h) / 2;
      for (int y = 0; y < h; ++y)
        std::copy_n(inner.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * w, w,
                    out.Pixels.begin() + static_cast<std::ptrdiff_t>(y + top) * t.Width + left);
      return out;
    }
  }
  // Reached only for a Fit value outside the enum.
  return p;
}

}  // namespace quorvel::csource
