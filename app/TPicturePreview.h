// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QLabel>
#include <QString>

namespace quorvel {

/// The preview pane of the picture save dialog: the picture in the file under the cursor,
/// scaled to fit, or nothing for a file that holds no picture. Files are read on a worker
/// thread, so a large, slow or unreadable file never holds up the dialog; a picture that
/// arrives after the cursor has moved on is dropped.
class TPicturePreview : public QLabel {
  Q_OBJECT
 public:
  explicit TPicturePreview(QWidget* parent = nullptr);

  /// Starts showing the picture in `path` (empty, a folder or no picture: the pane clears).
  void ShowFile(const QString& path);
  /// The file whose picture is shown, or empty.
  const QString& ShownFile() const { return shown_; }
  /// True while a file is being read.
  bool Busy() const { return !reading_.isEmpty(); }

  /// The pane's picture area in pixels.
  static constexpr int kSide = 160;

  /// Reads the picture in `path` scaled to fit `side` x `side` (never enlarged); a null image
  /// for anything that is not a regular file holding a picture Qt can read.
  static QImage ReadScaled(const QString& path, int side);

 private:
  void Finished();

  QFutureWatcher<QImage> watcher_;
  QString wanted_;   // the file the cursor is on
  QString reading_;  // the file the running read is for; empty when none runs
  QString shown_;
};

}  // namespace quorvel
