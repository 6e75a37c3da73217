// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <cstddef>
#include <functional>
#include <string>

class QsciScintilla;

namespace quorvel {

/// Takes a copy of the editor's text for a reading off the GUI thread. A large text is taken a
/// slice at a time between other events, so that keys typed meanwhile are answered at once; a
/// change to the text while it is taken abandons the copy (the owner reads again after its
/// pause in typing).
class TEditorSnapshot : public QObject {
  Q_OBJECT
 public:
  /// Bytes taken in one go: a copy of this size takes about a millisecond.
  static constexpr std::size_t SliceBytes = std::size_t{8} << 20;

  TEditorSnapshot(QsciScintilla* editor, QObject* parent);

  /// Starts taking the text; done gets it whole (at once when it fits one slice). Any copy
  /// being taken is abandoned first.
  void Take(std::function<void(std::string text)> done);
  bool Taking() const { return static_cast<bool>(done_); }
  void Abandon();

 private:
  void TakeSlice();

  QsciScintilla* editor_;
  std::string text_;
  std::size_t length_ = 0;
  std::function<void(std::string)> done_;
};

}  // namespace quorvel
