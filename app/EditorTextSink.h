// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

#include "Utf8SourceReader.h"

class QsciScintilla;

namespace quorvel {

/// The editor's whole text as it holds it (UTF-8), in place: valid until the text changes. Its
/// byte positions are the editor's positions.
std::string_view EditorBytes(QsciScintilla* editor);

/// Makes room in the editor's buffer for an eighth more text than it holds once the room made
/// last time (room, kept by the caller, 0 at first) is nearly used up. The editor grows its
/// buffer by a copy of the whole text when typing fills it, and after a load or a paste it has
/// only a few bytes to spare: on a large source a key soon after would wait for that copy.
/// Called on every change, it copies right after the load or paste instead, and then seldom.
void KeepTypingRoom(QsciScintilla* editor, std::size_t& room);

/// Puts a source into the editor as it is read: its UTF-8 pieces go straight into the
/// editor's buffer, with no copy of the whole text on the way and none in the undo history.
/// Ends with the text as setText would leave it: caret at the start, nothing to undo.
class EditorTextSink : public Utf8TextSink {
 public:
  /// Empties the editor.
  explicit EditorTextSink(QsciScintilla* editor);
  ~EditorTextSink() override;
  EditorTextSink(const EditorTextSink&) = delete;
  EditorTextSink& operator=(const EditorTextSink&) = delete;

  void Expect(std::size_t bytes) override;
  void Append(std::string_view utf8) override;
  void Truncate(std::size_t size) override;

 private:
  QsciScintilla* editor_;
  long modEventMask_ = 0;
};

}  // namespace quorvel
