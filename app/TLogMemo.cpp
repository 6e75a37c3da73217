// SPDX-License-Identifier: GPL-3.0-or-later
#include "TLogMemo.h"

#include <QScrollBar>
#include <QTextCursor>

#include "TApplication.h"

namespace quorvel {

TLogMemo::TLogMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setUndoRedoEnabled(false);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TLogMemo::AppendLine(const std::string& line) {
  // text_ keeps each line with CR LF while the widget gets a plain newline; Text() reads only
  // text_, so both must be appended together.
  text_ += line;
  text_ += "\r\n";
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(DisplayText(line) + QLatin1Char('\n'));
  setTextCursor(cursor);
  ensureCursorVisible();
}

void TLogMemo::Clear() {
  // Empties both stores, so Text() and the shown lines stay in step.
  text_.clear();
  clear();
}

}  // namespace quorvel
