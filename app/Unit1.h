#pragma once

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>
#include <string>

#include "OperationLog.h"
#include "TFileDialog.h"
#include "TLabeledEdit.h"
#include "TLogMemo.h"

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
  QComboBox* ComboPresetResolution;
  QLabel* ImageTitle;
  QLabel* LabelCopyright;
  QPushButton* BtnSaveToClipboard;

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

  /// Appends one line to the operation log.
  void LogLine(std::string text) override;
  using OperationLog::LogMessage;

  /// One Compile pass over the editor's text; false when the editor is empty.
  bool ParseSource();
  std::int32_t HexTokenToValue(const std::string& token);
  void SaveTextureFile(const QString& fileName);
  /// What Load From File does once a name is chosen: false, with nothing changed, when the
  /// name is no existing file. Raises what the load raises.
  bool LoadFromFile(const QString& fileName);

  bool FirstActivationPending() const { return FFirstActivation; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void BuildLayout();
  void BindEvents();
  void ShowPage(int index);
  template <class Control, class Signal>
  void Bind(Control* control, Signal signal, void (TMForm::*handler)(QObject*));

  bool FFirstActivation = false;
};

/// The main window of the running program.
extern TMForm* MForm;

}  // namespace quorvel
