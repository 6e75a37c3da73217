// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <string>

namespace quorvel {

/// The application object: its title, the run of every event handler, and the default
/// handling of an error that escapes one (the error box). Errors never cross into Qt.
class TApplication {
public:
  TApplication();

  /// Captions the taskbar entry and the error box.
  QString Title;

  /// Runs one event handler. An error that escapes it ends only that handler; the error box
  /// shows its message and the program goes on.
  void Run(const std::function<void()>& handler);

  /// Shows the error box for an escaped error's message (the "." rule applied).
  void ShowException(const std::string& message);

  /// Where the error box goes: (caption, text). The default is a modal critical message box;
  /// tests put a recorder here so that nothing waits for a click.
  std::function<void(const QString& caption, const QString& text)> ErrorBox;

  /// Ends the process at once with `code`, without close events. Tests may replace it.
  std::function<void(int code)> Terminate;

  /// Releases what the program holds and ends the process at once with `code`.
  static void TerminateProcess(int code);
};

/// The one application object of the run.
extern TApplication* Application;

/// A narrow message as shown on screen: UTF-8 where the bytes are valid UTF-8 (file names),
/// otherwise the ANSI code page.
QString DisplayText(const std::string& text);

/// Applies the window toolkit's face substitutions for the faces the windows name.
void RegisterFontSubstitutes();

}  // namespace quorvel
