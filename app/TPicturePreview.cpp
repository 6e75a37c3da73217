// SPDX-License-Identifier: GPL-3.0-or-later
#include "TPicturePreview.h"

#include <sys/stat.h>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

namespace quorvel {

TPicturePreview::TPicturePreview(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("PicturePreview"));
  setAlignment(Qt::AlignCenter);
  setFixedSize(kSide + 4, kSide + 4);
  setFrameShape(QFrame::StyledPanel);
  connect(&watcher_, &QFutureWatcher<QImage>::finished, this, &TPicturePreview::Finished);
}

QImage TPicturePreview::ReadScaled(const QString& path, int side) {
  // Only a regular file: a pipe or a device would block the read for good.
  struct stat info {};
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QSize size = reader.size();  // from the header alone
  if (!reader.canRead()) return {};
  if (size.isValid() && (size.width() > side || size.height() > side))
    reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  QImage image = reader.read();
  if (image.isNull()) return {};
  if (image.width() > side || image.height() > side)  // formats that cannot scale while reading
    image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image;
}

void TPicturePreview::ShowFile(const QString& path) {
  wanted_ = path;
  if (Busy()) return;  // Finished starts the file wanted by then
  clear();
  shown_.clear();
  if (path.isEmpty()) return;
  reading_ = path;
  watcher_.setFuture(QtConcurrent::run([path] { return ReadScaled(path, kSide); }));
}

void TPicturePreview::Finished() {
  const QImage image = watcher_.result();
  const QString read = std::exchange(reading_, QString());
  if (read != wanted_) {  // the cursor moved on meanwhile
    ShowFile(wanted_);
    return;
  }
  if (image.isNull()) {
    clear();
    shown_.clear();
  } else {
    setPixmap(QPixmap::fromImage(image));
    shown_ = read;
  }
}

}  // namespace quorvel
