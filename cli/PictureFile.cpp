// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureFile.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "Errors.h"
#include "LittleEndian.h"
#include "PngFile.h"

namespace quorvel {

namespace {

// Shared with libpng's callbacks through its error and io pointers: it lets WriteRgbaPng tell a
// sink refusal apart from libpng's own errors.
struct RgbaPngState {
  ByteSink* sink = nullptr;
  bool sinkFailed = false;
  // A fixed buffer for libpng's message, because nothing may throw while libpng is running.
  char message[256] = {};
};

// Keeps the message, cut to 255 characters, then jumps back to the setjmp in WriteRows.
void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<RgbaPngState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message ? message : "libpng error");
  png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}
// A refused write is marked first, so the caller raises StreamWriteError instead of "PNG error:
// write failed".
void OnWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<RgbaPngState*>(png_get_io_ptr(png));
  if (!state->sink->Write(data, length)) {
    state->sinkFailed = true;
    png_error(png, "write failed");
  }
}
void OnFlush(png_structp) {}

// Holds no object with a destructor: libpng may longjmp out of it.
bool WriteRows(png_structp png, png_infop info, const pixels::PixelImage& image, std::uint8_t* row) {
  // setjmp returns nonzero when OnError jumps back, and every row written up to then stays in the
  // sink.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width), static_cast<png_uint_32>(image.Height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.Height; ++y) {
    const pixels::Rgba* pixel =
        image.Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width);
    // row holds four bytes a pixel and is reused for every row.
    for (int x = 0; x < image.Width; ++x) PutLE32(row + 4 * static_cast<std::size_t>(x), pixel[x]);  // R, G, B, A
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

// The sides must lie from 1 to maxSide, and the pixel count must equal width × height. For
// example, 3 x 2 needs exactly 6 pixels. The size_t products keep large sides from overflowing
// int.
void CheckSize(const pixels::PixelImage& image, std::int32_t maxSide) {
  if (image.Width < 1 || image.Height < 1 || image.Width > maxSide || image.Height > maxSide ||
      image.Pixels.size() != static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height))
    throw Exception("Invalid picture size " + std::to_string(image.Width) + " x " + std::to_string(image.Height));
}

}  // namespace

void WriteRgbaPng(ByteSink& sink, const pixels::PixelImage& image) {
  CheckSize(image, MaxPngSide);
  // row and state are made here, outside the frame libpng may jump out of, so their destructors
  // still run.
  std::vector<std::uint8_t> row(4 * static_cast<std::size_t>(image.Width));
  RgbaPngState state;
  state.sink = &sink;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
  if (!png) throw std::bad_alloc();
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::bad_alloc();
  }
  png_set_write_fn(png, &state, OnWrite, OnFlush);
  const bool written = WriteRows(png, info, image, row.data());
  // The libpng structures are freed on both paths, before anything is raised.
  png_destroy_write_struct(&png, &info);
  if (written) return;
  // A sink refusal comes before libpng's text, which on that path only says "write failed".
  if (state.sinkFailed) throw StreamWriteError();
  throw Exception(std::string("PNG error: ") + state.message);
}

}  // namespace quorvel
