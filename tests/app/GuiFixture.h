// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "TFileDialog.h"

namespace quorvel::test {

/// What the error box would have shown.
struct ErrorBoxCall {
  QString caption;
  QString text;
};

/// Drives the real windows offscreen. Every modal thing is answered by the fixture: the error
/// box is recorded, the file dialogs take scripted answers, and ending the process is
/// recorded instead of done.
class GuiFixture {
public:
  /// Once per test program, after the QApplication exists.
  static void InitOnce();
  /// Fresh windows, a zero store, empty records; waits for the first activation.
  static void StartForms();
  static void StopForms();

  static std::vector<ErrorBoxCall> errorBoxes;
  static std::vector<int> terminations;
  /// Answers for the next dialogs, in order; nullopt is Cancel. Each dialog seen is recorded.
  static std::vector<std::optional<TFileDialog::Answer>> dialogAnswers;
  static std::vector<QString> dialogTitles;

  /// The log's exact text.
  static std::string LogText();
  /// The log's lines (without their CR LF).
  static QStringList LogLines();
  /// Puts text into the source editor.
  static void SetSource(const QString& text);
  /// A unique temporary folder, removed by StopForms.
  static QString TempDir();
};

/// Clicks a button with the left mouse button, as a user would (a disabled one takes no click).
void Click(QPushButton* button);
/// The next file dialog is answered with this name (and filter entry).
void AnswerNextDialog(const QString& name, int filterIndex = 1);
/// A file's bytes; empty when it cannot be read.
QByteArray ReadFile(const QString& path);

}  // namespace quorvel::test
