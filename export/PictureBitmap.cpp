// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureBitmap.h"

#include <vector>

#include "BitmapFile.h"
#include "Errors.h"
#include "ReplacingFileSink.h"
#include "LittleEndian.h"

namespace quorvel {

void WritePictureBitmap(ByteSink& sink, const pixels::PixelImage& image) {
  const std::uint32_t imageBytes = BitmapImageBytes(image.Width, image.Height);
  const std::size_t width = static_cast<std::size_t>(image.Width);
  if (image.Pixels.size() < width * static_cast<std::size_t>(image.Height))
    throw Exception("The picture holds fewer pixels than its size");
  const auto header = BitmapHeader(image.Width, image.Height, imageBytes);
  if (!sink.Write(header.data(), header.size())) throw StreamWriteError();
  // One row at a time, so the file needs no second picture-sized buffer.
  std::vector<std::uint8_t> row(4 * width);
  for (std::int32_t y = image.Height - 1; y >= 0; --y) {
    const pixels::Rgba* in = image.Pixels.data() + static_cast<std::size_t>(y) * width;
    for (std::size_t x = 0; x < width; ++x) {
      const pixels::Rgba c = in[x];
      row[4 * x] = static_cast<std::uint8_t>(c >> 16);     // B
      row[4 * x + 1] = static_cast<std::uint8_t>(c >> 8);  // G
      row[4 * x + 2] = static_cast<std::uint8_t>(c);       // R
      row[4 * x + 3] = 0;
    }
    if (!sink.Write(row.data(), row.size())) throw StreamWriteError();
  }
}

void SavePictureBitmapFile(const std::string& fileName, const pixels::PixelImage& image) {
  BitmapImageBytes(image.Width, image.Height);  // refuse before anything is created
  ReplacingFileSink file(fileName, ReplacingFileSink::OnFailure::KeepOldFile);
  if (!file.Create()) throw CannotCreateFile(fileName);
  WritePictureBitmap(file, image);  // on a raise, the sink's destructor drops what was written
  if (!file.Finish()) throw StreamWriteError();
}

}  // namespace quorvel
