// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace quorvel {

/// Asks how a loaded or dropped picture is to be written as source: the pixel format and the
/// declaration layout. Opens on rgb888 and the plain layout, what [ Compile ] reads, and then on
/// the choice made last time.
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

  /// Runs the dialog; true when confirmed, Choice then holding the answer.
  bool Execute(QWidget* parent = nullptr);

  /// Tests answer the dialog through this instead of a window; nullopt is Cancel.
  static std::function<std::optional<Answer>(const TPictureSourceDialog&)> Script;

 private:
  std::optional<Answer> RunWindow(QWidget* parent) const;
};

}  // namespace quorvel
