// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ArrayCatalog.h"
#include "TFileDialog.h"
#include "TPictureSourceDialog.h"

class QsciScintilla;
class QsciLexerCPP;

namespace quorvel {

class TPixelView;
class TPixelInspector;
class TReadingControls;
class TEditorSnapshot;

/// The Arrays workspace: one resizable window for reading C images. The source editor, the
/// arrays the reader finds (each with a thumbnail), the chosen one's picture, how it is read
/// and what its pixels are made of, side by side. The text is read off the GUI thread while
/// typing pauses; the window only swaps the finished reading in.
class TWorkspace : public QMainWindow {
  Q_OBJECT
 public:
  /// Columns of ArrayList.
  enum Column { ColName, ColLine, ColFormat, ColSize, ColConfidence, ColumnCount };
  /// What to do with a modified source before it is dropped.
  enum class DropAnswer { Save, Discard, Cancel };

  explicit TWorkspace(QWidget* parent = nullptr);
  ~TWorkspace() override;

  QsciScintilla* Editor;
  QTreeWidget* ArrayList;
  QScrollArea* ScrollBox;
  TPixelView* PixelView;
  TReadingControls* Controls;
  TPixelInspector* Inspector;
  QLabel* PictureStatus;  // the reading in words, under the picture
  QLabel* CaretLabel;     // "Line 3, Col 14" in the status bar
  QLineEdit* FindEdit;
  QSpinBox* LineSpin;
  QSplitter* MainSplitter;
  QSplitter* SourceSplitter;
  QSplitter* PictureSplitter;
  QMenu* RecentMenu;
  QAction *ActOpen, *ActSave, *ActSaveAs, *ActExportPng, *ActExportBmp, *ActClose, *ActQuit;
  QAction *ActUndo, *ActRedo, *ActCopy, *ActFind, *ActFindNext, *ActGoToLine;
  QAction *ActZoomIn, *ActZoomOut, *ActFit, *ActZoom1, *ActGrid, *ActChecker, *ActNarrower, *ActWider;
  QAction *ActAbout, *ActFormats;

  TFileDialog OpenDialog{TFileDialog::OpenFile};
  TFileDialog SaveDialog{TFileDialog::SaveFile};
  TFileDialog PngDialog{TFileDialog::SavePicture};
  TFileDialog BmpDialog{TFileDialog::SavePicture};
  TPictureSourceDialog PictureDialog;

  /// Asked before a modified source is dropped (its name given); tests answer here.
  static std::function<DropAnswer(const QString& name)> AskDrop;

  /// Opens a source, or a picture through the picture-to-source dialog (its source then unsaved).
  /// False when the file does not exist, the dialog was cancelled or the old source was kept.
  bool OpenFile(const QString& fileName);
  /// Shows text as the source, under fileName (empty: a new source, not saved anywhere yet).
  void SetSource(const QByteArray& utf8, const QString& fileName, bool modified = false);
  /// Shows text as a new source, as SetSource does; once read, the array named arrayName is
  /// chosen and read as view (where the text holds no such array, as the text is found).
  void ShowArray(const QByteArray& utf8, const std::string& arrayName, const ArrayView& view);
  /// Writes the editor's text to fileName through the replacing sink; raises what the write
  /// raises (the old file kept), true when written.
  bool SaveSourceTo(const QString& fileName);
  /// Asks (through AskDrop) when the source is modified; false when it is to be kept.
  bool MayDropSource();
  QString FileName() const { return fileName_; }

  /// The reading in the window now, and whether it is of the editor's current text.
  std::shared_ptr<const ArrayCatalog> Catalog() const { return catalog_; }
  bool IsCurrent() const;
  std::optional<std::size_t> ChosenRow() const;
  const ArrayReading* Reading() const { return reading_.get(); }
  /// Thumbnails of the list's rows (null where there is no picture).
  const std::vector<QImage>& Thumbnails() const { return thumbnails_; }

  /// Click on a picture pixel: selects its elements' literals in the editor.
  void ChoosePixel(const QPoint& pixel);
  /// Shows pixel's facts in the inspector.
  void InspectPixel(const QPoint& pixel);
  /// Zooms one step, about a point of the picture pane (its centre when none).
  void StepZoom(bool in, std::optional<QPoint> about = std::nullopt);

  /// How long the typing must pause before the text is read again; for a source over
  /// LargeSource bytes, whose reading takes longer than a pause between two keys, longer.
  static constexpr int CoalesceMs = 40;
  static constexpr int LargeCoalesceMs = 400;
  static constexpr int LargeSource = 4 << 20;

 signals:
  /// A new reading of the text or of the chosen array is on screen.
  void Refreshed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BeginNewSource();
  struct Job;
  struct Result;
  void BuildMenus();
  void BuildPanes();
  void ApplyColours();
  void ShowPictureFocus(bool focused);
  void UpdateTitle();
  void AddRecent(const QString& fileName);
  void FillRecent();
  void TextChanged();
  void CaretMoved();
  void StartReading(bool newText);
  void Launch(std::shared_ptr<Job> job);
  void ApplyResult(std::shared_ptr<Result> result);
  void ShowReading();
  void FindNext();
  void GoToLine();
  void ExportPicture(bool png);
  bool SaveAs();
  bool Save();
  void MoveCursor(int dx, int dy);
  void SelectElements(std::uint32_t first, std::uint32_t last);
  void ShowAbout();
  void ShowFormats();
  void RestoreSettings();

  QsciLexerCPP* lexer_ = nullptr;
  TEditorSnapshot* snapshot_ = nullptr;
  bool ordered_ = false;  // the reading's elements in pixel order
  QString fileName_;
  QTimer readTimer_;
  std::uint64_t revision_ = 1;
  std::size_t typingRoom_ = 0;  // the editor's buffer room last made (KeepTypingRoom)
  std::uint64_t source_ = 0;    // counts the sources shown: a reading of an earlier one is dropped
  std::uint64_t catalogRevision_ = 0;
  std::shared_ptr<const ArrayCatalog> catalog_;
  std::shared_ptr<const ArrayReading> reading_;
  std::optional<std::size_t> readingRow_;
  std::vector<QImage> thumbnails_;
  /// Readings replaced on screen, freed by the next reading in the background: a large one
  /// takes longer to give back than a key may wait.
  std::vector<std::shared_ptr<const void>> retired_;
  std::thread worker_;
  bool working_ = false;
  bool taking_ = false;       // the text is being taken for a reading
  bool pendingText_ = false;  // a reading of the text is wanted once the current one ends
  bool pendingView_ = false;  // a redraw at the controls' view is wanted
  bool fitOnNext_ = true;     // a new picture (not a redraw of the same) is fitted
  bool filling_ = false;
  bool selecting_ = false;  // the program moves the caret: the picture already knows
  bool applyingColours_ = false;
  /// The array and view ShowArray asked for, until the reading of that source lands.
  struct Wanted {
    std::string Name;
    ArrayView View;
    std::uint64_t Source = 0;
  };
  std::optional<Wanted> wanted_;
};

/// The workspace of the running program, once one is shown.
extern TWorkspace* Workspace;

/// Shows the workspace (made the first time), raised and active.
TWorkspace* ShowWorkspace();

}  // namespace quorvel
