// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditorTextSink.h"

#include <Qsci/qsciscintilla.h>
#include <QAccessible>
#include <algorithm>

namespace quorvel {

std::string_view EditorBytes(QsciScintilla* editor) {
  const int length = editor->length();
  if (length <= 0) return {};
  const auto* bytes = reinterpret_cast<const char*>(editor->SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
  return {bytes, static_cast<std::size_t>(length)};
}

void KeepTypingRoom(QsciScintilla* editor, std::size_t& room) {
  const auto length = static_cast<std::size_t>(std::max(0, editor->length()));
  if (length + 1024 <= room) return;
  room = length + length / 8 + 4096;
  editor->SendScintilla(QsciScintillaBase::SCI_ALLOCATE, static_cast<unsigned long>(room));
}

EditorTextSink::EditorTextSink(QsciScintilla* editor) : editor_(editor) {
  // The editor would keep a copy of the text it drops, and of every piece, to undo them; a
  // loaded text starts a new history (clear() empties it).
  editor_->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
  editor_->clear();
  // Each piece's change notice costs the editor a count of the characters before it (for
  // assistive technology): the pieces would cost the square of the text. The change is
  // announced once, whole, at the end.
  modEventMask_ = editor_->SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK);
  editor_->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0UL);
}

EditorTextSink::~EditorTextSink() {
  editor_->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, static_cast<unsigned long>(modEventMask_));
  // (clear() emptied the history; nothing was added since.)
  editor_->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1UL);
  if (editor_->length() == 0) return;
  // What setText would have told: the text changed, lines were added, and (only when someone
  // listens, since it takes the text as a QString) the text inserted at the start.
  emit editor_->textChanged();
  emit editor_->linesChanged();
  if (QAccessible::isActive()) {
    QAccessibleTextInsertEvent event(editor_, 0, editor_->text());
    QAccessible::updateAccessibility(&event);
  }
}

void EditorTextSink::Expect(std::size_t bytes) {
  // Room for the whole text at once, rather than the buffer growing (and being copied) as it
  // fills; and a few bytes more: the editor ends its text with a NUL when the Compile asks for
  // it in one piece, and copies its whole buffer unless more than one byte is spare.
  editor_->SendScintilla(QsciScintillaBase::SCI_ALLOCATE, static_cast<unsigned long>(bytes) + 16);
}

void EditorTextSink::Append(std::string_view utf8) {
  editor_->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.data());
}

void EditorTextSink::Truncate(std::size_t size) {
  const long length = editor_->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  const auto keep = static_cast<long>(size);
  if (keep < length)
    editor_->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(keep), length - keep);
}

}  // namespace quorvel
