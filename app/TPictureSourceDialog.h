// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "PixelImage.h"

namespace quorvel {

/// Asks how a loaded or dropped picture is to be written as source: the pixel format and the
/// declaration layout, with a live preview of the picture as the written source will read back.
/// Opens on rgb888 and the plain layout, what [ Compile ] reads, and then on the choice made
/// last time.
class TPictureSourceDialog {
 public:
  /// A format name of the pixel table and a layout name ("plain", "xxd", "lvgl", "xbm").
  struct Answer {
    QString formatName = QStringLiteral("rgb888");
    QString layoutName = QStringLiteral("plain");
  };

  Answer Choice;         // the choice made last time; what the dialog opens with
  QString PictureName;   // shown in the dialog: the file's name
  int PictureWidth = 0;  // and its size
  int PictureHeight = 0;
  /// The picture itself, for the preview (none: no preview); must outlive Execute.
  const pixels::PixelImage* Picture = nullptr;

  /// The picture as the source written with answer reads back (formats narrower than the
  /// picture lose colours, alpha or bits), and in words what was done to it on the way; a null
  /// image and the reason when that source cannot be written.
  struct Preview {
    QImage Image;
    QString Note;
  };
  static Preview PreviewOf(const pixels::PixelImage& picture, const Answer& answer);

  /// Runs the dialog; true when confirmed, Choice then holding the answer.
  bool Execute(QWidget* parent = nullptr);

  /// Tests answer the dialog through this instead of a window; nullopt is Cancel.
  static std::function<std::optional<Answer>(const TPictureSourceDialog&)> Script;

 private:
  std::optional<Answer> RunWindow(QWidget* parent) const;
};

}  // namespace quorvel
