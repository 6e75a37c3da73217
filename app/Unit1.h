// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>
#include <optional>
#include <string>

#include "OperationLog.h"
#include "TArraysPage.h"
#include "TFileDialog.h"
#include "TLabeledEdit.h"
#include "TLogMemo.h"
#include "TPictureSourceDialog.h"

class QMimeData;

class QsciScintilla;

namespace quorvel {

/// The main window: three pages (about, source editor, operation) and every command.
/// Handlers orchestrate: they switch pages, write log lines and read edits, and leave the
/// scanning, the drawing and the file layouts to the core libraries.
class TMForm : public QWidget, public OperationLog {
  Q_OBJECT
public:
  explicit TMForm(QWidget* parent = nullptr);

  QTabWidget* PageControl;
  QWidget* TabSheet1;
  QWidget* TabSheet2;
  QLabel* Label1;
  QPushButton* BtnQuit;
  QWidget* TabSheet3;
  TLogMemo* OPR_LOG;
  QsciScintilla* RGB16rawData;
  QPlainTextEdit* MemoTitle;
  TFileDialog SavePictureDialog{TFileDialog::SavePicture};
  TFileDialog SaveDialog{TFileDialog::SaveFile};
  QPushButton* BtnClearSource;
  QPushButton* BtnPaste;
  QPushButton* BtnVerifyCheck;
  QPushButton* BtnShowData;
  TLabeledEdit* SCREEN_WIDTH_EDIT;
  TLabeledEdit* SCREEN_HEIGHT_EDIT;
  QPushButton* BtnResetScreen;
  QPushButton* BtnSaveBitmap;
  QPushButton* BtnSaveToTXTR;
  QPushButton* BtnLoadFromFile;
  QFrame* Bevel;
  TFileDialog OpenDialog{TFileDialog::OpenFile};
  TPictureSourceDialog PictureDialog;
  QComboBox* ComboPresetResolution;
  QLabel* ImageTitle;
  QLabel* LabelCopyright;
  QPushButton* BtnSaveToClipboard;
  /// Page 3, "Arrays": the arrays the C reader finds, beside the Compile path.
  TArraysPage* TabSheet4;

  // Event handlers, bound by the layout.
  void FormCreate(QObject* Sender);
  void FormActivate(QObject* Sender);
  void FormMouseDown(QObject* Sender);
  void BtnClearSourceClick(QObject* Sender);
  void BtnPasteClick(QObject* Sender);
  void BtnLoadFromFileClick(QObject* Sender);
  void BtnVerifyCheckClick(QObject* Sender);
  void BtnShowDataClick(QObject* Sender);
  void BtnResetScreenClick(QObject* Sender);
  void ComboPresetResolutionChange(QObject* Sender);
  void BtnSaveBitmapClick(QObject* Sender);
  void BtnSaveToTXTRClick(QObject* Sender);
  void BtnSaveToClipboardClick(QObject* Sender);
  void BtnQuitClick(QObject* Sender);
  /// Files dropped on the window: one file loads as Load From File loads it; more than one,
  /// or a folder, is refused with an error box.
  void FormDropFiles(const QStringList& fileNames);

  /// Appends one line to the operation log.
  void LogLine(std::string text) override;
  using OperationLog::LogMessage;

  /// One Compile pass over the editor's text; false when the editor is empty.
  bool ParseSource();
  std::int32_t HexTokenToValue(const std::string& token);
  void SaveTextureFile(const QString& fileName);
  /// What Load From File does once a name is chosen: a picture becomes source
  /// (LoadPictureFile), any other existing file is read into the editor as text. False, with
  /// nothing changed, when the name is no existing file. Raises what the load raises.
  bool LoadFromFile(const QString& fileName);
  /// When the file is a picture (by its content: SniffPictureFile) that decodes: asks for a
  /// format and layout and puts the source in the editor, sized for [ Compile ]; true then,
  /// and also when the dialog was cancelled. False for anything that is to be read as text.
  bool LoadPictureFile(const std::string& name, const QString& displayName);

  bool FirstActivationPending() const { return FFirstActivation; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  void BuildLayout();
  void BindEvents();
  void ShowPage(int index);
  void SetAccessibleNames();
  /// The local files a drag carries, or nothing when it carries anything else.
  static std::optional<QStringList> DroppedFiles(const QMimeData* data);
  template <class Control, class Signal>
  void Bind(Control* control, Signal signal, void (TMForm::*handler)(QObject*));

  bool FFirstActivation = false;
};

/// The main window of the running program.
extern TMForm* MForm;

}  // namespace quorvel
