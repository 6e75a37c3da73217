// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QFileDialog;

namespace quorvel {

/// A modal file dialog with the settings of the original's dialog components: title, a
/// filter of "description|patterns" pairs, a default extension, and the name and filter
/// entry chosen last time, with which it opens again.
class TFileDialog {
public:
  enum Kind { OpenFile, SaveFile, SavePicture };

  explicit TFileDialog(Kind kind);

  Kind DialogKind;
  QString Title;
  QString Filter;      // "C / C++ file (*.C;*.CPP)|*.C;*.CPP|All (*.*)|*.*"
  QString DefaultExt;  // "*.tex" or "tex"; empty: a name is used as typed
  QString FileName;    // the name chosen last time
  int FilterIndex = 1;  // 1-based, as the original's components count

  /// Runs the dialog; true when confirmed. FileName then holds the chosen name, completed
  /// with the default extension when it has none.
  bool Execute(QWidget* parent = nullptr);

  /// What the user answered: the typed name (and filter entry), or nothing for Cancel.
  struct Answer {
    QString fileName;
    int filterIndex = 1;
  };
  /// Tests answer every dialog through this instead of a window.
  static std::function<std::optional<Answer>(const TFileDialog&)> Script;

  /// The toolkit's name filters for Filter: one "description (patterns)" per entry.
  QStringList NameFilters() const;
  /// The name completed with the default extension where it has none.
  QString CompletedName(const QString& typed) const;

  /// Gives a toolkit dialog this dialog's title, kind, filters and last choice.
  void Configure(QFileDialog& dialog) const;

private:
  std::optional<Answer> RunWindow(QWidget* parent) const;
};

}  // namespace quorvel
