// SPDX-License-Identifier: GPL-3.0-or-later
#include "PngFile.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "Errors.h"

namespace quorvel {

namespace {

/// What libpng's callbacks report back to WritePng.
struct PngWriteState {
  ByteSink* sink = nullptr;
  bool sinkFailed = false;
  char message[256] = {};  // libpng's error text; a fixed buffer, as nothing may throw inside libpng
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngWriteState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message ? message : "libpng error");
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void OnPngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
  if (!state->sink->Write(data, length)) {
    state->sinkFailed = true;
    png_error(png, "write failed");
  }
}

void OnPngFlush(png_structp) {}

// The low byte is red: 0x00332211 gives 0x11, 0x22, 0x33, and the top byte is dropped.
void PutRgb(std::uint8_t* out, std::uint32_t color) {
  out[0] = static_cast<std::uint8_t>(color);
  out[1] = static_cast<std::uint8_t>(color >> 8);
  out[2] = static_cast<std::uint8_t>(color >> 16);
}

/// Where the rows' colours come from: a surface, or a PictureColors.
struct RowSource {
  // WritePng sets only surface and WritePngColors sets only colors and span, so FillRow takes its
  // branch from colors.
  const Surface* surface = nullptr;
  const PictureColors* colors = nullptr;
  std::uint32_t* span = nullptr;  // room for SpanPixels colours, for `colors`
};

// colors is asked for at most this many pixels at a time, which keeps span's size fixed whatever
// the width. A width of 40000 is filled in spans of 16384, 16384 and 7232.
constexpr std::int64_t SpanPixels = 16384;

/// Row y of the region as R, G, B bytes.
void FillRow(std::uint8_t* out, const RowSource& source, std::int32_t y, std::int32_t width) {
  if (source.colors) {
    for (std::int64_t x = 0; x < width; x += SpanPixels) {
      const std::int64_t n = std::min<std::int64_t>(SpanPixels, width - x);
      (*source.colors)(y, x, n, source.span);
      // The top byte of each colour is masked off, since the PNG has no alpha.
      for (std::int64_t i = 0; i < n; ++i) PutRgb(out + 3 * static_cast<std::size_t>(x + i), source.span[i] & 0xFFFFFFu);
    }
    return;
  }
  const Surface& surface = *source.surface;
  // inside is how many pixels of row y the surface really has. For a width of 100 and a surface of
  // 80 x 50, row 10 takes 80 pixels from the surface and 20 of BrushColor, while row 60 is all
  // BrushColor.
  const std::int32_t inside = surface.Exists() && y < surface.Height() ? std::min(width, surface.Width()) : 0;
  // Row is called only when the row lies inside the surface.
  const std::uint32_t* words = inside > 0 ? surface.Row(y) : nullptr;
  for (std::int32_t x = 0; x < width; ++x)
    PutRgb(out + 3 * static_cast<std::size_t>(x), x < inside ? Surface::ColorOf(words[x]) : surface.BrushColor & 0xFFFFFFu);
}

/// Everything that may longjmp out of libpng runs in this frame, which holds no object with a
/// destructor: the jump skips nothing that needed running. False when libpng gave up.
bool WriteImage(png_structp png, png_infop info, const RowSource& surface, std::int32_t width, std::int32_t height,
                std::uint8_t* row) {
  // setjmp returns nonzero when OnPngError jumps back here after png_error or an error of libpng's
  // own.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::int32_t y = 0; y < height; ++y) {
    FillRow(row, surface, y, width);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

void WriteRows(ByteSink& sink, const RowSource& source, std::int32_t width, std::int32_t height) {
  // The sides are checked before libpng is set up, so a refused size leaves the sink untouched.
  if (width < 1 || height < 1 || width > MaxPngSide || height > MaxPngSide)
    throw Exception("Invalid PNG size " + std::to_string(width) + " x " + std::to_string(height));
  // One row buffer of three bytes a pixel is reused for every row, so memory does not grow with
  // the height.
  std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(width));
  PngWriteState state;
  state.sink = &sink;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
  if (!png) throw std::bad_alloc();
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::bad_alloc();
  }
  png_set_write_fn(png, &state, OnPngWrite, OnPngFlush);
  const bool written = WriteImage(png, info, source, width, height, row.data());
  // The libpng structures are freed whether or not writing finished, before anything is raised.
  png_destroy_write_struct(&png, &info);
  if (written) return;
  // A sink refusal comes before libpng's text, which on that path is only "write failed".
  if (state.sinkFailed) throw StreamWriteError();
  throw Exception(std::string("PNG error: ") + state.message);
}

}  // namespace

void WritePng(ByteSink& sink, const Surface& surface, std::int32_t width, std::int32_t height) {
  WriteRows(sink, RowSource{&surface, nullptr, nullptr}, width, height);
}

void WritePngColors(ByteSink& sink, std::int32_t width, std::int32_t height, const PictureColors& colors) {
  // span is allocated here, outside the frame libpng may jump out of, so it is freed even after an
  // error.
  std::vector<std::uint32_t> span(SpanPixels);
  WriteRows(sink, RowSource{nullptr, &colors, span.data()}, width, height);
}

}  // namespace quorvel
