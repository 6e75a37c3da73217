// SPDX-License-Identifier: GPL-3.0-or-later
#include "BitmapFile.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Errors.h"
#include "LittleEndian.h"
#include "ReplacingFileSink.h"

namespace quorvel {

namespace {

constexpr std::uint32_t BytesPerPixel = 4;
// A multiple of BytesPerPixel, so that a pixel never straddles two writes.
constexpr std::size_t ChunkBytes = 64 * 1024;

/// The little-endian word whose bytes are B, G, R, 0 for a colour r + 256 g + 65536 b.
std::uint32_t BgrWordOf(std::uint32_t color) {
  return ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}

}  // namespace

// Checked in 64 bits before anything is created: the product of two int32 sides cannot
// overflow there.
std::uint32_t BitmapImageBytes(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1)
    throw Exception("Invalid bitmap size " + std::to_string(width) + " x " + std::to_string(height));
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (pixels > (UINT32_MAX - BitmapHeaderSize) / BytesPerPixel)
    throw Exception("Bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels is too large for a BMP file");
  return static_cast<std::uint32_t>(pixels * BytesPerPixel);
}

std::array<std::uint8_t, BitmapHeaderSize> BitmapHeader(std::int32_t width, std::int32_t height,
                                                        std::uint32_t imageBytes) {
  std::array<std::uint8_t, BitmapHeaderSize> h{};
  std::uint8_t* p = h.data();
  // BITMAPFILEHEADER
  p[0] = 'B';                                       // bfType
  p[1] = 'M';
  PutLE32(p + 2, BitmapHeaderSize + imageBytes);    // bfSize: the whole file
  PutLE16(p + 6, 0);                                // bfReserved1
  PutLE16(p + 8, 0);                                // bfReserved2
  PutLE32(p + 10, BitmapHeaderSize);                // bfOffBits: no colour table above 8 bits per pixel
  // BITMAPINFOHEADER
  PutLE32(p + 14, 40);                              // biSize
  PutLE32(p + 18, static_cast<std::uint32_t>(width));   // biWidth
  PutLE32(p + 22, static_cast<std::uint32_t>(height));  // biHeight: positive, so rows run bottom-up
  PutLE16(p + 26, 1);                               // biPlanes
  PutLE16(p + 28, 8 * BytesPerPixel);               // biBitCount
  PutLE32(p + 30, 0);                               // biCompression: BI_RGB
  PutLE32(p + 34, imageBytes);                      // biSizeImage: rows need no padding at 32 bits
  PutLE32(p + 38, 0);                               // biXPelsPerMeter
  PutLE32(p + 42, 0);                               // biYPelsPerMeter
  PutLE32(p + 46, 0);                               // biClrUsed
  PutLE32(p + 50, 0);                               // biClrImportant
  return h;
}

void WriteBitmap(ByteSink& sink, const Surface& surface, std::int32_t width, std::int32_t height) {
  const std::uint32_t imageBytes = BitmapImageBytes(width, height);
  const auto header = BitmapHeader(width, height, imageBytes);
  if (!sink.Write(header.data(), header.size())) throw StreamWriteError();

  std::vector<std::uint8_t> chunk(ChunkBytes);
  std::size_t used = 0;
  const auto flush = [&] {
    if (used > 0 && !sink.Write(chunk.data(), used)) throw StreamWriteError();
    used = 0;
  };
  // Appends `count` pixels: from `words` (surface words) when given, else the brush colour.
  const std::uint32_t brushWord = BgrWordOf(surface.BrushColor & 0xFFFFFFu);
  const auto put = [&](const std::uint32_t* words, std::int64_t count) {
    while (count > 0) {
      if (used == ChunkBytes) flush();
      const std::int64_t n = std::min<std::int64_t>(count, (ChunkBytes - used) / BytesPerPixel);
      std::uint8_t* out = chunk.data() + used;
      if (words) {
        for (std::int64_t i = 0; i < n; ++i) PutLE32(out + BytesPerPixel * i, BgrWordOf(Surface::ColorOf(words[i])));
        words += n;
      } else {
        for (std::int64_t i = 0; i < n; ++i) PutLE32(out + BytesPerPixel * i, brushWord);
      }
      used += static_cast<std::size_t>(n) * BytesPerPixel;
      count -= n;
    }
  };

  for (std::int32_t y = height - 1; y >= 0; --y) {
    const std::int32_t inside = surface.Exists() && y < surface.Height() ? std::min(width, surface.Width()) : 0;
    if (inside > 0) put(surface.Row(y), inside);
    put(nullptr, static_cast<std::int64_t>(width) - inside);
  }
  flush();
}

void WriteBitmapColors(ByteSink& sink, std::int32_t width, std::int32_t height, const PictureColors& colors) {
  constexpr std::int64_t SpanPixels = ChunkBytes / BytesPerPixel;
  std::vector<std::uint32_t> span(SpanPixels);
  WriteBitmapRows(sink, width, height, [&](std::int32_t y, std::int64_t x, std::int64_t n, std::uint8_t* out) {
    colors(y, x, n, span.data());
    for (std::int64_t i = 0; i < n; ++i) PutLE32(out + BytesPerPixel * i, BgrWordOf(span[i] & 0xFFFFFFu));
  });
}

void WriteBitmapRows(ByteSink& sink, std::int32_t width, std::int32_t height, const PictureBitmapBytes& rows) {
  const std::uint32_t imageBytes = BitmapImageBytes(width, height);
  const auto header = BitmapHeader(width, height, imageBytes);
  if (!sink.Write(header.data(), header.size())) throw StreamWriteError();
  // Short rows share a chunk: one write per ChunkBytes, not one per row.
  std::vector<std::uint8_t> chunk(ChunkBytes);
  std::size_t used = 0;
  const auto flush = [&] {
    if (used > 0 && !sink.Write(chunk.data(), used)) throw StreamWriteError();
    used = 0;
  };
  for (std::int32_t y = height - 1; y >= 0; --y) {
    for (std::int64_t x = 0; x < width;) {
      if (used == ChunkBytes) flush();
      const std::int64_t n =
          std::min<std::int64_t>(static_cast<std::int64_t>(ChunkBytes - used) / BytesPerPixel, width - x);
      rows(y, x, n, chunk.data() + used);
      used += static_cast<std::size_t>(n) * BytesPerPixel;
      x += n;
    }
  }
  flush();
}

void SaveBitmapFile(const std::string& fileName, const Surface& surface, std::int32_t width, std::int32_t height) {
  BitmapImageBytes(width, height);  // refuse before anything is created
  ReplacingFileSink file(fileName, ReplacingFileSink::OnFailure::KeepOldFile);
  if (!file.Create()) throw CannotCreateFile(fileName);
  WriteBitmap(file, surface, width, height);  // on a raise, the sink's destructor drops what was written
  if (!file.Finish()) throw StreamWriteError();
}

}  // namespace quorvel
