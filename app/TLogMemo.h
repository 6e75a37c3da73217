// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPlainTextEdit>
#include <string>

namespace quorvel {

/// The operation log's memo: read-only but selectable, lime on black. Its text is kept as
/// ANSI lines each ended by CR LF, exactly as written; the widget shows the same lines.
class TLogMemo : public QPlainTextEdit {
  Q_OBJECT
public:
  explicit TLogMemo(QWidget* parent = nullptr);

  /// The memo's whole text, every line ended by CR LF.
  const std::string& Text() const { return text_; }

  /// Appends one line at the end, leaves the caret after it and scrolls it into view.
  void AppendLine(const std::string& line);
  /// Removes every line.
  void Clear();

private:
  std::string text_;
};

}  // namespace quorvel
