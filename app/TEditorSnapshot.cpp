// SPDX-License-Identifier: GPL-3.0-or-later
#include "TEditorSnapshot.h"

#include <Qsci/qsciscintilla.h>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <utility>

#include "EditorTextSink.h"

namespace quorvel {

TEditorSnapshot::TEditorSnapshot(QsciScintilla* editor, QObject* parent) : QObject(parent), editor_(editor) {
  connect(editor_, &QsciScintilla::textChanged, this, [this] { Abandon(); });
}

void TEditorSnapshot::Take(std::function<void(std::string)> done) {
  Abandon();
  length_ = static_cast<std::size_t>(std::max(0, editor_->length()));
  if (length_ <= SliceBytes) {
    done(std::string(EditorBytes(editor_)));
    return;
  }
  done_ = std::move(done);
  text_.reserve(length_);
  TakeSlice();
}

void TEditorSnapshot::Abandon() {
  done_ = nullptr;
  text_ = std::string();
}

void TEditorSnapshot::TakeSlice() {
  if (!done_) return;
  const std::size_t from = text_.size();
  const std::size_t n = std::min(SliceBytes, length_ - from);
  // A pointer to the range alone: the editor moves its gap only when the gap lies inside it,
  // where a pointer to the whole text would move up to all of it behind the caret.
  const auto* bytes = reinterpret_cast<const char*>(editor_->SendScintilla(
      QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), static_cast<long>(n)));
  text_.append(bytes, n);
  if (text_.size() < length_) {
    QTimer::singleShot(0, this, [this] { TakeSlice(); });
    return;
  }
  auto done = std::exchange(done_, nullptr);
  done(std::exchange(text_, std::string()));
}

}  // namespace quorvel
