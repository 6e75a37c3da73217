// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ArrayCatalog.h"
#include "TEditorSnapshot.h"

class QsciScintilla;

namespace quorvel {

/// The "Arrays" page of the main window: every array the C reader finds in the editor's text,
/// the format and size to draw the chosen one with, and the buttons that open the Arrays
/// workspace on the text. The list follows the text off the GUI thread, and closely only while
/// the page is in front, so typing into a large source never waits for it.
class TArraysPage : public QWidget {
  Q_OBJECT
 public:
  /// Columns of ArrayList.
  enum Column { ColName, ColLine, ColType, ColCount, ColFormat, ColSize, ColFrom, ColumnCount };

  TArraysPage(QsciScintilla* editor, QWidget* parent = nullptr);
  ~TArraysPage() override;

  QTreeWidget* ArrayList;
  QComboBox* ComboArrayFormat;
  QSpinBox* SpinArrayWidth;
  QSpinBox* SpinArrayHeight;
  QSpinBox* SpinArrayStride;
  QPushButton* BtnSwapBytes;
  /// Opens the workspace on the editor's text, the chosen array read as the controls say.
  QPushButton* BtnViewArray;
  QLabel* LabelArrayStatus;
  /// The chosen array's picture, small.
  QLabel* ArrayThumbnail;
  /// Opens the Arrays workspace on the editor's text.
  QPushButton* BtnOpenWorkspace;

  /// The arrays of the text as last read, and whether that reading is of the current text.
  std::shared_ptr<const ArrayCatalog> Catalog() const { return catalog_; }
  bool IsCurrent() const { return catalog_ && catalogRevision_ == revision_; }
  /// The row chosen in the list, if any.
  std::optional<std::size_t> ChosenRow() const;
  /// What the controls say now.
  ArrayView CurrentView() const;
  /// The format the chosen array is drawn with: the choice, or the found one for "auto".
  QString EffectiveFormat() const;

  // Event handlers.
  void ArrayListChange(QObject* Sender);
  void ArrayListClick(QObject* Sender);
  void ArrayViewChange(QObject* Sender);
  void BtnSwapBytesClick(QObject* Sender);
  void BtnViewArrayClick(QObject* Sender);
  void BtnOpenWorkspaceClick(QObject* Sender);

  /// The number of arrays that hold a picture in the last reading (0 before the first).
  int PictureCount() const;

 signals:
  /// A new reading of the text is in the list.
  void Refreshed();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void EditorTextChanged();
  bool Watched() const;
  void StartRefresh();
  void ApplyCatalog(std::shared_ptr<const ArrayCatalog> catalog, std::uint64_t revision);
  void ReadInBackground(std::string text, std::uint64_t revision);
  void FillControls(const ArrayRow& row);
  void DescribeReading();
  void ShowThumbnail();

  QsciScintilla* editor_;
  QTimer refreshTimer_;
  std::uint64_t revision_ = 1;         // counts the editor's text changes
  std::size_t typingRoom_ = 0;         // the editor's buffer room last made (KeepTypingRoom)
  std::uint64_t catalogRevision_ = 0;  // the revision catalog_ was read from
  std::shared_ptr<const ArrayCatalog> catalog_;
  TEditorSnapshot* snapshot_;
  /// Readings replaced on screen, freed by the next reading in the background:
  /// a large one takes longer to give back than a key may wait.
  std::vector<std::shared_ptr<const void>> retired_;
  std::thread worker_;
  bool working_ = false;
  bool viewWanted_ = false;  // [ View Array ] waits for the reading in progress
  bool filling_ = false;     // controls being set by the program, not the user
};

}  // namespace quorvel
