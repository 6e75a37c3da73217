// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextureView.h"

#include <algorithm>
#include <cstring>

// The BMP rows' byte swap in SSSE3 where the processor has it (checked at run time).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUORVEL_VIEW_SSSE3 1
#include <immintrin.h>
#endif

namespace quorvel {

void FillDisplayRect(Surface& surface, std::uint32_t color, std::int32_t displayWidth, std::int32_t displayHeight) {
  surface.BrushColor = color;
  surface.FillRect(0, 0, displayWidth, displayHeight);
}

void DrawTextureView(Surface& surface, const ValueStore& store, std::int32_t width, std::int32_t displayWidth,
                     std::int32_t displayHeight) {
  FillDisplayRect(surface, clBlack, displayWidth, displayHeight);
  DrawPixelView(surface, store, width);
}

void DrawPixelView(Surface& surface, const ValueStore& store, std::int32_t width) {
  surface.EnsureCreated();
  const std::int64_t count = store.PixelCount();
  if (width <= 0) {
    // Every pixel in column 0, pixel k in row k.
    const std::int64_t rows = std::min<std::int64_t>(count, SurfaceSize);
    for (std::int32_t k = 0; k < rows; ++k) surface.Row(k)[0] = Surface::WordOf(store.Pixel(k).Color());
    return;
  }
  // Row by row: pixel k at (k mod width, k div width); only what lies on the surface.
  for (std::int64_t row = 0; row < SurfaceSize; ++row) {
    const std::int64_t first = row * width;
    if (first >= count) break;
    const std::int64_t columns = std::min<std::int64_t>({static_cast<std::int64_t>(width), SurfaceSize, count - first});
    std::uint32_t* out = surface.Row(static_cast<std::int32_t>(row));
    for (std::int64_t x = 0; x < columns; ++x)
      out[x] = Surface::WordOf(store.Pixel(static_cast<std::int32_t>(first + x)).Color());
  }
}

namespace {

#ifdef QUORVEL_VIEW_SSSE3
bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

/// `steps` times four pixels from entries R, G, B to bytes B, G, R, 0; reads 16 bytes a step.
__attribute__((target("ssse3"))) void SwapToBgr0(const std::uint8_t* rgb, std::uint8_t* bgr0, std::int64_t steps) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);  // -1: a zero byte
  for (std::int64_t k = 0; k < steps; ++k, rgb += 12, bgr0 += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bgr0),
                     _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb)), order));
}
#endif

/// Where the pixels of `count` from column x of row y come from: pixel first + i for columns i
/// in [x, drawnEnd), all three entries inside the store below `inside`; black from drawnEnd on.
struct ViewSpan {
  std::int64_t first, drawnEnd, inside;
};

template <class Store>
ViewSpan ViewSpanOf(const Store& store, std::int32_t width, std::int32_t y, std::int64_t x, std::int64_t count) {
  // As DrawPixelView places them: on rows below SurfaceSize, pixel k = y * width + column for
  // the columns below min(width, SurfaceSize) that the pixel view reaches.
  std::int64_t drawnEnd = x;
  const std::int64_t first = static_cast<std::int64_t>(y) * width;
  if (y < SurfaceSize) {
    const std::int64_t columns = std::min<std::int64_t>(
        {static_cast<std::int64_t>(width), SurfaceSize, std::max<std::int64_t>(store.PixelCount() - first, 0)});
    drawnEnd = std::clamp<std::int64_t>(columns, x, x + count);
  }
  return {first, drawnEnd, std::min<std::int64_t>(drawnEnd, MaxValues / 3 - first)};
}

template <class Store>
void ViewStoreColors(const Store& store, std::int32_t width, std::int32_t y, std::int64_t x, std::int64_t count,
                     std::uint32_t* colors) {
  const auto [first, drawnEnd, inside] = ViewSpanOf(store, width, y, x, count);
  std::int64_t i = x;
  // Where all three entries of every pixel lie inside the store, straight from the entries.
  if (i < inside) {
    const StoreEntry<Store>* v = store.ValueBuffer + 3 * (first + i);
    for (; i < inside; ++i, v += 3)
      colors[i - x] =
          Rgb{static_cast<std::uint8_t>(v[0]), static_cast<std::uint8_t>(v[1]), static_cast<std::uint8_t>(v[2])}.Color();
  }
  for (; i < drawnEnd; ++i) colors[i - x] = store.Pixel(static_cast<std::int32_t>(first + i)).Color();
  for (; i < x + count; ++i) colors[i - x] = clBlack;
}

}  // namespace

void ViewColors(const ValueStore& store, std::int32_t width, std::int32_t y, std::int64_t x, std::int64_t count,
                std::uint32_t* colors) {
  ViewStoreColors(store, width, y, x, count, colors);
}

void ViewColors(const LowByteStore& store, std::int32_t width, std::int32_t y, std::int64_t x, std::int64_t count,
                std::uint32_t* colors) {
  ViewStoreColors(store, width, y, x, count, colors);
}

void ViewBitmapBytes(const LowByteStore& store, std::int32_t width, std::int32_t y, std::int64_t x, std::int64_t count,
                     std::uint8_t* bgr0) {
  const auto [first, drawnEnd, inside] = ViewSpanOf(store, width, y, x, count);
  std::int64_t i = x;
  std::uint8_t* out = bgr0;
  if (i < inside) {
    const std::uint8_t* v = store.ValueBuffer + 3 * (first + i);
#ifdef QUORVEL_VIEW_SSSE3
    if (HasSsse3()) {
      // Four pixels a step; each load reads 16 bytes of which it uses 12, so the last steps
      // stop where those 16 would pass the store's end.
      const std::int64_t wholeSteps =
          std::max<std::int64_t>(std::min(inside - i, (MaxValues - 3 * (first + i) - 4) / 3) / 4, 0);
      SwapToBgr0(v, out, wholeSteps);
      i += 4 * wholeSteps;
      v += 12 * wholeSteps;
      out += 16 * wholeSteps;
    }
#endif
    for (; i < inside; ++i, v += 3, out += 4) {
      out[0] = v[2];
      out[1] = v[1];
      out[2] = v[0];
      out[3] = 0;
    }
  }
  for (; i < drawnEnd; ++i, out += 4) {
    const Rgb rgb = store.Pixel(static_cast<std::int32_t>(first + i));
    out[0] = rgb.b;
    out[1] = rgb.g;
    out[2] = rgb.r;
    out[3] = 0;
  }
  std::memset(out, 0, static_cast<std::size_t>(x + count - i) * 4);  // black
}

}  // namespace quorvel
