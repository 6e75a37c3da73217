// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit1.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QStringDecoder>
#include <QTabBar>
#include <Qsci/qscilexercpp.h>
#include <Qsci/qsciscintilla.h>
#include <fstream>
#include <iterator>
#include <cstring>

#include "AnsiCodePage.h"
#include "BitmapFile.h"
#include "ByteCompilePass.h"
#include "CompilePass.h"
#include "Containers.h"
#include "EditorTextSink.h"
#include "Errors.h"
#include "HexScanner.h"
#include "IntConvert.h"
#include "PictureSniffer.h"
#include "PictureSource.h"
#include "SourceLoader.h"
#include "TApplication.h"
#include "TextureFile.h"
#include "TextureView.h"
#include "Utf8SourceReader.h"
#include "Unit2.h"
#include "ValueStore.h"

namespace quorvel {

TMForm* MForm = nullptr;

namespace {

constexpr int kOperationPage = 2;
const char* const kPresetSizes[] = {"32", "64", "128", "256", "512", "1024", "2048"};

QFont PixelFont(const QString& family, int pixels) {
  QFont font(family);
  font.setPixelSize(pixels);
  return font;
}

QString Hangul() { return QString::fromUtf8("굴림체"); }

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, const QRect& bounds) {
  auto* button = new QPushButton(QString::fromLatin1(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(bounds);
  return button;
}

QString ReadResourceText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

void SetMaroon(QWidget* widget) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, QColor(128, 0, 0));
  palette.setColor(QPalette::ButtonText, QColor(128, 0, 0));
  widget->setPalette(palette);
}

void SetLimeOnBlack(QWidget* widget) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, Qt::black);
  palette.setColor(QPalette::Text, QColor(0, 255, 0));
  widget->setPalette(palette);
}

/// The edit's text as the ANSI string the conversion reads.
std::string AnsiText(const QLineEdit* edit) {
  const QString text = edit->text();
  return Utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
}

/// The number a size edit holds. A text that is no number raises the conversion error with the
/// text as the user typed it: the ANSI copy the conversion reads has "?" for whatever the code
/// page lacks, and its bytes may read as other characters on screen.
std::int32_t EditNumber(const QLineEdit* edit) {
  try {
    return StrToInt(AnsiText(edit));
  } catch (const EConvertError&) {
    throw EConvertError(InvalidIntegerMessage(edit->text().toStdString()));
  }
}

std::string FileSystemName(const QString& name) { return QFile::encodeName(name).toStdString(); }

/// The editor's whole text in UTF-16, read from its own buffer without an intermediate copy,
/// with spare room (untouched, so it costs no memory) for the CRs the Compile adds before lone LFs.
std::u16string EditorText(QsciScintilla* editor) {
  const std::string_view bytes = EditorBytes(editor);
  if (bytes.empty()) return {};
  std::u16string text;
  text.reserve(bytes.size() + bytes.size() / 16 + 16);
  text.resize(bytes.size());  // UTF-16 never has more units than UTF-8 has bytes
  QStringDecoder decoder(QStringDecoder::Utf8);
  QChar* const begin = reinterpret_cast<QChar*>(text.data());
  const QChar* const end = decoder.appendToBuffer(begin, QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  text.resize(static_cast<std::size_t>(end - begin));
  return text;
}

/// The file's first bytes, or fewer (none when it cannot be read).
std::vector<std::uint8_t> ReadHead(const std::string& name, std::size_t count) {
  std::ifstream file(name, std::ios::binary);
  std::vector<std::uint8_t> head(count);
  file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(count));
  head.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
  return head;
}

QSize PrimaryDisplaySize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size() : QSize(SurfaceSize, SurfaceSize);
}

}  // namespace

TMForm::TMForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  MForm = this;
  BuildLayout();
  BindEvents();
  FormCreate(this);
}

void TMForm::BuildLayout() {
  setObjectName(QStringLiteral("MForm"));
  setFixedSize(529, 327);
  setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);

  // On the window itself, in creation order.
  Bevel = new QFrame(this);
  Bevel->setObjectName(QStringLiteral("Bevel"));
  Bevel->setGeometry(8, 288, 513, 2);
  Bevel->setFrameShape(QFrame::HLine);
  Bevel->setFrameShadow(QFrame::Sunken);
  Bevel->setAttribute(Qt::WA_NoMousePropagation);

  LabelCopyright = new QLabel(ReadResourceText(QStringLiteral(":/credit.txt")).trimmed(), this);
  LabelCopyright->setObjectName(QStringLiteral("LabelCopyright"));
  LabelCopyright->move(8, 280);
  LabelCopyright->adjustSize();
  LabelCopyright->setEnabled(false);
  // A disabled control takes no mouse input: a press on it belongs to the window.
  LabelCopyright->setAttribute(Qt::WA_TransparentForMouseEvents);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  PageControl->setGeometry(0, 0, 529, 281);
  PageControl->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 12));
  PageControl->setDocumentMode(true);
  PageControl->tabBar()->setDrawBase(false);
  PageControl->setStyleSheet(QStringLiteral(
      "QTabBar::tab { border: 1px solid transparent; padding: 3px 10px; margin: 2px 1px; background: palette(button); }"
      "QTabBar::tab:selected { border: 1px solid palette(dark); border-right-color: palette(light);"
      " border-bottom-color: palette(light); background: palette(midlight); }"
      "QTabBar::tab:hover:!selected { border: 1px solid palette(mid); }"));
  PageControl->setAttribute(Qt::WA_NoMousePropagation);

  BtnQuit = MakeButton(this, "BtnQuit", "Exit", QRect(368, 296, 153, 25));
  BtnQuit->setAttribute(Qt::WA_NoMousePropagation);

  // Page 0, "What is this ?".
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  ImageTitle = new QLabel(TabSheet1);
  ImageTitle->setObjectName(QStringLiteral("ImageTitle"));
  ImageTitle->setGeometry(12, 8, 500, 200);
  ImageTitle->setPixmap(QPixmap(QStringLiteral(":/title.bmp")));
  MemoTitle = new QPlainTextEdit(TabSheet1);
  MemoTitle->setObjectName(QStringLiteral("MemoTitle"));
  MemoTitle->setGeometry(12, 208, 500, 41);
  MemoTitle->setReadOnly(true);
  MemoTitle->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 12));
  MemoTitle->setFrameShape(QFrame::Box);
  MemoTitle->setLineWidth(1);
  MemoTitle->setLineWrapMode(QPlainTextEdit::NoWrap);
  MemoTitle->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoTitle->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  MemoTitle->viewport()->setCursor(Qt::ArrowCursor);
  MemoTitle->setFocusPolicy(Qt::NoFocus);
  MemoTitle->setPlainText(ReadResourceText(QStringLiteral(":/about.txt")).trimmed());
  SetLimeOnBlack(MemoTitle);
  PageControl->addTab(TabSheet1, QStringLiteral("What is this ?"));

  // Page 1, "Texture Code".
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  TabSheet2->setFont(PixelFont(Hangul(), 12));
  Label1 = new QLabel(QStringLiteral("Paste 24bit(RGB888) texture source C/C++ here :"), TabSheet2);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(0, 0, 433, 17);
  Label1->setWordWrap(true);
  Label1->setFont(PixelFont(Hangul(), 12));
  SetMaroon(Label1);
  RGB16rawData = new QsciScintilla(TabSheet2);
  RGB16rawData->setObjectName(QStringLiteral("RGB16rawData"));
  RGB16rawData->setGeometry(0, 16, 521, 201);
  {
    auto* lexer = new QsciLexerCPP(RGB16rawData);
    // The editor takes face names as Latin-1 and sizes its styles in points (9 pt is 12 px at
    // 96 dpi): give it the substitute's name, since the Hangul name does not survive.
    QFont editorFont(QFont::substitute(Hangul()));
    editorFont.setPointSize(9);
    lexer->setDefaultFont(editorFont);
    lexer->setFont(editorFont);
    lexer->setColor(QColor(0, 0, 160), QsciLexerCPP::Number);
    lexer->setColor(QColor(0, 128, 0), QsciLexerCPP::Comment);
    lexer->setColor(QColor(0, 128, 0), QsciLexerCPP::CommentLine);
    RGB16rawData->setLexer(lexer);
  }
  RGB16rawData->setUtf8(true);
  RGB16rawData->setMarginWidth(0, 0);
  RGB16rawData->setMarginWidth(1, 0);
  RGB16rawData->setWrapMode(QsciScintilla::WrapNone);
  RGB16rawData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RGB16rawData->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  BtnClearSource = MakeButton(TabSheet2, "BtnClearSource", "Clear Data", QRect(8, 224, 153, 25));
  BtnPaste = MakeButton(TabSheet2, "BtnPaste", "Paste from clipboard", QRect(216, 224, 153, 25));
  BtnLoadFromFile = MakeButton(TabSheet2, "BtnLoadFromFile", "Load From File", QRect(376, 224, 145, 25));
  for (QPushButton* b : {BtnClearSource, BtnPaste, BtnLoadFromFile}) b->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 12));
  PageControl->addTab(TabSheet2, QStringLiteral("Texture Code"));

  // Page 2, "Operation".
  TabSheet3 = new QWidget;
  TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
  TabSheet3->setFont(PixelFont(QStringLiteral("Microsoft Sans Serif"), 12));
  OPR_LOG = new TLogMemo(TabSheet3);
  OPR_LOG->setObjectName(QStringLiteral("OPR_LOG"));
  OPR_LOG->setGeometry(8, 8, 353, 241);
  OPR_LOG->setFont(PixelFont(Hangul(), 12));
  SetLimeOnBlack(OPR_LOG);
  BtnVerifyCheck = MakeButton(TabSheet3, "BtnVerifyCheck", "[ Compile ]", QRect(368, 4, 153, 25));
  BtnVerifyCheck->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 12));
  SetMaroon(BtnVerifyCheck);
  ComboPresetResolution = new QComboBox(TabSheet3);
  ComboPresetResolution->setObjectName(QStringLiteral("ComboPresetResolution"));
  ComboPresetResolution->setGeometry(368, 32, 153, 23);
  ComboPresetResolution->setEditable(false);
  for (const char* item : {"32x32", "64x64", "128x128", "256x256", "512x512", "1024x1024", "2048x2048"})
    ComboPresetResolution->addItem(QString::fromLatin1(item));
  ComboPresetResolution->setCurrentIndex(3);
  // A wheel turned over the list on the way elsewhere must not overwrite typed sizes: it takes
  // the wheel only once it has the focus, and a wheel does not give it the focus.
  ComboPresetResolution->setFocusPolicy(Qt::StrongFocus);
  ComboPresetResolution->installEventFilter(this);
  SCREEN_WIDTH_EDIT = new TLabeledEdit(TabSheet3, QStringLiteral("Screen width : "), QRect(472, 56, 49, 23));
  SCREEN_WIDTH_EDIT->setObjectName(QStringLiteral("SCREEN_WIDTH_EDIT"));
  SCREEN_WIDTH_EDIT->setText(QStringLiteral("256"));
  SCREEN_HEIGHT_EDIT = new TLabeledEdit(TabSheet3, QStringLiteral("Screen Height : "), QRect(472, 74, 49, 23));
  SCREEN_HEIGHT_EDIT->setObjectName(QStringLiteral("SCREEN_HEIGHT_EDIT"));
  SCREEN_HEIGHT_EDIT->setText(QStringLiteral("256"));
  BtnShowData = MakeButton(TabSheet3, "BtnShowData", "[ View Texture ]", QRect(368, 104, 153, 25));
  BtnResetScreen = MakeButton(TabSheet3, "BtnResetScreen", "[ Init Screen ]", QRect(368, 132, 153, 25));
  BtnSaveBitmap = MakeButton(TabSheet3, "BtnSaveBitmap", "[ Save as bitmap ]", QRect(368, 160, 153, 25));
  BtnSaveToTXTR = MakeButton(TabSheet3, "BtnSaveToTXTR", "[ Save To Texuture ]", QRect(368, 188, 153, 25));
  BtnSaveToClipboard = MakeButton(TabSheet3, "BtnSaveToClipboard", "[ Save To Clipboard ]", QRect(368, 216, 153, 25));
  BtnSaveBitmap->setEnabled(false);
  BtnSaveToTXTR->setEnabled(false);
  BtnSaveToClipboard->setEnabled(false);
  PageControl->addTab(TabSheet3, QStringLiteral("Operation"));

  // Page 3, "Arrays".
  TabSheet4 = new TArraysPage(RGB16rawData);
  TabSheet4->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 12));
  PageControl->addTab(TabSheet4, QStringLiteral("Arrays"));
  // The tab says how many pictures the source holds, so that they are found without looking.
  connect(TabSheet4, &TArraysPage::Refreshed, this, [this] {
    const int count = TabSheet4->PictureCount();
    PageControl->setTabText(3, count > 0 ? QStringLiteral("Arrays (%1)").arg(count) : QStringLiteral("Arrays"));
  });

  // Files dropped anywhere on the window, the editor included, load as Load From File does.
  setAcceptDrops(true);
  RGB16rawData->viewport()->installEventFilter(this);

  // Tab orders.
  setTabOrder(PageControl, BtnQuit);
  setTabOrder(RGB16rawData, BtnClearSource);
  setTabOrder(BtnClearSource, BtnPaste);
  setTabOrder(BtnPaste, BtnLoadFromFile);
  QWidget* operationOrder[] = {OPR_LOG, BtnVerifyCheck, BtnShowData, SCREEN_WIDTH_EDIT, SCREEN_HEIGHT_EDIT,
                               BtnResetScreen, BtnSaveBitmap, BtnSaveToTXTR, ComboPresetResolution, BtnSaveToClipboard};
  for (std::size_t i = 0; i + 1 < std::size(operationOrder); ++i) setTabOrder(operationOrder[i], operationOrder[i + 1]);

  OpenDialog.Title = QStringLiteral("Select Data Code File");
  OpenDialog.Filter = QStringLiteral("C / C++ file (*.C;*.CPP)|*.C;*.CPP|Header file (*.h;*.hpp)|*.h;*.hpp|All (*.*)|*.*");
  SaveDialog.Title = QStringLiteral("Select Texture File to Save");
  SaveDialog.Filter = QStringLiteral("Texture|*.tex");
  SaveDialog.DefaultExt = QStringLiteral("*.tex");
  SavePictureDialog.Title = QStringLiteral("Select Bitmap File to Save");
  SavePictureDialog.Filter = QStringLiteral("Windows Bitmap (BMP)|*.bmp");
  SetAccessibleNames();
}

void TMForm::SetAccessibleNames() {
  // What a screen reader says for each control; buttons and the tab bar speak their own text.
  const std::pair<QWidget*, const char*> names[] = {
      {PageControl, "Pages"},
      {MemoTitle, "About Quorvel"},
      {ImageTitle, "Quorvel title picture"},
      {RGB16rawData, "Texture source code"},
      {OPR_LOG, "Operation log"},
      {ComboPresetResolution, "Preset resolution"},
      {SCREEN_WIDTH_EDIT, "Screen width"},
      {SCREEN_HEIGHT_EDIT, "Screen height"},
      {LabelCopyright, "Credit"},
  };
  for (const auto& [widget, name] : names) widget->setAccessibleName(QString::fromLatin1(name));
  for (QPushButton* button : {BtnQuit, BtnClearSource, BtnPaste, BtnLoadFromFile, BtnVerifyCheck, BtnShowData,
                              BtnResetScreen, BtnSaveBitmap, BtnSaveToTXTR, BtnSaveToClipboard})
    button->setAccessibleName(button->text().remove(QLatin1Char('[')).remove(QLatin1Char(']')).trimmed());
}

template <class Control, class Signal>
void TMForm::Bind(Control* control, Signal signal, void (TMForm::*handler)(QObject*)) {
  connect(control, signal, this, [this, control, handler] { Application->Run([&] { (this->*handler)(control); }); });
}

void TMForm::BindEvents() {
  Bind(BtnClearSource, &QPushButton::clicked, &TMForm::BtnClearSourceClick);
  Bind(BtnPaste, &QPushButton::clicked, &TMForm::BtnPasteClick);
  Bind(BtnLoadFromFile, &QPushButton::clicked, &TMForm::BtnLoadFromFileClick);
  Bind(BtnVerifyCheck, &QPushButton::clicked, &TMForm::BtnVerifyCheckClick);
  Bind(BtnShowData, &QPushButton::clicked, &TMForm::BtnShowDataClick);
  Bind(BtnResetScreen, &QPushButton::clicked, &TMForm::BtnResetScreenClick);
  Bind(ComboPresetResolution, &QComboBox::currentIndexChanged, &TMForm::ComboPresetResolutionChange);
  // Choosing the item already shown changes no index, but the user asked for its size again.
  // (A choice that changes the index writes the same texts twice, which nothing can tell.)
  Bind(ComboPresetResolution, &QComboBox::activated, &TMForm::ComboPresetResolutionChange);
  Bind(BtnSaveBitmap, &QPushButton::clicked, &TMForm::BtnSaveBitmapClick);
  Bind(BtnSaveToTXTR, &QPushButton::clicked, &TMForm::BtnSaveToTXTRClick);
  Bind(BtnSaveToClipboard, &QPushButton::clicked, &TMForm::BtnSaveToClipboardClick);
  Bind(BtnQuit, &QPushButton::clicked, &TMForm::BtnQuitClick);
  // The editor takes a dropped file itself and reports its name: it loads as a drop on the
  // window does.
  connect(RGB16rawData, &QsciScintillaBase::SCN_URIDROPPED, this, [this](const QUrl& url) {
    if (url.isLocalFile()) Application->Run([&] { FormDropFiles({url.toLocalFile()}); });
  });
}

void TMForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow())
    Application->Run([this] { FormActivate(this); });
}

void TMForm::mousePressEvent(QMouseEvent* event) {
  event->accept();
  Application->Run([this] { FormMouseDown(this); });
}

void TMForm::closeEvent(QCloseEvent* event) {
  event->accept();
  QCoreApplication::quit();
}

void TMForm::ShowPage(int index) { PageControl->setCurrentIndex(index); }

void TMForm::FormCreate(QObject*) {
  ShowPage(0);
  FFirstActivation = true;
  Application->Title = QStringLiteral("Quorvel");
  setWindowTitle(QStringLiteral("Quorvel v0.6.0.en"));
}

void TMForm::FormActivate(QObject*) {
  if (!FFirstActivation) return;
  FFirstActivation = false;
  TImage* screen = ImageForm->SCREEN;
  const QSize display = PrimaryDisplaySize();
  FillDisplayRect(screen->Canvas(), clGray, display.width(), display.height());
  screen->Canvas().TextColor = clWhite;
  screen->TextOut(0, 0, QStringLiteral("SCREEN INITIALIZED"));
  screen->update();
  ImageForm->FitToImage();
  const QRect frame = frameGeometry();
  ImageForm->PlaceAt(frame.x() + frame.width(), frame.y());
  ImageForm->ShowInFront();
  screen->SetWidth(128);
  screen->SetHeight(128);
  ImageForm->FitToImage();
  LogLine("Initialization : OK. ");
}

void TMForm::FormMouseDown(QObject*) {
  const QRect frame = frameGeometry();
  ImageForm->PlaceAt(frame.x() + frame.width(), frame.y());
  ImageForm->ShowInFront();
}

void TMForm::LogLine(std::string text) { OPR_LOG->AppendLine(text); }

bool TMForm::ParseSource() {
  ShowPage(kOperationPage);
  OPR_LOG->Clear();
  // An ASCII text is scanned where the editor holds it, with no copy. Any other text is taken
  // whole as UTF-16 and handed to the pass, which normalises its line breaks in the same memory.
  if (const std::optional<bool> compiled = RunCompilePassOnBytes(Store(), EditorBytes(RGB16rawData), *this))
    return *compiled;
  return RunCompilePassConsuming(Store(), EditorText(RGB16rawData), *this);
}

std::int32_t TMForm::HexTokenToValue(const std::string& token) { return quorvel::HexTokenToValue(token); }

void TMForm::BtnVerifyCheckClick(QObject* Sender) {
  // The render window has no close button, but a window manager may close or minimise it
  // all the same: what the Compile draws must not go into a window nobody sees.
  ImageForm->ShowInFront();
  Store().IsParsed = ParseSource();
  if (Store().IsParsed) BtnShowDataClick(Sender);
}

void TMForm::BtnShowDataClick(QObject*) {
  if (SCREEN_WIDTH_EDIT->text().isEmpty()) SCREEN_WIDTH_EDIT->setText(QStringLiteral("256"));
  if (SCREEN_HEIGHT_EDIT->text().isEmpty()) SCREEN_HEIGHT_EDIT->setText(QStringLiteral("256"));
  const std::int32_t w = EditNumber(SCREEN_WIDTH_EDIT);
  const std::int32_t h = EditNumber(SCREEN_HEIGHT_EDIT);
  TImage* screen = ImageForm->SCREEN;
  screen->SetHeight(h);
  screen->SetWidth(w);
  ImageForm->FitToImage();
  ImageForm->ShowInFront();
  if (!Store().IsParsed) {
    ShowPage(kOperationPage);
    LogLine("[!] Can not draw image before parsing .");
    return;
  }
  const QSize display = PrimaryDisplaySize();
  DrawTextureView(screen->Canvas(), Store(), w, display.width(), display.height());
  screen->repaint();
  BtnSaveBitmap->setEnabled(true);
  BtnSaveToTXTR->setEnabled(true);
}

void TMForm::BtnResetScreenClick(QObject*) {
  SCREEN_WIDTH_EDIT->setText(QStringLiteral("256"));
  SCREEN_HEIGHT_EDIT->setText(QStringLiteral("256"));
  const QSize display = PrimaryDisplaySize();
  FillDisplayRect(ImageForm->SCREEN->Canvas(), clGray, display.width(), display.height());
  ImageForm->SCREEN->update();
  ImageForm->ShowInFront();
}

void TMForm::ComboPresetResolutionChange(QObject*) {
  const int index = ComboPresetResolution->currentIndex();
  if (index < 0 || index >= static_cast<int>(std::size(kPresetSizes))) return;
  SCREEN_WIDTH_EDIT->setText(QString::fromLatin1(kPresetSizes[index]));
  SCREEN_HEIGHT_EDIT->setText(QString::fromLatin1(kPresetSizes[index]));
}

void TMForm::BtnClearSourceClick(QObject*) { RGB16rawData->clear(); }

void TMForm::BtnPasteClick(QObject*) {
  ShowPage(1);
  RGB16rawData->clear();
  RGB16rawData->paste();
}

void TMForm::BtnLoadFromFileClick(QObject*) {
  if (!OpenDialog.Execute(this)) return;
  LoadFromFile(OpenDialog.FileName);
}

bool TMForm::LoadFromFile(const QString& fileName) {
  const std::string name = FileSystemName(fileName);
  if (fileName.isEmpty() || !IsExistingFile(name)) return false;
  if (LoadPictureFile(name, fileName)) return true;
  try {
    // The text goes into the editor piece by piece as it is read: a large source is never
    // held whole anywhere else.
    EditorTextSink sink(RGB16rawData);
    LoadSourceFileUtf8(name, sink);
  } catch (...) {
    // A refused or unreadable file leaves the editor empty, whatever part of it came first.
    RGB16rawData->clear();
    throw;
  }
  if (RGB16rawData->length() > 0) {
    BtnSaveBitmap->setEnabled(false);
    BtnSaveToTXTR->setEnabled(false);
  }
  return true;
}

bool TMForm::LoadPictureFile(const std::string& name, const QString& displayName) {
  // Only the content decides: a picture file starts with its magic. A file that cannot be
  // opened goes the text way, which reports it as it always has.
  const std::string_view kind = csource::SniffPictureFile(ReadHead(name, csource::PictureSniffBytes), name);
  if (kind.empty()) return false;
  std::ifstream file(name, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const pixels::DecodeResult decoded =
      kind == "TGA" ? pixels::DecodeContainer(bytes, pixels::ContainerKind::Tga) : pixels::DecodeContainer(bytes);
  if (!decoded.Picture) {
    // A text that merely starts like a picture is still text; a damaged picture is no text
    // (it holds NUL bytes) and is reported with the decoder's reason.
    if (std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) == bytes.end()) return false;
    throw Exception("Cannot read picture " + name + ": " + decoded.Error);
  }
  const pixels::PixelImage& picture = decoded.Picture->Image;
  PictureDialog.PictureName = QFileInfo(displayName).fileName();
  PictureDialog.PictureWidth = picture.Width;
  PictureDialog.PictureHeight = picture.Height;
  PictureDialog.Picture = &picture;
  if (!PictureDialog.Execute(this)) return true;
  csource::PictureSourceRequest request;
  request.FormatName = PictureDialog.Choice.formatName.toStdString();
  request.Layout =
      csource::FindSourceLayout(PictureDialog.Choice.layoutName.toStdString()).value_or(csource::SourceLayout::Plain);
  request.Style.Name = csource::IdentifierFromFileName(name);
  const csource::PictureSource source = csource::WritePictureSource(picture, request);
  if (!source.Error.empty())
    throw Exception("Cannot write " + QFileInfo(displayName).fileName().toStdString() + " as source: " + source.Error);
  RGB16rawData->clear();
  RGB16rawData->setText(QString::fromUtf8(source.Text.data(), static_cast<qsizetype>(source.Text.size())));
  // Ready for [ Compile ]: the size fields hold the picture's size.
  SCREEN_WIDTH_EDIT->setText(QString::number(picture.Width));
  SCREEN_HEIGHT_EDIT->setText(QString::number(picture.Height));
  BtnSaveBitmap->setEnabled(false);
  BtnSaveToTXTR->setEnabled(false);
  return true;
}

std::optional<QStringList> TMForm::DroppedFiles(const QMimeData* data) {
  if (!data || !data->hasUrls()) return std::nullopt;
  QStringList files;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return std::nullopt;
    files << url.toLocalFile();
  }
  if (files.isEmpty()) return std::nullopt;
  return files;
}

void TMForm::dragEnterEvent(QDragEnterEvent* event) {
  if (DroppedFiles(event->mimeData())) event->acceptProposedAction();
}

void TMForm::dropEvent(QDropEvent* event) {
  const auto files = DroppedFiles(event->mimeData());
  if (!files) return;
  event->acceptProposedAction();
  Application->Run([&] { FormDropFiles(*files); });
}

bool TMForm::eventFilter(QObject* watched, QEvent* event) {
  // A wheel turned over the preset list before it has the focus must not change the size.
  if (watched == ComboPresetResolution && event->type() == QEvent::Wheel && !ComboPresetResolution->hasFocus()) {
    event->ignore();
    return true;
  }
  // The editor takes dropped text itself; dropped files are the window's.
  if (watched == RGB16rawData->viewport()) {
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (DroppedFiles(drag->mimeData())) {
        drag->acceptProposedAction();
        return true;
      }
    } else if (event->type() == QEvent::Drop) {
      auto* drop = static_cast<QDropEvent*>(event);
      if (DroppedFiles(drop->mimeData())) {
        dropEvent(drop);
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TMForm::FormDropFiles(const QStringList& fileNames) {
  if (fileNames.size() != 1)
    throw Exception("Drop one file at a time: " + std::to_string(fileNames.size()) + " files were dropped");
  // Any one file goes the way Load From File takes it, whatever its name says.
  const QFileInfo file(fileNames.front());
  if (!file.isFile()) throw Exception(FileSystemName(file.fileName()) + " is not a file");
  ShowPage(1);
  LoadFromFile(file.filePath());
}

void TMForm::BtnSaveBitmapClick(QObject*) {
  if (!SavePictureDialog.Execute(this) || SavePictureDialog.FileName.isEmpty()) return;
  const TImage* screen = ImageForm->SCREEN;
  SaveBitmapFile(FileSystemName(SavePictureDialog.FileName), screen->Canvas(), screen->Width(), screen->Height());
}

void TMForm::BtnSaveToTXTRClick(QObject*) {
  if (!SaveDialog.Execute(this) || SaveDialog.FileName.isEmpty()) return;
  SaveTextureFile(SaveDialog.FileName);
}

void TMForm::SaveTextureFile(const QString& fileName) {
  const std::string name = FileSystemName(fileName);
  TextureSaveResult result;
  try {
    result = quorvel::SaveTextureFile(name, Store(), AnsiText(SCREEN_WIDTH_EDIT), AnsiText(SCREEN_HEIGHT_EDIT), *this,
                                      [this] { ShowPage(kOperationPage); });
  } catch (const EConvertError&) {
    // The same edit fails again, now naming its text as typed.
    EditNumber(SCREEN_WIDTH_EDIT);
    EditNumber(SCREEN_HEIGHT_EDIT);
    throw;
  }
  // A file that cannot be created would otherwise end the save after "Saving ..." with no word.
  if (result.Outcome == TextureSaveOutcome::OpenFailed)
    LogLine("[!] ERROR : Can not create " + name + " : " + std::strerror(result.Error) + " .");
}

void TMForm::BtnSaveToClipboardClick(QObject*) {}

void TMForm::BtnQuitClick(QObject*) {
  ShowPage(kOperationPage);
  LogLine("Stopping progress ....");
  LogLine(".. Remove alloced memories from engine .. ");
  LogLine(".. return resource to platform .. ");
  Application->Terminate(0);
}

}  // namespace quorvel
