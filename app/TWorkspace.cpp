// SPDX-License-Identifier: GPL-3.0-or-later
#include "TWorkspace.h"

#include <Qsci/qscilexercpp.h>
#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <utility>

#include "Containers.h"
#include "EditorTextSink.h"
#include "Errors.h"
#include "PictureBitmap.h"
#include "PicturePng.h"
#include "PictureSniffer.h"
#include "PictureSource.h"
#include "PixelFormat.h"
#include "ReplacingFileSink.h"
#include "SourceWriter.h"
#include "TApplication.h"
#include "TEditorSnapshot.h"
#include "TPixelInspector.h"
#include "TPixelView.h"
#include "TReadingControls.h"
#include "Utf8SourceReader.h"

namespace quorvel {

namespace {

// Side, in pixels, of the list's icons. Each thumbnail is scaled to fit this square while keeping
// its aspect ratio.
constexpr int ThumbnailSide = 40;
// Rows past this index get no thumbnail: their slot in the thumbnail vector stays a null image.
constexpr std::size_t MaxThumbnails = 512;  // past that, a list is read for its names
// Number of files kept in the Open Recent list in the settings.
constexpr int MaxRecent = 8;

QString Text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
// QFile::encodeName gives the local 8-bit file-system encoding of the name. That form is what
// std::ifstream and the file sinks below are given.
std::string FileSystemName(const QString& name) { return QFile::encodeName(name).toStdString(); }

// Wraps the pixels as RGBA8888 rows of Width * 4 bytes without copying. copy() then gives the
// QImage its own data, so it outlives image.
QImage ImageOf(const pixels::PixelImage& image) {
  return QImage(reinterpret_cast<const uchar*>(image.Pixels.data()), image.Width, image.Height,
                static_cast<qsizetype>(image.Width) * 4, QImage::Format_RGBA8888)
      .copy();
}

/// WCAG's relative luminance and contrast ratio.
double Luminance(const QColor& c) {
  // Each sRGB channel in 0..1 is linearised: straight division at or below 0.03928, the 2.4 power
  // curve above. The weights add up to 1, so white gives 1 and black 0.
  const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The ratio runs from 1 for equal colours to 21 for black on white: (1 + 0.05) / (0 + 0.05).
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
/// c moved towards the far end from the background until it reads at 4.5 : 1.
QColor Readable(QColor c, const QColor& background) {
  // A background with luminance below 0.18 counts as dark. On a dark one the colour is lightened
  // by 10 % a step, on a light one darkened by 15 % a step.
  const bool darkBackground = Luminance(background) < 0.18;
  // At most 40 steps are taken. A colour that already reaches 4.5 : 1 is returned unchanged.
  for (int i = 0; i < 40 && Contrast(c, background) < 4.5; ++i) c = darkBackground ? c.lighter(110) : c.darker(115);
  // When the steps cannot raise the contrast enough, the colour falls back to white or black,
  // whichever sits on the far side from the background.
  if (Contrast(c, background) < 4.5) c = darkBackground ? QColor(Qt::white) : QColor(Qt::black);
  return c;
}

// Upper-case hex digits, zero-padded to the given count, with a lower-case prefix. For example,
// Hex(0xf81f, 4) gives "0xf81f", then "0XF81F" after toUpper, then "0xF81F" after the replace.
QString Hex(std::uint32_t value, int digits) {
  return QStringLiteral("0x%1")
      .arg(value, digits, 16, QLatin1Char('0'))
      .toUpper()
      .replace(QStringLiteral("0X"), QStringLiteral("0x"));
}

/// "#RRGGBB, alpha A".
QString ColourText(pixels::Rgba c) {
  // The low byte of v as two upper-case hex digits.
  const auto two = [](std::uint32_t v) {
    return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
  };
  // Red is in the low byte, then green and blue, with alpha in the top byte. For example,
  // 0x80FF0000 gives "#0000FF, alpha 128".
  return QStringLiteral("#%1%2%3, alpha %4").arg(two(c), two(c >> 8), two(c >> 16)).arg(c >> 24);
}

}  // namespace

// When set, MayDropSource calls it instead of showing the message box. It is static, so it holds
// for every workspace.
std::function<TWorkspace::DropAnswer(const QString&)> TWorkspace::AskDrop;
// The window ShowWorkspace creates on first use and returns from then on.
TWorkspace* Workspace = nullptr;

// Closing the window only hides it (WA_DeleteOnClose is off), so a later call shows the same
// window with its source and state intact.
TWorkspace* ShowWorkspace() {
  if (!Workspace) Workspace = new TWorkspace;
  Workspace->show();
  Workspace->raise();
  Workspace->activateWindow();
  return Workspace;
}

// The input of one reading on the worker thread. With Catalog set, an array of that catalog is
// read again with View. Revision is the editor revision of the text, and Source is source_ when
// the job was made, which lets ApplyResult drop results of a source no longer shown.
struct TWorkspace::Job {
  std::shared_ptr<const ArrayCatalog> Catalog;  // null: read Text
  std::string Text;
  std::uint64_t Revision = 0;
  std::string WantedName;
  std::uint64_t Source = 0;
  ArrayView View;
  // True when View belongs to WantedName. Otherwise the row's found view is read instead.
  bool KeepView = false;
  bool Wanted = false;  // View is what ShowArray asked for WantedName
};

// What the worker thread builds and posts back to ApplyResult on the window's thread.
struct TWorkspace::Result {
  std::shared_ptr<const ArrayCatalog> Catalog;
  std::uint64_t Source = 0;
  // True when Catalog was just parsed from text, so the list and thumbnails must be rebuilt.
  bool NewCatalog = false;
  std::uint64_t Revision = 0;
  std::vector<QImage> Thumbnails;
  std::optional<std::size_t> Row;
  // True when the controls should be loaded with the row's found values.
  bool Refill = false;
  std::optional<ArrayView> WantedView;  // the controls show this view rather than the found one
  std::shared_ptr<const ArrayReading> Reading;
  // True when the picture's elements are in pixel order. CaretMoved then maps an element with
  // PixelOfOrderedElement instead of PixelOfElement.
  bool Ordered = false;
  // Non-empty when parsing or reading threw; holds the exception's text.
  std::string Error;
};

TWorkspace::TWorkspace(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Workspace"));
  // Closing hides the window instead of deleting it, so the global Workspace pointer stays valid.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAcceptDrops(true);
  resize(1180, 680);
  OpenDialog.Title = QStringLiteral("Open a C image or a picture");
  // Pairs of a description and its patterns, each separated by "|".
  OpenDialog.Filter = QStringLiteral(
      "C images "
      "(*.c;*.h;*.cpp;*.hpp;*.cc;*.cxx;*.hh;*.ino;*.xbm;*.xpm)|*.c;*.h;*.cpp;*.hpp;*.cc;*.cxx;*.hh;*.ino;*.xbm;*.xpm|"
      "C and C++ sources and headers "
      "(*.c;*.cpp;*.cc;*.cxx;*.h;*.hpp;*.hh;*.ino)|*.c;*.cpp;*.cc;*.cxx;*.h;*.hpp;*.hh;*.ino|"
      "XBM and XPM (*.xbm;*.xpm)|*.xbm;*.xpm|"
      "Pictures "
      "(*.png;*.bmp;*.gif;*.jpg;*.jpeg;*.pnm;*.pbm;*.pgm;*.ppm;*.tga)|*.png;*.bmp;*.gif;*.jpg;*.jpeg;*.pnm;*.pbm;*.pgm;"
      "*.ppm;*.tga|"
      "All files (*)|*");
  SaveDialog.Title = QStringLiteral("Save the source as");
  SaveDialog.Filter = QStringLiteral("C source (*.c)|*.c|C header (*.h)|*.h|All files (*)|*");
  PngDialog.Title = QStringLiteral("Export the picture as PNG");
  PngDialog.Filter = QStringLiteral("PNG picture (*.png)|*.png");
  PngDialog.DefaultExt = QStringLiteral("png");
  BmpDialog.Title = QStringLiteral("Export the picture as BMP");
  BmpDialog.Filter = QStringLiteral("Windows Bitmap (BMP)|*.bmp");
  BmpDialog.DefaultExt = QStringLiteral("bmp");

  // Panes come first because the menus, the colours and the settings all use the widgets they
  // create.
  BuildPanes();
  BuildMenus();
  ApplyColours();
  // Installed on the whole application so that eventFilter hears ApplicationPaletteChange.
  qApp->installEventFilter(this);
  RestoreSettings();

  // Takes copies of the editor text for the worker, in slices. It needs Editor, so it is created
  // after BuildPanes.
  snapshot_ = new TEditorSnapshot(Editor, this);
  readTimer_.setSingleShot(true);
  // The coalescing timer is single-shot: it fires once after the typing pauses and starts a
  // reading of the whole text.
  connect(&readTimer_, &QTimer::timeout, this, [this] { Application->Run([this] { StartReading(true); }); });
  UpdateTitle();
  // First reading. With no catalog yet, this parses the editor text, empty or not.
  StartReading(true);
}

TWorkspace::~TWorkspace() {
  // The reading in progress posts to this window: it must end first.
  if (worker_.joinable()) worker_.join();
}

void TWorkspace::BuildPanes() {
  Editor = new QsciScintilla;
  Editor->setObjectName(QStringLiteral("SourceEditor"));
  Editor->setAccessibleName(QStringLiteral("Source"));
  Editor->setUtf8(true);
  Editor->setMarginType(0, QsciScintilla::NumberMargin);
  // The margin width is measured from the sample text, giving room for seven digits.
  Editor->setMarginWidth(0, QStringLiteral("0000000"));
  Editor->setMarginLineNumbers(0, true);
  Editor->setCaretLineVisible(true);
  Editor->setWrapMode(QsciScintilla::WrapNone);
  Editor->setTabWidth(4);
  // The lexer is owned by the editor. ApplyColours sets its colours and fonts.
  lexer_ = new QsciLexerCPP(Editor);
  Editor->setLexer(lexer_);

  ArrayList = new QTreeWidget;
  ArrayList->setObjectName(QStringLiteral("ArrayList"));
  ArrayList->setAccessibleName(QStringLiteral("Arrays in the source"));
  ArrayList->setRootIsDecorated(false);
  ArrayList->setUniformRowHeights(true);
  ArrayList->setAllColumnsShowFocus(true);
  ArrayList->setIconSize(QSize(ThumbnailSide, ThumbnailSide));
  ArrayList->setColumnCount(ColumnCount);
  ArrayList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Line"), QStringLiteral("Format"),
                              QStringLiteral("Size"), QStringLiteral("Sure")});
  ArrayList->header()->setStretchLastSection(false);
  ArrayList->header()->setSectionResizeMode(ColName, QHeaderView::Stretch);
  // Every column from ColLine on fits its contents; only Name stretches.
  for (int c = ColLine; c < ColumnCount; ++c)
    ArrayList->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);

  PixelView = new TPixelView;
  PixelView->setObjectName(QStringLiteral("PixelView"));
  PixelView->setAccessibleName(QStringLiteral("Picture"));
  ScrollBox = new QScrollArea;
  ScrollBox->setObjectName(QStringLiteral("PictureArea"));
  ScrollBox->setAccessibleName(QStringLiteral("Picture area: arrows move the pixel cursor"));
  ScrollBox->setWidget(PixelView);
  // The view keeps the size its zoom gives it and the area scrolls it. When the view is smaller
  // than the area, it is centred.
  ScrollBox->setWidgetResizable(false);
  ScrollBox->setAlignment(Qt::AlignCenter);
  // StrongFocus lets the area take Tab and clicks, so the arrow keys reach eventFilter's key
  // handling.
  ScrollBox->setFocusPolicy(Qt::StrongFocus);
  ScrollBox->setFrameShape(QFrame::Box);
  ScrollBox->setFrameShadow(QFrame::Plain);
  // A 2-pixel plain frame. ShowPictureFocus colours its WindowText to show whether the area has
  // the focus.
  ScrollBox->setLineWidth(2);
  // The viewport's resizes set the area Fit zooms to. The area's own events carry its focus
  // changes and key presses.
  ScrollBox->viewport()->installEventFilter(this);
  ScrollBox->installEventFilter(this);
  PictureStatus = new QLabel;
  PictureStatus->setObjectName(QStringLiteral("PictureStatus"));
  PictureStatus->setAccessibleName(QStringLiteral("Reading"));
  PictureStatus->setWordWrap(true);
  PictureStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* picturePane = new QWidget;
  auto* pictureColumn = new QVBoxLayout(picturePane);
  pictureColumn->setContentsMargins(0, 0, 0, 0);
  pictureColumn->addWidget(ScrollBox, 1);
  pictureColumn->addWidget(PictureStatus);

  Controls = new TReadingControls;
  // Runs on the window's thread with the catalog shown now. It gives 0 when no array is chosen or
  // nothing has been read yet.
  Controls->HeightFor = [this](const ArrayView& view) {
    const auto row = ChosenRow();
    return row && catalog_ ? catalog_->FollowedHeight(*row, view) : 0;
  };
  Inspector = new TPixelInspector;

  SourceSplitter = new QSplitter(Qt::Vertical);
  SourceSplitter->setObjectName(QStringLiteral("SourceSplitter"));
  SourceSplitter->addWidget(ArrayList);
  SourceSplitter->addWidget(Editor);
  SourceSplitter->setSizes({170, 480});
  PictureSplitter = new QSplitter(Qt::Vertical);
  PictureSplitter->setObjectName(QStringLiteral("PictureSplitter"));
  PictureSplitter->addWidget(picturePane);
  PictureSplitter->addWidget(Controls);
  PictureSplitter->addWidget(Inspector);
  // Only the picture pane takes extra height; the controls and inspector keep their sizes.
  PictureSplitter->setStretchFactor(0, 1);
  PictureSplitter->setSizes({380, 150, 170});
  MainSplitter = new QSplitter(Qt::Horizontal);
  MainSplitter->setObjectName(QStringLiteral("MainSplitter"));
  MainSplitter->addWidget(SourceSplitter);
  MainSplitter->addWidget(PictureSplitter);
  MainSplitter->setSizes({620, 560});
  setCentralWidget(MainSplitter);

  // Find and Go to line: a bar, not a modal box, so that the editor stays in reach.
  auto* findBar = new QToolBar(QStringLiteral("Find"), this);
  findBar->setObjectName(QStringLiteral("FindBar"));
  findBar->addWidget(new QLabel(QStringLiteral(" Find : ")));
  FindEdit = new QLineEdit;
  FindEdit->setObjectName(QStringLiteral("FindEdit"));
  FindEdit->setAccessibleName(QStringLiteral("Find text"));
  FindEdit->setMaximumWidth(260);
  findBar->addWidget(FindEdit);
  findBar->addWidget(new QLabel(QStringLiteral("  Line : ")));
  LineSpin = new QSpinBox;
  LineSpin->setObjectName(QStringLiteral("LineSpin"));
  LineSpin->setAccessibleName(QStringLiteral("Go to line"));
  LineSpin->setRange(1, 1 << 30);
  // Keyboard tracking is off, so the line is taken when editing ends rather than at every digit.
  LineSpin->setKeyboardTracking(false);
  findBar->addWidget(LineSpin);
  addToolBar(Qt::TopToolBarArea, findBar);
  connect(FindEdit, &QLineEdit::returnPressed, this, [this] { FindNext(); });
  // editingFinished also fires when the focus leaves the box. The hasFocus check keeps the jump to
  // Enter, while the box still has the focus.
  connect(LineSpin, &QSpinBox::editingFinished, this, [this] {
    if (LineSpin->hasFocus()) GoToLine();
  });

  CaretLabel = new QLabel;
  CaretLabel->setObjectName(QStringLiteral("CaretLabel"));
  CaretLabel->setAccessibleName(QStringLiteral("Caret position"));
  statusBar()->addPermanentWidget(CaretLabel);

  // As the panes are laid out: the find bar on top, the source on the left (list over editor),
  // then the picture pane top to bottom.
  setTabOrder(FindEdit, LineSpin);
  setTabOrder(LineSpin, ArrayList);
  setTabOrder(ArrayList, Editor);
  setTabOrder(Editor, ScrollBox);
  setTabOrder(ScrollBox, Controls->FormatFilter);

  // Each change of the text goes through TextChanged, which counts a revision and restarts the
  // coalescing timer.
  connect(Editor, &QsciScintilla::textChanged, this, [this] { TextChanged(); });
  connect(Editor, &QsciScintilla::cursorPositionChanged, this, [this] { Application->Run([this] { CaretMoved(); }); });
  connect(Editor, &QsciScintilla::modificationChanged, this, [this](bool m) { setWindowModified(m); });
  // Choosing another array reads it with the catalog already held and fits its picture. filling_
  // mutes this while ApplyResult rebuilds the list or sets its current item.
  connect(ArrayList, &QTreeWidget::currentItemChanged, this, [this] {
    if (filling_) return;
    fitOnNext_ = true;
    Application->Run([this] { StartReading(false); });
  });
  connect(ArrayList, &QTreeWidget::itemActivated, this, [this] {
    // Enter or a double click: to the array's declaration in the source.
    const auto row = ChosenRow();
    if (!row || !catalog_) return;
    int line = 0, index = 0;
    // Begin is an offset into the source text; lineIndexFromPosition turns it into a line and an
    // index for the caret.
    Editor->lineIndexFromPosition(static_cast<int>(catalog_->Rows()[*row].Begin), &line, &index);
    Editor->setCursorPosition(line, index);
    Editor->setFocus();
  });
  connect(Controls, &TReadingControls::Changed, this, [this] { Application->Run([this] { StartReading(false); }); });
  // Hovering shows that pixel in the inspector. Leaving the picture returns the inspector to the
  // marked pixel, if there is one.
  connect(PixelView, &TPixelView::PixelHovered, this, [this](QPoint p) {
    PixelView->SetHoverPixel(p);
    Application->Run([&] { InspectPixel(p); });
  });
  connect(PixelView, &TPixelView::HoverLeft, this, [this] {
    PixelView->SetHoverPixel(std::nullopt);
    if (const auto marked = PixelView->MarkedPixel()) Application->Run([&] { InspectPixel(*marked); });
  });
  connect(PixelView, &TPixelView::PixelClicked, this, [this](QPoint p) { Application->Run([&] { ChoosePixel(p); }); });
  // One zoom step per wheel step, centred on the wheel position. Negative steps zoom out.
  connect(PixelView, &TPixelView::ZoomStepped, this, [this](int steps) {
    for (int i = 0; i < std::abs(steps); ++i) StepZoom(steps > 0, PixelView->WheelPosition());
  });
}

void TWorkspace::BuildMenus() {
  // Adds a menu action with an optional shortcut. Its slot is copied into the connection and
  // called through Application->Run when the action triggers.
  const auto action = [this](QMenu* menu, const QString& text, QKeySequence key, auto slot) {
    auto* a = menu->addAction(text);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, [this, slot] { Application->Run([&] { slot(); }); });
    return a;
  };
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  ActOpen = action(file, QStringLiteral("&Open..."), QKeySequence::Open, [this] {
    // A cancelled dialog opens nothing.
    if (!OpenDialog.Execute(this)) return;
    OpenFile(OpenDialog.FileName);
  });
  RecentMenu = file->addMenu(QStringLiteral("Open &Recent"));
  file->addSeparator();
  ActSave = action(file, QStringLiteral("&Save source"), QKeySequence::Save, [this] { Save(); });
  ActSaveAs = action(file, QStringLiteral("Save source &as..."), QKeySequence(QStringLiteral("Ctrl+Shift+S")),
                     [this] { SaveAs(); });
  file->addSeparator();
  ActExportPng = action(file, QStringLiteral("Export picture as &PNG..."), QKeySequence(QStringLiteral("Ctrl+E")),
                        [this] { ExportPicture(true); });
  ActExportBmp = action(file, QStringLiteral("Export picture as &BMP..."), {}, [this] { ExportPicture(false); });
  file->addSeparator();
  ActClose = action(file, QStringLiteral("&Close"), QKeySequence::Close, [this] { close(); });
  ActQuit = action(file, QStringLiteral("&Quit"), QKeySequence(QStringLiteral("Ctrl+Q")), [this] {
    // Closing this window first runs MayDropSource. All other windows are closed only if that
    // close was not cancelled.
    if (close()) QApplication::closeAllWindows();
  });

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  ActUndo = action(edit, QStringLiteral("&Undo"), QKeySequence::Undo, [this] { Editor->undo(); });
  ActRedo = action(edit, QStringLiteral("&Redo"), QKeySequence::Redo, [this] { Editor->redo(); });
  edit->addSeparator();
  ActCopy = action(edit, QStringLiteral("&Copy"), QKeySequence::Copy, [this] { Editor->copy(); });
  edit->addSeparator();
  ActFind = action(edit, QStringLiteral("&Find..."), QKeySequence::Find, [this] {
    FindEdit->setFocus();
    FindEdit->selectAll();
  });
  ActFindNext = action(edit, QStringLiteral("Find &next"), QKeySequence::FindNext, [this] { FindNext(); });
  ActGoToLine = action(edit, QStringLiteral("&Go to line..."), QKeySequence(QStringLiteral("Ctrl+G")), [this] {
    LineSpin->setFocus();
    LineSpin->selectAll();
  });

  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  ActZoomIn = action(view, QStringLiteral("Zoom &in"), QKeySequence::ZoomIn, [this] { StepZoom(true); });
  // Ctrl+= too: "+" is "=" with Shift on many keyboards.
  ActZoomIn->setShortcuts({QKeySequence(QKeySequence::ZoomIn), QKeySequence(QStringLiteral("Ctrl+="))});
  ActZoomOut = action(view, QStringLiteral("Zoom &out"), QKeySequence::ZoomOut, [this] { StepZoom(false); });
  ActFit = action(view, QStringLiteral("&Fit"), QKeySequence(QStringLiteral("Ctrl+0")),
                  [this] { PixelView->SetZoom(TPixelView::Fit); });
  ActZoom1 = action(view, QStringLiteral("&Actual pixels (1x)"), QKeySequence(QStringLiteral("Ctrl+1")),
                    [this] { PixelView->SetZoom(1); });
  view->addSeparator();
  // A checkable action has already flipped its state when triggered fires, so isChecked is the new
  // state. Both toggles start checked.
  ActGrid = action(view, QStringLiteral("Pixel &grid"), {}, [this] { PixelView->SetGridShown(ActGrid->isChecked()); });
  ActGrid->setCheckable(true);
  ActGrid->setChecked(true);
  ActChecker = action(view, QStringLiteral("&Checkerboard under transparency"), {},
                      [this] { PixelView->SetCheckerShown(ActChecker->isChecked()); });
  ActChecker->setCheckable(true);
  ActChecker->setChecked(true);
  view->addSeparator();
  ActNarrower = action(view, QStringLiteral("&Narrower (width - 1)"), QKeySequence(QStringLiteral("Alt+Left")),
                       [this] { Controls->StepWidth(-1); });
  ActWider = action(view, QStringLiteral("&Wider (width + 1)"), QKeySequence(QStringLiteral("Alt+Right")),
                    [this] { Controls->StepWidth(1); });

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  ActFormats = action(help, QStringLiteral("&Pixel formats"), QKeySequence::HelpContents, [this] { ShowFormats(); });
  ActAbout = action(help, QStringLiteral("&About Quorvel"), {}, [this] { ShowAbout(); });
  // Lists the recent files from the settings. It needs RecentMenu, which is created above.
  FillRecent();
}

void TWorkspace::ApplyColours() {
  // From the desktop's palette: the paper is its base, the text its text, and every syntax
  // colour is one that reads on that paper (the light set on a light one, the dark set on a
  // dark one, pushed further where the palette's base needs it). The panes' text (the list,
  // the inspector, the controls) is raised likewise where a theme makes it too faint.
  const bool wasApplying = std::exchange(applyingColours_, true);
  // applyingColours_ is held for the whole method so eventFilter does not start ApplyColours again
  // in the middle of it.
  QPalette pal = QApplication::palette(this);
  pal.setResolveMask(0);  // only the roles raised here are fixed: the rest follow the desktop
  // Only the Active and Inactive groups are raised; the Disabled colours are left as the desktop
  // gives them.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(group, QPalette::Text, Readable(pal.color(group, QPalette::Text), pal.color(group, QPalette::Base)));
    pal.setColor(group, QPalette::WindowText,
                 Readable(pal.color(group, QPalette::WindowText), pal.color(group, QPalette::Window)));
    pal.setColor(group, QPalette::ButtonText,
                 Readable(pal.color(group, QPalette::ButtonText), pal.color(group, QPalette::Button)));
    pal.setColor(group, QPalette::HighlightedText,
                 Readable(pal.color(group, QPalette::HighlightedText), pal.color(group, QPalette::Highlight)));
  }
  setPalette(pal);
  const QColor paper = pal.color(QPalette::Base);
  const QColor text = pal.color(QPalette::Text);
  // Paper with lightness below 128 out of 255 takes the dark set of syntax colours.
  const bool dark = paper.lightness() < 128;
  lexer_->setDefaultPaper(paper);
  lexer_->setDefaultColor(text);
  // Style -1 sets every style of the lexer. The named styles below are then recoloured one by one.
  lexer_->setPaper(paper, -1);
  lexer_->setColor(text, -1);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  lexer_->setFont(mono, -1);
  // Picks the colour meant for light or dark paper, then Readable pushes it until it reads at 4.5
  // : 1 on the paper.
  const auto colour = [&](int style, QColor onLight, QColor onDark) {
    lexer_->setColor(Readable(dark ? onDark : onLight, paper), style);
  };
  for (int comment :
       {QsciLexerCPP::Comment, QsciLexerCPP::CommentLine, QsciLexerCPP::CommentDoc, QsciLexerCPP::CommentLineDoc})
    colour(comment, QColor(0x3a, 0x6e, 0x3a), QColor(0x8f, 0xc8, 0x8f));
  colour(QsciLexerCPP::Number, QColor(0x8a, 0x3b, 0x00), QColor(0xf0, 0xc0, 0x80));
  colour(QsciLexerCPP::Keyword, QColor(0x1a, 0x3d, 0x9a), QColor(0x8c, 0xb4, 0xff));
  colour(QsciLexerCPP::KeywordSet2, QColor(0x1a, 0x3d, 0x9a), QColor(0x8c, 0xb4, 0xff));
  colour(QsciLexerCPP::DoubleQuotedString, QColor(0x9a, 0x1a, 0x4d), QColor(0xf0, 0x9a, 0xc0));
  colour(QsciLexerCPP::SingleQuotedString, QColor(0x9a, 0x1a, 0x4d), QColor(0xf0, 0x9a, 0xc0));
  colour(QsciLexerCPP::PreProcessor, QColor(0x6a, 0x2a, 0x8a), QColor(0xd0, 0xa0, 0xf0));
  // Operators and identifiers take the text colour, which Readable leaves unchanged where it
  // already reads.
  colour(QsciLexerCPP::Operator, text, text);
  colour(QsciLexerCPP::Identifier, text, text);
  Editor->setMarginsBackgroundColor(pal.color(QPalette::AlternateBase));
  Editor->setMarginsForegroundColor(Readable(pal.color(QPalette::PlaceholderText), pal.color(QPalette::AlternateBase)));
  Editor->setCaretForegroundColor(text);
  // The caret line is a shade off the paper: lighter on dark paper, darker on light paper.
  Editor->setCaretLineBackgroundColor(dark ? paper.lighter(130) : paper.darker(106));
  Editor->setSelectionBackgroundColor(pal.color(QPalette::Highlight));
  Editor->setSelectionForegroundColor(pal.color(QPalette::HighlightedText));
  Editor->setMarginsFont(mono);
  // The picture pane's focus frame is recoloured from the new palette as well.
  ShowPictureFocus(ScrollBox->hasFocus());
  applyingColours_ = wasApplying;
}

void TWorkspace::ShowPictureFocus(bool focused) {
  // The picture pane takes the arrow keys: its frame says when it has them.
  QPalette pal = ScrollBox->palette();
  // Highlight when focused, Mid otherwise, both taken from this window's palette.
  pal.setColor(QPalette::WindowText, focused ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid));
  ScrollBox->setPalette(pal);
}

void TWorkspace::RestoreSettings() {
  QSettings settings;
  // A key missing from the settings gives an empty byte array. The restore calls reject it and the
  // layout stays as built.
  restoreGeometry(settings.value(QStringLiteral("workspace/geometry")).toByteArray());
  restoreState(settings.value(QStringLiteral("workspace/state")).toByteArray());
  MainSplitter->restoreState(settings.value(QStringLiteral("workspace/mainSplitter")).toByteArray());
  SourceSplitter->restoreState(settings.value(QStringLiteral("workspace/sourceSplitter")).toByteArray());
  PictureSplitter->restoreState(settings.value(QStringLiteral("workspace/pictureSplitter")).toByteArray());
}

void TWorkspace::UpdateTitle() {
  const QString name = fileName_.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(fileName_).fileName();
  // "[*]" is Qt's placeholder that shows the modified mark while windowModified is set.
  setWindowTitle(name + QStringLiteral("[*] — Quorvel"));
  setWindowModified(Editor->isModified());
}

// Stores the absolute path at the front and removes any earlier copy of it. The list is then cut
// to MaxRecent entries, so reopening an older file moves it to the top.
void TWorkspace::AddRecent(const QString& fileName) {
  QSettings settings;
  QStringList recent = settings.value(QStringLiteral("workspace/recent")).toStringList();
  const QString path = QFileInfo(fileName).absoluteFilePath();
  recent.removeAll(path);
  recent.prepend(path);
  while (recent.size() > MaxRecent) recent.removeLast();
  settings.setValue(QStringLiteral("workspace/recent"), recent);
  FillRecent();
}

void TWorkspace::FillRecent() {
  RecentMenu->clear();
  const QStringList recent = QSettings().value(QStringLiteral("workspace/recent")).toStringList();
  for (const QString& path : recent) {
    QAction* a = RecentMenu->addAction(path);
    // Each action holds its own copy of path.
    connect(a, &QAction::triggered, this, [this, path] { Application->Run([&] { OpenFile(path); }); });
  }
  RecentMenu->setEnabled(!recent.isEmpty());
}

// Returns true when there are no unsaved changes or the user discards them. It returns false on
// Cancel, on a save that is cancelled or fails, or when the save throws; the exception is reported
// through ShowException and the source is kept.
bool TWorkspace::MayDropSource() {
  if (!Editor->isModified()) return true;
  const QString name = fileName_.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(fileName_).fileName();
  DropAnswer answer = DropAnswer::Cancel;
  if (AskDrop) {
    answer = AskDrop(name);
  } else {
    const auto button = QMessageBox::question(
        this, QStringLiteral("Quorvel"), QStringLiteral("%1 has changes that are not saved. Save them?").arg(name),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    answer = button == QMessageBox::Save      ? DropAnswer::Save
             : button == QMessageBox::Discard ? DropAnswer::Discard
                                              : DropAnswer::Cancel;
  }
  if (answer == DropAnswer::Discard) return true;
  if (answer == DropAnswer::Cancel) return false;
  try {
    return Save();
  } catch (const std::bad_alloc&) {
    Application->ShowException("Out of memory");
  } catch (const std::exception& e) {
    Application->ShowException(e.what());
  }
  return false;
}

// Checks the file exists and lets the user keep unsaved changes, then sniffs the head of the file.
// A picture that decodes becomes C source through PictureDialog, shown untitled and modified, with
// a .c name next to it offered for saving. Anything else is loaded as UTF-8 text and becomes the
// titled, unmodified source.
bool TWorkspace::OpenFile(const QString& fileName) {
  const std::string name = FileSystemName(fileName);
  if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) {
    statusBar()->showMessage(QStringLiteral("%1: no such file").arg(fileName));
    return false;
  }
  if (!MayDropSource()) return false;
  // At most PictureSniffBytes are read. A shorter file shrinks head to what was read, and gcount
  // is clamped at 0.
  std::vector<std::uint8_t> head(csource::PictureSniffBytes);
  {
    std::ifstream file(name, std::ios::binary);
    file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
  }
  const std::string_view kind = csource::SniffPictureFile(head, name);
  if (!kind.empty()) {
    // A picture: written as source as the user chooses, and shown as a new source.
    std::ifstream file(name, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // "TGA" is decoded with its container kind named. Every other kind is left to DecodeContainer
    // to recognise.
    const pixels::DecodeResult decoded =
        kind == "TGA" ? pixels::DecodeContainer(bytes, pixels::ContainerKind::Tga) : pixels::DecodeContainer(bytes);
    if (decoded.Picture) {
      const pixels::PixelImage& picture = decoded.Picture->Image;
      PictureDialog.PictureName = QFileInfo(fileName).fileName();
      PictureDialog.PictureWidth = picture.Width;
      PictureDialog.PictureHeight = picture.Height;
      // Points into decoded, which lives until this function returns. The dialog runs within that
      // time.
      PictureDialog.Picture = &picture;
      if (!PictureDialog.Execute(this)) return false;
      csource::PictureSourceRequest request;
      request.FormatName = PictureDialog.Choice.formatName.toStdString();
      // An unknown layout name falls back to the Plain layout.
      request.Layout = csource::FindSourceLayout(PictureDialog.Choice.layoutName.toStdString())
                           .value_or(csource::SourceLayout::Plain);
      request.Style.Name = csource::IdentifierFromFileName(name);
      const csource::PictureSource source = csource::WritePictureSource(picture, request);
      if (!source.Error.empty())
        throw Exception("Cannot write " + QFileInfo(fileName).fileName().toStdString() + " as source: " + source.Error);
      const QFileInfo info(fileName);
      const QString suggested = info.dir().filePath(info.completeBaseName() + QStringLiteral(".c"));
      // No file name and modified true: the window is Untitled, and closing it asks to save. The
      // suggested .c name is set after SetSource.
      SetSource(QByteArray(source.Text.data(), static_cast<qsizetype>(source.Text.size())), QString(), true);
      SaveDialog.FileName = suggested;
      return true;
    }
    // A sniffed picture that cannot be decoded is an error only if it holds a zero byte. Without
    // one it falls through and is loaded as text.
    if (std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) != bytes.end())
      throw Exception("Cannot read picture " + name + ": " + decoded.Error);
  }
  // On any failure the editor is left empty, unmodified and untitled before the exception goes on
  // to the caller.
  try {
    EditorTextSink sink(Editor);
    LoadSourceFileUtf8(name, sink);
  } catch (...) {
    Editor->clear();
    Editor->setModified(false);
    fileName_.clear();
    UpdateTitle();
    throw;
  }
  fileName_ = QFileInfo(fileName).absoluteFilePath();
  SaveDialog.FileName = fileName_;
  Editor->setModified(false);
  // Loading cannot be undone: the undo history is emptied and the horizontal scroll reset to the
  // left edge.
  Editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
  Editor->SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, 0L);
  AddRecent(fileName_);
  UpdateTitle();
  // Starts reading the new text, after the title and recent list are up to date.
  BeginNewSource();
  return true;
}

// Replaces the whole text with an empty undo history. An empty fileName leaves the window
// untitled.
void TWorkspace::SetSource(const QByteArray& utf8, const QString& fileName, bool modified) {
  Editor->setText(QString::fromUtf8(utf8));
  Editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
  Editor->SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, 0L);
  fileName_ = fileName.isEmpty() ? QString() : QFileInfo(fileName).absoluteFilePath();
  Editor->setModified(modified);
  UpdateTitle();
  BeginNewSource();
}

void TWorkspace::ShowArray(const QByteArray& utf8, const std::string& arrayName, const ArrayView& view) {
  // Tagged with the source_ number that the SetSource below creates through BeginNewSource, so
  // only readings of this new text take the wanted array and view.
  wanted_ = Wanted{arrayName, view, source_ + 1};
  SetSource(utf8, QString());
}

void TWorkspace::BeginNewSource() {
  // Another source: its arrays are read as found, not as the last one's were.
  ++source_;
  // The previous array's row is forgotten, so the first reading uses found views. The new picture
  // will be fitted, and a pending coalesced reading is dropped because the text is read now.
  readingRow_.reset();
  fitOnNext_ = true;
  readTimer_.stop();
  StartReading(true);
}

// Writes the editor's bytes through a sink that keeps the old file when writing fails. A failure
// at creation throws CannotCreateFile, and a later failure throws StreamWriteError. The method
// only returns true; every failure is a throw.
bool TWorkspace::SaveSourceTo(const QString& fileName) {
  const std::string name = FileSystemName(fileName);
  const std::string_view bytes = EditorBytes(Editor);
  ReplacingFileSink sink(name, ReplacingFileSink::OnFailure::KeepOldFile);
  if (!sink.Create()) throw CannotCreateFile(name);
  if (!sink.Write(bytes.data(), bytes.size()) || !sink.Finish()) {
    if (sink.FailedStep() == ReplacingFileSink::Step::Create) throw CannotCreateFile(name);
    throw StreamWriteError();
  }
  fileName_ = QFileInfo(fileName).absoluteFilePath();
  Editor->setModified(false);
  AddRecent(fileName_);
  UpdateTitle();
  statusBar()->showMessage(QStringLiteral("Saved %1").arg(fileName_), 5000);
  return true;
}

// An untitled source goes through Save As.
bool TWorkspace::Save() { return fileName_.isEmpty() ? SaveAs() : SaveSourceTo(fileName_); }

bool TWorkspace::SaveAs() {
  // With a file name, the dialog starts there. Otherwise it keeps the name OpenFile suggested for
  // a converted picture.
  if (!fileName_.isEmpty()) SaveDialog.FileName = fileName_;
  if (!SaveDialog.Execute(this) || SaveDialog.FileName.isEmpty()) return false;
  return SaveSourceTo(SaveDialog.FileName);
}

void TWorkspace::ExportPicture(bool png) {
  // Exports the picture of the reading shown now. ShowReading disables both export actions when
  // there is none.
  if (!reading_ || !reading_->Result.Picture) {
    statusBar()->showMessage(QStringLiteral("No picture to export."), 5000);
    return;
  }
  TFileDialog& dialog = png ? PngDialog : BmpDialog;
  if (!dialog.Execute(this) || dialog.FileName.isEmpty()) return;
  const std::string name = FileSystemName(dialog.FileName);
  if (png)
    SavePicturePngFile(name, reading_->Result.Picture->Image);
  else
    SavePictureBitmapFile(name, reading_->Result.Picture->Image);
  statusBar()->showMessage(QStringLiteral("Exported %1").arg(dialog.FileName), 5000);
}

void TWorkspace::closeEvent(QCloseEvent* event) {
  // A cancelled close keeps the window open and saves no settings.
  if (!MayDropSource()) {
    event->ignore();
    return;
  }
  QSettings settings;
  settings.setValue(QStringLiteral("workspace/geometry"), saveGeometry());
  settings.setValue(QStringLiteral("workspace/state"), saveState());
  settings.setValue(QStringLiteral("workspace/mainSplitter"), MainSplitter->saveState());
  settings.setValue(QStringLiteral("workspace/sourceSplitter"), SourceSplitter->saveState());
  settings.setValue(QStringLiteral("workspace/pictureSplitter"), PictureSplitter->saveState());
  event->accept();
}

void TWorkspace::dragEnterEvent(QDragEnterEvent* event) {
  // Only a drag whose first URL is a local file is accepted; dropEvent opens only that first file.
  if (event->mimeData()->hasUrls() && !event->mimeData()->urls().isEmpty() &&
      event->mimeData()->urls().first().isLocalFile())
    event->acceptProposedAction();
}

void TWorkspace::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  const QString file = urls.first().toLocalFile();
  Application->Run([&] { OpenFile(file); });
}

// True when the catalog describes the editor text as it is now: it was parsed from the current
// revision, no reading is running and no snapshot is being taken. Picking pixels and following the
// caret need it, because element offsets point into the catalog's text.
bool TWorkspace::IsCurrent() const { return catalog_ && catalogRevision_ == revision_ && !working_ && !taking_; }

// A list item's index is its catalog row, since ApplyResult adds one item per row in order. An
// index outside the catalog gives nullopt.
std::optional<std::size_t> TWorkspace::ChosenRow() const {
  const QTreeWidgetItem* item = ArrayList->currentItem();
  if (!item || !catalog_) return std::nullopt;
  const int row = ArrayList->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
  if (row < 0 || static_cast<std::size_t>(row) >= catalog_->Rows().size()) return std::nullopt;
  return static_cast<std::size_t>(row);
}

void TWorkspace::TextChanged() {
  // The new revision keeps IsCurrent false until a reading of this text comes back.
  ++revision_;
  KeepTypingRoom(Editor, typingRoom_);
  if (taking_) {
    // A snapshot being taken holds the old text, so it is abandoned. A new one starts when the
    // timer fires.
    snapshot_->Abandon();
    taking_ = false;
  }
  // Coalesced: each key pushes the reading back, so a burst of typing costs one reading.
  readTimer_.start(Editor->length() > LargeSource ? LargeCoalesceMs : CoalesceMs);
}

// newText parses the editor text again, while false reads the chosen array again with the catalog
// held and the controls' view. Only one job runs at a time. A request made meanwhile is remembered
// in pendingText_ or pendingView_, and ApplyResult starts it. Without a catalog, a full reading is
// forced.
void TWorkspace::StartReading(bool newText) {
  if (!catalog_) newText = true;
  if (working_ || taking_) {
    (newText ? pendingText_ : pendingView_) = true;
    return;
  }
  auto job = std::make_shared<Job>();
  const auto chosen = ChosenRow();
  if (chosen) job->WantedName = catalog_->Rows()[*chosen].Name;
  job->View = Controls->View();
  job->Source = source_;
  // The controls' view applies only to the row that was read last. A newly chosen row is read with
  // its found view.
  job->KeepView = chosen && readingRow_ == chosen;
  // The array and view asked for by ShowArray replace the chosen row and the controls, but only
  // for text readings of that source. ApplyResult clears wanted_ once a new catalog of it arrives.
  if (newText && wanted_ && wanted_->Source == source_) {
    job->WantedName = wanted_->Name;
    job->View = wanted_->View;
    job->KeepView = job->Wanted = true;
  }
  if (!newText) {
    job->Catalog = catalog_;
    job->Revision = catalogRevision_;
    Launch(std::move(job));
    return;
  }
  // The revision when the snapshot starts. Any edit during the take abandons it through
  // TextChanged.
  job->Revision = revision_;
  // A large text is taken in slices between the keys; typing meanwhile abandons it.
  taking_ = true;
  // The callback owns a copy of the job pointer. It clears taking_ and hands the job and the text
  // to Launch.
  snapshot_->Take([this, job](std::string text) {
    taking_ = false;
    job->Text = std::move(text);
    Launch(job);
  });
}

void TWorkspace::Launch(std::shared_ptr<Job> job) {
  if (worker_.joinable()) worker_.join();  // ended: none starts while one works
  working_ = true;
  // retired_ moves into the thread and is cleared there. The catalogs and readings it holds are
  // released on the worker thread instead of the window's.
  worker_ = std::thread([this, job = std::move(job), retired = std::move(retired_)]() mutable {
    retired.clear();
    auto result = std::make_unique<Result>();
    result->Revision = job->Revision;
    result->Source = job->Source;
    try {
      if (job->Catalog) {
        result->Catalog = job->Catalog;
      } else {
        result->Catalog = std::make_shared<const ArrayCatalog>(std::move(job->Text));
        result->NewCatalog = true;
        const auto& rows = result->Catalog->Rows();
        result->Thumbnails.resize(rows.size());
        // Thumbnails are drawn only for rows with no problem and a found format, decoded as auto,
        // among the first MaxThumbnails rows. A row whose decoding gives no picture keeps a null
        // image.
        for (std::size_t i = 0; i < rows.size() && i < MaxThumbnails; ++i) {
          if (!rows[i].Problem.empty() || rows[i].Found.Format.empty()) continue;
          const pixels::DecodeResult drawn = result->Catalog->Decode(i, ArrayView{std::string(AutoFormat)});
          if (!drawn.Picture) continue;
          result->Thumbnails[i] =
              ImageOf(drawn.Picture->Image)
                  .scaled(ThumbnailSide, ThumbnailSide, Qt::KeepAspectRatio, Qt::FastTransformation);
        }
      }
      const ArrayCatalog& catalog = *result->Catalog;
      const auto& rows = catalog.Rows();
      // Matched by name, so the same array is kept after a re-parse. Of equal names, the first
      // wins.
      for (std::size_t i = 0; i < rows.size() && !job->WantedName.empty(); ++i)
        if (rows[i].Name == job->WantedName) {
          result->Row = i;
          break;
        }
      if (!result->Row && !rows.empty()) {
        // What the source states first, else the first that has a size, else the first.
        std::optional<std::size_t> stated, sized;
        for (std::size_t i = 0; i < rows.size(); ++i) {
          // Rows with a problem or without a positive width are passed over. A stated row needs
          // both its format and its size stated. When no row qualifies, row 0 is taken.
          if (!rows[i].Problem.empty() || rows[i].Found.Width <= 0) continue;
          if (!sized) sized = i;
          if (!stated && rows[i].FormatStated && rows[i].SizeStated) stated = i;
        }
        result->Row = stated ? stated : sized ? sized : std::optional<std::size_t>(0);
      }
      if (result->Row) {
        ArrayView view = job->View;
        // The found view is read when the job's view does not belong to this row, and Refill tells
        // ApplyResult to load it into the controls. A wanted view is reported back so the controls
        // show it.
        if (!job->KeepView || rows[*result->Row].Name != job->WantedName) {
          const ArrayRow& row = rows[*result->Row];
          view = ArrayView{std::string(AutoFormat), row.Found.Width, row.Found.Height, row.Found.StrideBytes};
          result->Refill = true;
        } else if (job->Wanted) {
          result->WantedView = view;
        }
        result->Reading = std::make_shared<const ArrayReading>(catalog.Read(*result->Row, view));
        // Checked only when a picture was decoded; otherwise Ordered stays false.
        result->Ordered = result->Reading->Result.Picture && ElementsInPixelOrder(*result->Reading->Result.Picture);
      }
    } catch (const std::bad_alloc&) {
      // Every exception thrown on the thread ends here as Error text. The result is still posted,
      // so working_ is cleared again.
      result->Error = "Out of memory";
    } catch (const std::exception& e) {
      result->Error = e.what();
    }
    // Held by the call itself: a call dropped with the window (closed before the result came)
    // frees it too.
    QMetaObject::invokeMethod(
        this, [this, r = std::shared_ptr<Result>(std::move(result))]() mutable { ApplyResult(std::move(r)); },
        Qt::QueuedConnection);
  });
}

void TWorkspace::ApplyResult(std::shared_ptr<Result> result) {
  // Cleared first, so that StartReading called below can launch again.
  working_ = false;
  // Results of an older source are thrown away along with their pending requests, and the source
  // shown now is read from scratch.
  if (result->Source != source_) {
    // Of a source no longer shown: read the one that is.
    pendingText_ = pendingView_ = false;
    StartReading(true);
    return;
  }
  // The wanted view is used once: by the first new catalog of its source.
  if (wanted_ && wanted_->Source == result->Source && result->NewCatalog) wanted_.reset();
  if (!result->Error.empty()) {
    PictureStatus->setText(QStringLiteral("The source could not be read: ") + Text(result->Error));
  } else {
    if (result->NewCatalog) {
      // The replaced catalog waits in retired_ until the next Launch, where the worker releases
      // it.
      if (catalog_) retired_.push_back(std::move(catalog_));
      catalog_ = result->Catalog;
      catalogRevision_ = result->Revision;
      thumbnails_ = std::move(result->Thumbnails);
      // Keeps currentItemChanged from starting readings while the list is rebuilt.
      filling_ = true;
      ArrayList->clear();
      for (std::size_t i = 0; i < catalog_->Rows().size(); ++i) {
        const ArrayRow& row = catalog_->Rows()[i];
        auto* item = new QTreeWidgetItem;
        item->setText(ColName, Text(row.Name));
        item->setText(ColLine, QString::number(row.Line));
        item->setText(ColFormat, row.Found.Format.empty() ? QStringLiteral("?") : Text(row.Found.Format));
        // "W x H" only when both sides are positive, otherwise "?". A positive stride is appended
        // after it.
        QString size = row.Found.Width > 0 && row.Found.Height > 0
                           ? QStringLiteral("%1 x %2").arg(row.Found.Width).arg(row.Found.Height)
                           : QStringLiteral("?");
        if (row.Found.StrideBytes > 0) size += QStringLiteral(", stride %1").arg(row.Found.StrideBytes);
        item->setText(ColSize, size);
        // Confidence from 0 to 1 is shown as a whole percentage, for example 0.874 as "87 %". The
        // cell is empty when no format was found.
        item->setText(ColConfidence,
                      row.Found.Format.empty() ? QString() : QStringLiteral("%1 %").arg(qRound(row.Confidence * 100)));
        // Stated facts upright, guessed ones in italics, and the tooltip says which and why.
        const auto fact = [&](int column, bool stated, const std::string& from) {
          QFont font = item->font(column);
          font.setItalic(!stated);
          item->setFont(column, font);
          item->setToolTip(column, (stated ? QStringLiteral("Stated by the source: ") : QStringLiteral("Guessed: ")) +
                                       (from.empty() ? QStringLiteral("nothing found") : Text(from)));
        };
        fact(ColFormat, row.FormatStated, row.FormatFrom);
        fact(ColSize, row.SizeStated, row.SizeFrom);
        item->setToolTip(ColName, QStringLiteral("%1 %2, %3 elements%4")
                                      .arg(Text(row.TypeText), Text(row.Name))
                                      .arg(row.Count)
                                      .arg(row.Problem.empty() ? QString() : QStringLiteral("\n") + Text(row.Problem)));
        if (i < thumbnails_.size() && !thumbnails_[i].isNull())
          item->setIcon(ColName, QIcon(QPixmap::fromImage(thumbnails_[i])));
        item->setTextAlignment(ColLine, Qt::AlignRight | Qt::AlignVCenter);
        ArrayList->addTopLevelItem(item);
      }
      filling_ = false;
    }
    // Only a result made for the catalog held now changes the chosen row and the reading. The
    // current item is set with filling_ raised, so it starts no new reading.
    if (result->Catalog == catalog_ && result->Row) {
      filling_ = true;
      ArrayList->setCurrentItem(ArrayList->topLevelItem(static_cast<int>(*result->Row)));
      filling_ = false;
      // Refill loads the row's found values, and the height follows the width again. WantedView
      // loads the view ShowArray asked for. Otherwise the controls already show the view that was
      // read.
      if (result->Refill)
        Controls->Fill(catalog_->Rows()[*result->Row]);
      else if (result->WantedView)
        Controls->Fill(catalog_->Rows()[*result->Row], *result->WantedView);
      if (reading_) retired_.push_back(std::move(reading_));
      reading_ = result->Reading;
      ordered_ = result->Ordered;
      readingRow_ = result->Row;
    } else if (result->Catalog == catalog_) {
      if (reading_) retired_.push_back(std::move(reading_));
      reading_.reset();
      readingRow_.reset();
    }
    ShowReading();
  }
  // If the text changed since the catalog was parsed, or a text reading was asked for, the text is
  // read again unless the timer will do it. Otherwise a queued view change runs now.
  if (pendingText_ || revision_ != catalogRevision_) {
    pendingText_ = pendingView_ = false;
    if (!readTimer_.isActive()) StartReading(true);
  } else if (pendingView_) {
    pendingView_ = false;
    StartReading(false);
  }
  // Emitted after every result of the source shown, errors included.
  emit Refreshed();
}

void TWorkspace::ShowReading() {
  const pixels::DecodedPicture* picture = reading_ && reading_->Result.Picture ? &*reading_->Result.Picture : nullptr;
  const QSize before = PixelView->PictureSize();
  const std::optional<QPoint> marked = PixelView->MarkedPixel();
  PixelView->SetPicture(picture ? &picture->Image : nullptr);
  // Fits only the first picture after a new source or a newly chosen array; later readings keep
  // the zoom.
  if (fitOnNext_ && picture) {
    PixelView->SetZoom(TPixelView::Fit);
    fitOnNext_ = false;
  }
  // The marked pixel taken before SetPicture is put back only when the picture keeps its size.
  if (picture && before == PixelView->PictureSize() && marked) PixelView->SetMarkedPixel(marked);
  ActExportPng->setEnabled(picture != nullptr);
  ActExportBmp->setEnabled(picture != nullptr);
  if (!catalog_ || catalog_->Rows().empty()) {
    PictureStatus->setText(catalog_ ? QStringLiteral("No array in the source. Open a C image (Ctrl+O) or paste one.")
                                    : QStringLiteral("Reading the source ..."));
    Inspector->Clear();
    return;
  }
  if (!picture) {
    PictureStatus->setText(reading_ ? Text(reading_->Result.Error) : QStringLiteral("No array chosen."));
    Inspector->Clear();
    return;
  }
  const int w = picture->Image.Width, h = picture->Image.Height;
  QString words = QStringLiteral("%1 x %2 pixels").arg(w).arg(h);
  if (reading_->Layout) {
    // For example, needed 100 and have 128 gives "100 of the 128 bytes are read; the last 28 are
    // unused".
    const std::size_t have = reading_->HaveBytes, needed = reading_->NeededBytes;
    words += QStringLiteral(", %1").arg(Text(reading_->Layout->Format->Name));
    if (reading_->MissingPixels > 0)
      words += QStringLiteral(". The last row is partial: %1 of its %2 pixels have no bytes (%3 bytes missing).")
                   .arg(reading_->MissingPixels)
                   .arg(w)
                   .arg(needed - have);
    else if (needed < have)
      words += QStringLiteral(". %1 of the %2 bytes are read; the last %3 are unused.")
                   .arg(needed)
                   .arg(have)
                   .arg(have - needed);
    else
      words += QStringLiteral(". Every one of the %1 bytes is read.").arg(have);
  }
  PictureStatus->setText(words);
  if (const auto m = PixelView->MarkedPixel())
    InspectPixel(*m);
  else
    Inspector->Clear();
  // Marks the pixel that belongs to the caret in the new picture.
  CaretMoved();
}

void TWorkspace::InspectPixel(const QPoint& pixel) {
  // Without a picture, a chosen row or a catalog, the inspector is cleared. A pixel outside the
  // picture, checked next, leaves it as it was.
  if (!reading_ || !reading_->Result.Picture || !readingRow_ || !catalog_) return Inspector->Clear();
  const pixels::DecodedPicture& picture = *reading_->Result.Picture;
  const int w = picture.Image.Width;
  if (pixel.x() < 0 || pixel.y() < 0 || pixel.x() >= w || pixel.y() >= picture.Image.Height) return;
  // Pixels are stored row after row, so (x, y) is at y * width + x.
  const std::size_t index = static_cast<std::size_t>(pixel.y()) * w + pixel.x();
  TPixelInspector::Facts facts;
  facts.Position = QStringLiteral("x %1, y %2").arg(pixel.x()).arg(pixel.y());
  const pixels::Rgba c = picture.Image.Pixels[index];
  const QString colour = ColourText(c);
  facts.Colour = colour;
  std::optional<std::uint32_t> element;
  if (picture.SourceElement[index] != pixels::NoSourceElement) element = picture.SourceElement[index];
  if (reading_->Layout && element) {
    if (const auto probe = catalog_->Probe(*readingRow_, *reading_->Layout, pixel.x(), pixel.y())) {
      const pixels::PixelFormat& format = *reading_->Layout->Format;
      const int elementBits = catalog_->Rows()[*readingRow_].ElementBits;
      // The element is shown with elementBits / 4 hex digits, so a 16-bit element has four. A
      // pixel spread over several elements adds "…" and its own value, as does a pixel whose size
      // differs from the element's.
      facts.Value = Hex(probe->ElementValue, elementBits / 4);
      if (format.BitsPerPixel >= 8 && probe->LastElement != probe->FirstElement)
        facts.Value += QStringLiteral(" … (pixel %1)").arg(Hex(probe->Value, format.BitsPerPixel / 4));
      else if (format.BitsPerPixel >= 8 && format.BitsPerPixel != elementBits)
        facts.Value += QStringLiteral(" (pixel %1)").arg(Hex(probe->Value, format.BitsPerPixel / 4));
      facts.Fields = Text(probe->Fields);
      if (format.BitsPerPixel < 8) {
        // Counted from the element's lowest byte. For example, a 2-bit pixel at Bit 4 of byte 1
        // gives "bits 12–13".
        const int bit = probe->Bit + 8 * probe->ByteInElement;
        facts.Bit = format.BitsPerPixel == 1 ? QStringLiteral("bit %1 of the element: %2").arg(bit).arg(probe->Value)
                                             : QStringLiteral("bits %1–%2 of the element: %3")
                                                   .arg(bit)
                                                   .arg(bit + format.BitsPerPixel - 1)
                                                   .arg(probe->Value);
      }
      if (format.Indexed) facts.Palette = QStringLiteral("entry %1 = %2").arg(probe->Value).arg(colour);
    }
  }
  if (element) {
    // literal is a begin and end offset into the catalog's text. When no probe gave a value, the
    // literal's own text is shown instead.
    if (const auto literal = catalog_->LiteralOf(*readingRow_, *element)) {
      int line = 0, index2 = 0;
      Editor->lineIndexFromPosition(static_cast<int>(literal->first), &line, &index2);
      facts.Literal = QStringLiteral("element %1, line %2, column %3").arg(*element).arg(line + 1).arg(index2 + 1);
      if (facts.Value.isEmpty())
        facts.Value = Text(catalog_->Text().substr(literal->first, literal->second - literal->first));
    }
  } else {
    // Pixels marked NoSourceElement come from no single element.
    facts.Literal = QStringLiteral("no single literal");
  }
  Inspector->Show(facts);
}

// Callers make sure catalog_ and readingRow_ are set. selecting_ mutes CaretMoved while the
// selection changes. The one call at the end then maps the selection's start back to the marked
// pixel.
void TWorkspace::SelectElements(std::uint32_t first, std::uint32_t last) {
  const auto a = catalog_->LiteralOf(*readingRow_, first);
  const auto b = catalog_->LiteralOf(*readingRow_, last);
  if (!a || !b) return;
  selecting_ = true;
  // The caret at the end, the anchor at the start: typing replaces the whole value.
  Editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, a->first, b->second);
  // In Scintilla's range scroll the second position comes first: the start of the value is brought
  // into view, and the end too if it fits.
  Editor->SendScintilla(QsciScintillaBase::SCI_SCROLLRANGE, b->second, a->first);
  selecting_ = false;
  CaretMoved();
}

void TWorkspace::ChoosePixel(const QPoint& pixel) {
  // Only when IsCurrent, since element offsets must match the text in the editor. Pixels without a
  // source element are ignored.
  if (!IsCurrent() || !reading_ || !reading_->Result.Picture || !readingRow_) return;
  const pixels::DecodedPicture& picture = *reading_->Result.Picture;
  const std::size_t index = static_cast<std::size_t>(pixel.y()) * picture.Image.Width + pixel.x();
  if (index >= picture.SourceElement.size() || picture.SourceElement[index] == pixels::NoSourceElement) return;
  PixelView->SetMarkedPixel(pixel);
  std::uint32_t first = picture.SourceElement[index], last = first;
  if (reading_->Layout)
    if (const auto probe = catalog_->Probe(*readingRow_, *reading_->Layout, pixel.x(), pixel.y()))
      first = probe->FirstElement, last = probe->LastElement;
  SelectElements(first, last);
  InspectPixel(pixel);
  Editor->setFocus(Qt::MouseFocusReason);
}

void TWorkspace::MoveCursor(int dx, int dy) {
  if (!reading_ || !reading_->Result.Picture) return;
  const pixels::PixelImage& image = reading_->Result.Picture->Image;
  // With no marked pixel, the first arrow key marks (0, 0) without moving. After that, each key
  // moves one pixel, clamped to the picture.
  QPoint p = PixelView->MarkedPixel().value_or(QPoint(0, 0));
  if (PixelView->MarkedPixel()) p += QPoint(dx, dy);
  p.setX(std::clamp(p.x(), 0, image.Width - 1));
  p.setY(std::clamp(p.y(), 0, image.Height - 1));
  PixelView->SetMarkedPixel(p);
  const QRect r = PixelView->PixelRect(p);
  // The margins are half the pixel's cell plus 8, so the whole cell shows with some room around
  // it.
  ScrollBox->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 8, r.height() / 2 + 8);
  const std::size_t index = static_cast<std::size_t>(p.y()) * image.Width + p.x();
  const auto& sources = reading_->Result.Picture->SourceElement;
  // The source is selected only while the catalog is current; the inspector follows the cursor
  // either way.
  if (IsCurrent() && readingRow_ && sources[index] != pixels::NoSourceElement) {
    std::uint32_t first = sources[index], last = first;
    if (reading_->Layout)
      if (const auto probe = catalog_->Probe(*readingRow_, *reading_->Layout, p.x(), p.y()))
        first = probe->FirstElement, last = probe->LastElement;
    SelectElements(first, last);
    PixelView->SetMarkedPixel(p);
  }
  InspectPixel(p);
}

void TWorkspace::CaretMoved() {
  int line = 0, index = 0;
  Editor->getCursorPosition(&line, &index);
  CaretLabel->setText(QStringLiteral("Line %1, Col %2").arg(line + 1).arg(index + 1));
  // The caret label is always updated. The picture follows only while the reading matches the text
  // and no SelectElements call is running.
  if (selecting_ || !IsCurrent() || !readingRow_ || !reading_ || !reading_->Result.Picture) return;
  const auto pos = static_cast<std::uint32_t>(Editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
  const auto anchor = static_cast<std::uint32_t>(Editor->SendScintilla(QsciScintillaBase::SCI_GETANCHOR));
  // The lesser of caret and anchor is the selection's start, so a selection made by SelectElements
  // maps back to its first element.
  const auto element = catalog_->ElementAt(*readingRow_, std::min(pos, anchor));
  if (!element) {
    // Outside the array's literals nothing in the picture is the caret's.
    PixelView->SetMarkedPixel(std::nullopt);
    return;
  }
  const pixels::DecodedPicture& picture = *reading_->Result.Picture;
  const auto pixel = ordered_ ? PixelOfOrderedElement(picture, *element) : PixelOfElement(picture, *element);
  if (!pixel) return;
  const int width = picture.Image.Width;
  // pixel is a row-major index. For example, width 16 and pixel 35 give (3, 2).
  QPoint p(static_cast<int>(*pixel % width), static_cast<int>(*pixel / width));
  // The marked pixel stays where the same element gives it (a byte of eight 1-bit pixels).
  if (const auto marked = PixelView->MarkedPixel()) {
    const std::size_t at = static_cast<std::size_t>(marked->y()) * width + marked->x();
    if (at < picture.SourceElement.size() && picture.SourceElement[at] == picture.SourceElement[*pixel]) p = *marked;
  }
  PixelView->SetMarkedPixel(p);
  const QRect r = PixelView->PixelRect(p);
  ScrollBox->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 8, r.height() / 2 + 8);
  InspectPixel(p);
}

void TWorkspace::StepZoom(bool in, std::optional<QPoint> about) {
  QWidget* viewport = ScrollBox->viewport();
  // about is in the view's own coordinates. By default the point is the viewport's centre, mapped
  // into the view.
  const QPoint at = about ? *about : PixelView->mapFrom(viewport, viewport->rect().center());
  const QPoint inViewport = PixelView->mapTo(viewport, at);
  const double before = PixelView->Scale();
  // For example, view x 100 at scale 2 is picture x 50. At scale 4 it lies at 200, so the scroll
  // becomes 200 minus its place in the viewport.
  const QPointF picturePoint(at.x() / before, at.y() / before);
  PixelView->SetZoom(PixelView->NextZoom(in));
  const double after = PixelView->Scale();
  // The picture point under the mouse stays under it.
  ScrollBox->horizontalScrollBar()->setValue(static_cast<int>(picturePoint.x() * after) - inViewport.x());
  ScrollBox->verticalScrollBar()->setValue(static_cast<int>(picturePoint.y() * after) - inViewport.y());
  statusBar()->showMessage(PixelView->Zoom() == TPixelView::Fit ? QStringLiteral("Zoom: fit")
                                                                : QStringLiteral("Zoom: %1x").arg(PixelView->Zoom()),
                           2000);
}

bool TWorkspace::eventFilter(QObject* watched, QEvent* event) {
  // The desktop switched themes: the colours are chosen again for the new one. The
  // application hears of it; this window, whose palette is its own, would not.
  if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && !applyingColours_) ApplyColours();
  // The viewport's size is the area a Fit zoom fills.
  if (watched == ScrollBox->viewport() && event->type() == QEvent::Resize)
    PixelView->SetFitArea(ScrollBox->viewport()->size());
  if (watched == ScrollBox && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    ShowPictureFocus(event->type() == QEvent::FocusIn);
  if (watched == ScrollBox && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only unmodified or keypad arrows move the pixel cursor, and they are consumed. With Alt, for
    // example, they pass on to the Narrower and Wider actions.
    if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
      const int step = 1;
      switch (key->key()) {
        case Qt::Key_Left:
          MoveCursor(-step, 0);
          return true;
        case Qt::Key_Right:
          MoveCursor(step, 0);
          return true;
        case Qt::Key_Up:
          MoveCursor(0, -step);
          return true;
        case Qt::Key_Down:
          MoveCursor(0, step);
          return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
          Editor->setFocus();  // to type the marked pixel's new value
          return true;
        default:
          break;
      }
    }
  }
  // Everything else takes Qt's usual path.
  return QMainWindow::eventFilter(watched, event);
}

void TWorkspace::FindNext() {
  const QString text = FindEdit->text();
  if (text.isEmpty()) return;
  // A plain-text search, case-insensitive and not whole-word, going forward and wrapping past the
  // end.
  if (!Editor->findFirst(text, false, false, false, true, true))
    statusBar()->showMessage(QStringLiteral("\"%1\" is not in the source.").arg(text), 4000);
}

void TWorkspace::GoToLine() {
  // The spin box is 1-based and the editor 0-based. The line is clamped to the last one, and an
  // empty editor still counts one line.
  const int line = std::min(LineSpin->value(), std::max(1, Editor->lines())) - 1;
  Editor->setCursorPosition(line, 0);
  Editor->ensureLineVisible(line);
  Editor->setFocus();
}

void TWorkspace::ShowAbout() {
  QMessageBox::about(
      this, QStringLiteral("About Quorvel"),
      QStringLiteral("<p><b>Quorvel %1</b></p><p>The Arrays workspace shows the pictures kept in C and "
                     "C++ source: LVGL images, XBM, XPM, GIMP headers, raw RGB565, monochrome and indexed "
                     "arrays. Click a pixel to find its literal; edit the literal and the picture follows."
                     "</p><p>The main window's [ Compile ] draws 24-bit RGB888 textures.</p>"
                     "<p>Licence: GPL-3.0-or-later.</p>")
          .arg(QStringLiteral(QUORVEL_VERSION)));
}

void TWorkspace::ShowFormats() {
  // Not modal, and deleted when closed. The table has one read-only row per format: its name, bits
  // per pixel and summary.
  auto* dialog = new QDialog(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("Pixel formats — Quorvel"));
  auto* table = new QTableWidget(dialog);
  table->setAccessibleName(QStringLiteral("Pixel formats"));
  table->setColumnCount(3);
  table->setHorizontalHeaderLabels({QStringLiteral("Format"), QStringLiteral("Bits"), QStringLiteral("Layout")});
  const auto formats = pixels::AllPixelFormats();
  table->setRowCount(static_cast<int>(formats.size()));
  for (int i = 0; i < static_cast<int>(formats.size()); ++i) {
    table->setItem(i, 0, new QTableWidgetItem(Text(formats[static_cast<std::size_t>(i)].Name)));
    table->setItem(i, 1, new QTableWidgetItem(QString::number(formats[static_cast<std::size_t>(i)].BitsPerPixel)));
    table->setItem(i, 2, new QTableWidgetItem(Text(formats[static_cast<std::size_t>(i)].Summary)));
  }
  table->horizontalHeader()->setStretchLastSection(true);
  table->resizeColumnsToContents();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* column = new QVBoxLayout(dialog);
  column->addWidget(table);
  dialog->resize(720, 520);
  dialog->show();
}

}  // namespace quorvel
