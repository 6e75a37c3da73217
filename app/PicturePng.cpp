// SPDX-License-Identifier: GPL-3.0-or-later
#include "PicturePng.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include "Errors.h"
#include "FileSink.h"

namespace quorvel {

// Rejects an empty picture, then wraps its pixels in a QImage that reads them in place. Rows are
// width times four bytes, so Pixels must hold width times height RGBA pixels.
void SavePicturePngFile(const std::string& fileName, const pixels::PixelImage& image) {
  if (image.Width < 1 || image.Height < 1)
    throw Exception("Invalid PNG size " + std::to_string(image.Width) + " x " + std::to_string(image.Height));
  const QImage wrapped(reinterpret_cast<const uchar*>(image.Pixels.data()), image.Width, image.Height,
                       static_cast<qsizetype>(image.Width) * 4, QImage::Format_RGBA8888);
  QByteArray bytes;
  {
    // The buffer and writer are scoped so that encoding is finished before the bytes are used.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(wrapped)) throw Exception("PNG: " + writer.errorString().toStdString());
  }
  // Through the same file sink as the bitmap save, so a failure reads the same.
  FileSink file;
  // The file is created only once encoding has succeeded, so a failed encode leaves no file
  // behind.
  if (!file.Create(fileName)) throw CannotCreateFile(fileName);
  if (!file.Write(bytes.constData(), static_cast<std::size_t>(bytes.size()))) throw StreamWriteError();
  if (!file.Close()) throw StreamWriteError();
}

}  // namespace quorvel
