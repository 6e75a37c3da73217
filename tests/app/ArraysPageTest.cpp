// SPDX-License-Identifier: GPL-3.0-or-later
// The Arrays page, the workspace it opens on the chosen array, and file drops, driven through
// the real windows.
#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

#include "GuiFixture.h"
#include "TApplication.h"
#include "TArraysPage.h"
#include "TPixelInspector.h"
#include "TPixelView.h"
#include "TReadingControls.h"
#include "TWorkspace.h"
#include "Unit1.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

constexpr int ArraysPageIndex = 3;

// Three arrays of three element widths; every literal is unique in the text, so a test can
// find it by its spelling.
const char* const kThreeArrays =
    "/* three small pictures */\n"
    "const unsigned char bytes_img[12] = {\n"
    "  0x00, 0x01, 0x02,  0x10, 0x11, 0x12,\n"
    "  0x20, 0x21, 0x22,  0x30, 0x31, 0x32 };\n"
    "\n"
    "#define WORDS_IMG_WIDTH 2\n"
    "#define WORDS_IMG_HEIGHT 2\n"
    "const uint16_t words_img[] = { 0xF800, 0x07E0, 0x001F, 0xFFFF };\n"
    "static const char string_img[] = \"\\x10\\x20\\x30\" \"ab\\101\";\n";

TArraysPage* Page() { return MForm->TabSheet4; }

/// Shows the Arrays page and waits for the list of the editor's current text.
void ShowArraysPage() {
  MForm->PageControl->setCurrentIndex(ArraysPageIndex);
  QTRY_VERIFY_WITH_TIMEOUT(Page()->IsCurrent(), 10000);
}

int RowOf(const QString& name) {
  for (int i = 0; i < Page()->ArrayList->topLevelItemCount(); ++i)
    if (Page()->ArrayList->topLevelItem(i)->text(TArraysPage::ColName) == name) return i;
  return -1;
}

/// Chooses the array by name, then sets format and size as a user would.
void Choose(const QString& name, const QString& format, int width, int height, int stride = 0) {
  const int row = RowOf(name);
  QVERIFY2(row >= 0, qPrintable(name));
  Page()->ArrayList->setCurrentItem(Page()->ArrayList->topLevelItem(row));
  Page()->ComboArrayFormat->setCurrentText(format);
  QCOMPARE(Page()->ComboArrayFormat->currentText(), format);
  Page()->SpinArrayWidth->setValue(width);
  Page()->SpinArrayHeight->setValue(height);
  Page()->SpinArrayStride->setValue(stride);
}

bool WaitCurrent(TWorkspace* ws) {
  return QTest::qWaitFor([ws] { return ws->IsCurrent(); }, 10000);
}

/// [ View Array ]: the workspace on the editor's text, once it has read it, at 1x.
TWorkspace* OpenViewer() {
  Click(Page()->BtnViewArray);
  if (!Workspace || !Workspace->isVisible() || !WaitCurrent(Workspace)) return nullptr;
  Workspace->PixelView->SetZoom(1);
  return Workspace;
}

/// The colour the workspace shows for picture pixel (x, y), read back from its widget.
QRgb Shown(TWorkspace* ws, int x, int y) {
  const QImage shot = ws->PixelView->grab().toImage();
  const QRect r = ws->PixelView->PixelRect(QPoint(x, y));
  return shot.pixel(r.center()) | 0xFF000000u;
}

/// Sets the workspace's reading controls as a user would, and waits for the drawing.
void Read(TWorkspace* ws, const QString& format, int width, int height, int stride = 0) {
  const int index = ws->Controls->ComboFormat->findData(format);
  QVERIFY2(index >= 0, qPrintable(format));
  ws->Controls->ComboFormat->setCurrentIndex(index);
  ws->Controls->SpinWidth->setValue(width);
  ws->Controls->SpinHeight->setValue(height);
  ws->Controls->SpinStride->setValue(stride);
  QVERIFY(WaitCurrent(ws));
}

QRgb Opaque(int r, int g, int b) { return qRgb(r, g, b); }

std::uint32_t OffsetOf(const QString& literal) {
  const QByteArray text = Workspace->Editor->text().toUtf8();
  const int at = text.indexOf(literal.toUtf8());
  return at < 0 ? 0 : static_cast<std::uint32_t>(at);
}

void DropFiles(QWidget* target, const QStringList& paths) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  data->setUrls(urls);
  const QPointF at(target->width() / 2.0, target->height() / 2.0);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  delete data;
}

QString WriteTemp(const QString& name, const QByteArray& bytes) {
  const QString path = GuiFixture::TempDir() + QLatin1Char('/') + name;
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(bytes);
  return path;
}

}  // namespace

class ArraysPageTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { GuiFixture::InitOnce(); }
  void init() { GuiFixture::StartForms(); }
  void cleanup() { GuiFixture::StopForms(); }

  void pageFitsBesideTheOthers() {
    QCOMPARE(MForm->PageControl->tabText(ArraysPageIndex), QStringLiteral("Arrays"));
    QCOMPARE(MForm->size(), QSize(529, 327));
    MForm->PageControl->setCurrentIndex(ArraysPageIndex);
    // Every control inside the page's client area, with a name a screen reader can say.
    const QRect page = Page()->rect();
    for (QWidget* w : std::initializer_list<QWidget*>{
             Page()->ArrayList, Page()->ComboArrayFormat, Page()->SpinArrayWidth, Page()->SpinArrayHeight,
             Page()->SpinArrayStride, Page()->BtnSwapBytes, Page()->BtnViewArray}) {
      QVERIFY2(page.contains(w->geometry()), qPrintable(w->objectName()));
      QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
      QVERIFY2(w->focusPolicy() & Qt::TabFocus, qPrintable(w->objectName()));
    }
    // Every button of the window says what it does.
    for (QPushButton* button : MForm->findChildren<QPushButton*>())
      QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->objectName()));
    QCOMPARE(MForm->RGB16rawData->accessibleName(), QStringLiteral("Texture source code"));
    QCOMPARE(MForm->SCREEN_WIDTH_EDIT->accessibleName(), QStringLiteral("Screen width"));
  }

  void listsEveryArrayOfTheSource() {
    GuiFixture::SetSource(QString::fromLatin1(kThreeArrays));
    ShowArraysPage();
    QTreeWidget* list = Page()->ArrayList;
    QCOMPARE(list->topLevelItemCount(), 3);
    const struct {
      const char* name;
      const char* line;
      const char* type;
      const char* count;
    } expected[] = {{"bytes_img", "2", "unsigned char", "12"},
                    {"words_img", "8", "uint16_t", "4"},
                    {"string_img", "9", "char", "6"}};
    for (int i = 0; i < 3; ++i) {
      QTreeWidgetItem* item = list->topLevelItem(i);
      QCOMPARE(item->text(TArraysPage::ColName), QString::fromLatin1(expected[i].name));
      QCOMPARE(item->text(TArraysPage::ColLine), QString::fromLatin1(expected[i].line));
      QCOMPARE(item->text(TArraysPage::ColType), QString::fromLatin1(expected[i].type));
      QCOMPARE(item->text(TArraysPage::ColCount), QString::fromLatin1(expected[i].count));
    }
    // The first array with a size is chosen at once, its found layout in the controls, and the
    // editor's caret is left alone.
    QCOMPARE(list->currentItem(), list->topLevelItem(0));
    QCOMPARE(Page()->SpinArrayWidth->text() + QStringLiteral(" x ") + Page()->SpinArrayHeight->text(),
             list->topLevelItem(0)->text(TArraysPage::ColSize));
    QVERIFY(MForm->RGB16rawData->selectedText().isEmpty());

    // What the source states is shown with where it came from.
    QTreeWidgetItem* words = list->topLevelItem(1);
    QCOMPARE(words->text(TArraysPage::ColFormat), QStringLiteral("rgb565"));
    QCOMPARE(words->text(TArraysPage::ColSize), QStringLiteral("2 x 2"));
    QVERIFY2(words->text(TArraysPage::ColFrom).contains(QStringLiteral("WORDS_IMG_WIDTH")),
             qPrintable(words->text(TArraysPage::ColFrom)));

    // Choosing a row selects the array's text in the editor and puts what was found in the controls.
    list->setCurrentItem(words);
    QVERIFY(MForm->RGB16rawData->selectedText().contains(QStringLiteral("words_img[] = { 0xF800")));
    QVERIFY(MForm->RGB16rawData->selectedText().contains(QStringLiteral("0xFFFF }")));
    QCOMPARE(Page()->ComboArrayFormat->currentText(), QStringLiteral("rgb565"));
    QCOMPARE(Page()->SpinArrayWidth->value(), 2);
    QCOMPARE(Page()->SpinArrayHeight->value(), 2);
    QCOMPARE(Page()->SpinArrayStride->value(), 0);
    // "auto" draws it as found, in the workspace, on the editor's text.
    Page()->ComboArrayFormat->setCurrentText(QStringLiteral("auto"));
    QCOMPARE(Page()->EffectiveFormat(), QStringLiteral("rgb565"));
    TWorkspace* viewer = OpenViewer();
    QVERIFY(viewer);
    QCOMPARE(viewer->Editor->text(), MForm->RGB16rawData->text());
    QCOMPARE(viewer->ArrayList->currentItem()->text(TWorkspace::ColName), QStringLiteral("words_img"));
    QCOMPARE(viewer->PixelView->PictureSize(), QSize(2, 2));
    QCOMPARE(Shown(viewer, 1, 0), Opaque(0, 255, 0));

    // Editing the text reads it again, off the GUI thread, and keeps the chosen array: on the
    // page for the main window's editor, in the workspace for its own.
    MForm->RGB16rawData->append(QStringLiteral("const uint32_t fourth[2] = { 1, 2 };\n"));
    QVERIFY(!Page()->IsCurrent());
    QTRY_VERIFY_WITH_TIMEOUT(Page()->IsCurrent(), 10000);
    QCOMPARE(list->topLevelItemCount(), 4);
    QCOMPARE(list->currentItem()->text(TArraysPage::ColName), QStringLiteral("words_img"));
    viewer->Editor->append(QStringLiteral("const uint32_t fourth[2] = { 1, 2 };\n"));
    QVERIFY(!viewer->IsCurrent());
    QVERIFY(WaitCurrent(viewer));
    QCOMPARE(viewer->ArrayList->topLevelItemCount(), 4);
    QCOMPARE(viewer->ArrayList->currentItem()->text(TWorkspace::ColName), QStringLiteral("words_img"));
    QCOMPARE(viewer->PixelView->PictureSize(), QSize(2, 2));

    // An array taken out of the text leaves the picture pane empty, with why.
    MForm->RGB16rawData->setText(QStringLiteral("int nothing_here;\n"));
    QTRY_VERIFY_WITH_TIMEOUT(Page()->IsCurrent(), 10000);
    QCOMPARE(list->topLevelItemCount(), 0);
    viewer->Editor->setText(QStringLiteral("int nothing_here;\n"));
    QVERIFY(WaitCurrent(viewer));
    QCOMPARE(viewer->ArrayList->topLevelItemCount(), 0);
    QVERIFY(!viewer->PixelView->HasPicture());
    QVERIFY(viewer->Reading() == nullptr);
    QCOMPARE(viewer->PictureStatus->text(),
             QStringLiteral("No array in the source. Open a C image (Ctrl+O) or paste one."));
    // The caret moving in the new text finds no array to mark.
    viewer->Editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 5UL);
    QTest::qWait(50);
    QCOMPARE(viewer->PixelView->MarkedPixel(), std::optional<QPoint>());
    QVERIFY(GuiFixture::errorBoxes.empty());
  }

  void controlsReadTheArray() {
    GuiFixture::SetSource(QString::fromLatin1(kThreeArrays));
    ShowArraysPage();
    Choose(QStringLiteral("bytes_img"), QStringLiteral("rgb888"), 2, 2);
    // The page's Swap bytes names the partner format; one without a partner has none.
    QVERIFY(Page()->BtnSwapBytes->isEnabled());
    Click(Page()->BtnSwapBytes);
    QCOMPARE(Page()->ComboArrayFormat->currentText(), QStringLiteral("bgr888"));
    Page()->ComboArrayFormat->setCurrentText(QStringLiteral("gray8"));
    QVERIFY(!Page()->BtnSwapBytes->isEnabled());
    // Too few elements: the reason on the page.
    Page()->SpinArrayWidth->setValue(5);
    Page()->SpinArrayHeight->setValue(5);
    QVERIFY(Page()->LabelArrayStatus->text().startsWith(QStringLiteral("bytes_img: ")));
    QVERIFY2(Page()->LabelArrayStatus->text().contains(QStringLiteral("12")),
             qPrintable(Page()->LabelArrayStatus->text()));

    // [ View Array ] opens the workspace on the array read as the page says.
    Choose(QStringLiteral("bytes_img"), QStringLiteral("rgb888"), 2, 2);
    TWorkspace* viewer = OpenViewer();
    QVERIFY(viewer && viewer->isVisible());
    QVERIFY(viewer->windowTitle() != QStringLiteral("Rendered"));
    QCOMPARE(viewer->Controls->ComboFormat->currentData().toString(), QStringLiteral("rgb888"));
    QCOMPARE(viewer->Controls->SpinWidth->value(), 2);
    QCOMPARE(viewer->Controls->SpinHeight->value(), 2);
    QCOMPARE(viewer->PixelView->PictureSize(), QSize(2, 2));
    QCOMPARE(Shown(viewer, 0, 0), Opaque(0x00, 0x01, 0x02));
    QCOMPARE(Shown(viewer, 1, 1), Opaque(0x30, 0x31, 0x32));

    // Each control change of the workspace redraws.
    Read(viewer, QStringLiteral("rgb888"), 1, 4);
    QCOMPARE(viewer->PixelView->PictureSize(), QSize(1, 4));
    QCOMPARE(Shown(viewer, 0, 3), Opaque(0x30, 0x31, 0x32));
    QVERIFY(viewer->Controls->CheckSwapBytes->isEnabled());
    viewer->Controls->CheckSwapBytes->click();
    QVERIFY(WaitCurrent(viewer));
    QCOMPARE(viewer->Controls->View().Format, std::string("bgr888"));
    QCOMPARE(Shown(viewer, 0, 3), Opaque(0x32, 0x31, 0x30));
    viewer->Controls->CheckSwapBytes->click();
    Read(viewer, QStringLiteral("gray8"), 4, 3);
    QCOMPARE(viewer->PixelView->PictureSize(), QSize(4, 3));
    QCOMPARE(Shown(viewer, 3, 2), Opaque(0x32, 0x32, 0x32));
    // A stride of 6 bytes: rows start at bytes 0 and 6, so the second row's first pixel is 0x20.
    Read(viewer, QStringLiteral("gray8"), 2, 2, 6);
    QCOMPARE(Shown(viewer, 0, 1), Opaque(0x20, 0x20, 0x20));

    // Too few elements: no picture, nothing to export, and the reason instead.
    Read(viewer, QStringLiteral("gray8"), 5, 5);
    QVERIFY(!viewer->PixelView->HasPicture());
    QVERIFY(!viewer->ActExportPng->isEnabled());
    QVERIFY(!viewer->ActExportBmp->isEnabled());
    QVERIFY2(viewer->PictureStatus->text().contains(QStringLiteral("12")), qPrintable(viewer->PictureStatus->text()));

    // Words: rgb565 from 16-bit values, and its byte-swapped partner.
    viewer->ArrayList->setCurrentItem(viewer->ArrayList->topLevelItem(1));
    QVERIFY(WaitCurrent(viewer));
    Read(viewer, QStringLiteral("rgb565"), 2, 2);
    QCOMPARE(Shown(viewer, 0, 0), Opaque(255, 0, 0));
    QCOMPARE(Shown(viewer, 1, 0), Opaque(0, 255, 0));
    QCOMPARE(Shown(viewer, 0, 1), Opaque(0, 0, 255));
    viewer->Controls->CheckSwapBytes->click();
    QVERIFY(WaitCurrent(viewer));
    QCOMPARE(viewer->Controls->View().Format, std::string("rgb565be"));
    QCOMPARE(Shown(viewer, 1, 1), Opaque(255, 255, 255));
    QCOMPARE(Shown(viewer, 0, 0), Opaque(0, 0x1C, 0xC6));  // 0x00F8: green 0b000111, blue 0b11000, widened
  }

  void zoomCheckerboardAndGrid() {
    GuiFixture::SetSource(
        QStringLiteral("const uint32_t px[4] = { 0xFFFF0000, 0x00000000, 0x8000FF00, 0xFF0000FF };\n"));
    ShowArraysPage();
    Choose(QStringLiteral("px"), QStringLiteral("argb8888"), 2, 2);
    TWorkspace* viewer = OpenViewer();
    QVERIFY(viewer);
    QTRY_VERIFY(viewer->isActiveWindow());
    // Keys: Ctrl+1 is 1x, Ctrl++ and Ctrl+- step, Ctrl+0 fits.
    QTest::keySequence(viewer, QKeySequence::ZoomIn);
    QCOMPARE(viewer->PixelView->Zoom(), 2);
    QTest::keySequence(viewer, QKeySequence::ZoomIn);
    QCOMPARE(viewer->PixelView->Zoom(), 3);
    QTest::keySequence(viewer, QKeySequence::ZoomOut);
    QCOMPARE(viewer->PixelView->Zoom(), 2);
    QTest::keySequence(viewer, QKeySequence(QStringLiteral("Ctrl+0")));
    QCOMPARE(viewer->PixelView->Zoom(), int(TPixelView::Fit));
    QTRY_COMPARE(viewer->PixelView->Scale(), 32.0);  // a 2 x 2 picture fits the pane at the largest step
    QTest::keySequence(viewer, QKeySequence(QStringLiteral("Ctrl+1")));
    QCOMPARE(viewer->PixelView->Zoom(), 1);
    // Ctrl + wheel zooms; the wheel alone does not.
    const QPoint centre = viewer->PixelView->rect().center();
    QWheelEvent wheel(centre, viewer->PixelView->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewer->PixelView, &wheel);
    QCOMPARE(viewer->PixelView->Zoom(), 2);
    QWheelEvent plain(centre, viewer->PixelView->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewer->PixelView, &plain);
    QCOMPARE(viewer->PixelView->Zoom(), 2);

    // Transparent pixels show the checkerboard; half alpha blends green over it.
    viewer->PixelView->SetZoom(16);
    const QImage shot = viewer->PixelView->grab().toImage();
    const QRgb clear = shot.pixel(viewer->PixelView->PixelRect(QPoint(1, 0)).topLeft() + QPoint(3, 3));
    const auto [light, dark] = viewer->PixelView->CheckerColours();
    QVERIFY2(clear == light.rgb() || clear == dark.rgb(), qPrintable(QString::number(clear, 16)));
    const QRgb half = shot.pixel(viewer->PixelView->PixelRect(QPoint(0, 1)).topLeft() + QPoint(3, 3));
    // Half of the checker square's red, whichever square it is.
    QVERIFY2(qGreen(half) > 200 &&
                 (std::abs(qRed(half) - light.red() / 2) < 12 || std::abs(qRed(half) - dark.red() / 2) < 12),
             qPrintable(QString::number(half, 16)));
    // The grid from 8x on: the line between two pixels is neither of their colours.
    const QRect red = viewer->PixelView->PixelRect(QPoint(0, 0));
    QCOMPARE(shot.pixel(red.center()), qRgb(255, 0, 0));
    QVERIFY(shot.pixel(red.left(), red.center().y()) != qRgb(255, 0, 0));
    viewer->PixelView->SetZoom(4);
    const QImage small = viewer->PixelView->grab().toImage();
    QCOMPARE(small.pixel(0, 1), qRgb(255, 0, 0));
  }

  void pixelToLiteralAndCaretToPixel_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("array");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("clicked");
    QTest::addColumn<QString>("literal");   // the pixel's first literal, named on hover
    QTest::addColumn<QString>("selected");  // what clicking selects: every literal of the pixel
    QTest::addColumn<QString>("caretAt");   // where the caret goes next
    QTest::addColumn<QPoint>("marked");     // the pixel that marks
    const QString three = QString::fromLatin1(kThreeArrays);
    QTest::newRow("bytes") << three << "bytes_img"
                           << "rgb888" << QSize(2, 2) << QPoint(1, 1) << "0x30"
                           << "0x30, 0x31, 0x32"
                           << "0x21" << QPoint(0, 1);
    QTest::newRow("words") << three << "words_img"
                           << "rgb565" << QSize(2, 2) << QPoint(0, 1) << "0x001F"
                           << "0x001F"
                           << "0x07E0" << QPoint(1, 0);
    QTest::newRow("string") << three << "string_img"
                            << "gray8" << QSize(3, 2) << QPoint(2, 1) << "\\101"
                            << "\\101"
                            << "ab" << QPoint(0, 1);
    // An array of strings drawn as found: XPM, one string a row, each pixel from its row's string.
    QTest::newRow("xpm strings") << "static char *tiny_xpm[] = {\n\"2 2 2 1\",\n\"a c #FF0000\",\n"
                                    "\"b c #0000FF\",\n\"ab\",\n\"ba\"};\n"
                                 << "tiny_xpm"
                                 << "auto" << QSize(2, 2) << QPoint(1, 1) << "\"ba\""
                                 << "\"ba\""
                                 << "\"ab\"" << QPoint(0, 0);
  }
  void pixelToLiteralAndCaretToPixel() {
    QFETCH(QString, source);
    QFETCH(QString, array);
    QFETCH(QString, format);
    QFETCH(QSize, size);
    QFETCH(QPoint, clicked);
    QFETCH(QString, literal);
    QFETCH(QString, selected);
    QFETCH(QString, caretAt);
    QFETCH(QPoint, marked);
    GuiFixture::SetSource(source);
    ShowArraysPage();
    Choose(array, format, size.width(), size.height());
    TWorkspace* viewer = OpenViewer();
    QVERIFY(viewer);
    QCOMPARE(viewer->PixelView->PictureSize(), size);
    viewer->PixelView->SetZoom(8);
    const QPoint at = viewer->PixelView->PixelRect(clicked).center();

    // The inspector names the literal under the mouse.
    QTest::mouseMove(viewer->PixelView, at);
    const std::uint32_t offset = OffsetOf(literal);
    int line = 0, index = 0;
    viewer->Editor->lineIndexFromPosition(static_cast<int>(offset), &line, &index);
    const QString place = QStringLiteral("line %1, column %2").arg(line + 1).arg(index + 1);
    QTRY_VERIFY2(viewer->Inspector->LabelLiteral->text().contains(place),
                 qPrintable(viewer->Inspector->LabelLiteral->text() + " / " + place));
    QCOMPARE(viewer->Inspector->LabelPosition->text(), QStringLiteral("x %1, y %2").arg(clicked.x()).arg(clicked.y()));

    // Clicking selects that pixel's literals and gives the editor the keyboard; the pixel is marked.
    QTest::mouseClick(viewer->PixelView, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(viewer->Editor->selectedText(), selected);
    QTRY_VERIFY(viewer->Editor->hasFocus());
    QTRY_COMPARE(viewer->PixelView->MarkedPixel(), std::optional<QPoint>(clicked));

    // The caret inside another literal marks its pixel; outside the array, none.
    viewer->Editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(OffsetOf(caretAt)));
    QTRY_COMPARE(viewer->PixelView->MarkedPixel(), std::optional<QPoint>(marked));
    viewer->Editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);
    QTRY_COMPARE(viewer->PixelView->MarkedPixel(), std::optional<QPoint>());
  }

  void savesWhatItShows() {
    GuiFixture::SetSource(
        QStringLiteral("const uint32_t px[4] = { 0xFFFF0000, 0x00000000, 0x8000FF00, 0xFF0000FF };\n"));
    ShowArraysPage();
    Choose(QStringLiteral("px"), QStringLiteral("argb8888"), 2, 2);
    TWorkspace* viewer = OpenViewer();
    QVERIFY(viewer);
    QVERIFY(viewer->ActExportPng->isEnabled());
    const QString png = GuiFixture::TempDir() + QStringLiteral("/px");
    AnswerNextDialog(png);
    viewer->ActExportPng->trigger();
    QCOMPARE(GuiFixture::dialogTitles.back(), QStringLiteral("Export the picture as PNG"));
    QImage saved(png + QStringLiteral(".png"));  // the default extension was added
    QCOMPARE(saved.size(), QSize(2, 2));
    QVERIFY(saved.hasAlphaChannel());
    QCOMPARE(saved.pixel(0, 0), qRgba(255, 0, 0, 255));
    QCOMPARE(qAlpha(saved.pixel(1, 0)), 0);
    QCOMPARE(saved.pixel(0, 1), qRgba(0, 255, 0, 128));
    QCOMPARE(saved.pixel(1, 1), qRgba(0, 0, 255, 255));

    const QString bmp = GuiFixture::TempDir() + QStringLiteral("/px.bmp");
    AnswerNextDialog(bmp);
    viewer->ActExportBmp->trigger();
    const QByteArray bytes = ReadFile(bmp);
    QCOMPARE(bytes.size(), 54 + 2 * 2 * 4);
    QCOMPARE(bytes.left(2), QByteArray("BM"));
    QCOMPARE(static_cast<unsigned char>(bytes[28]), 32);  // bits per pixel
    // Bottom row first, B G R 0: green (alpha dropped), then blue; then red, then the clear pixel.
    QCOMPARE(bytes.mid(54), QByteArray::fromHex("00ff0000"
                                                "ff000000"
                                                "0000ff00"
                                                "00000000"));
    QVERIFY(GuiFixture::errorBoxes.empty());

    // A file that cannot be created: the main window's error box, caption and text alike.
    const QString nowhere = GuiFixture::TempDir() + QStringLiteral("/missing/px.png");
    AnswerNextDialog(nowhere);
    viewer->ActExportPng->trigger();
    AnswerNextDialog(GuiFixture::TempDir() + QStringLiteral("/missing/px.bmp"));
    viewer->ActExportBmp->trigger();
    QCOMPARE(GuiFixture::errorBoxes.size(), std::size_t(2));
    QCOMPARE(GuiFixture::errorBoxes[0].caption, QStringLiteral("Quorvel"));
    QCOMPARE(GuiFixture::errorBoxes[0].text, QStringLiteral("Cannot create file ") + nowhere + QLatin1Char('.'));
    QVERIFY(GuiFixture::errorBoxes[1].text.startsWith(QStringLiteral("Cannot create file ")));
    // Cancel writes nothing.
    viewer->ActExportPng->trigger();
    QCOMPARE(GuiFixture::errorBoxes.size(), std::size_t(2));
  }

  void dropOneFile_data() {
    QTest::addColumn<bool>("onEditor");
    QTest::newRow("on the window") << false;
    QTest::newRow("on the editor") << true;
  }
  void dropOneFile() {
    QFETCH(bool, onEditor);
    // After a drawing, a dropped source replaces the text and disables the saves, as Load From File does.
    GuiFixture::SetSource(QStringLiteral("0x01, 0x02, 0x03,"));
    Click(MForm->BtnVerifyCheck);
    QVERIFY(MForm->BtnSaveBitmap->isEnabled());
    const QString path = WriteTemp(QStringLiteral("dropped.h"), "const unsigned char d[3] = { 0x0A, 0x0B, 0x0C };\n");
    MForm->PageControl->setCurrentIndex(1);
    DropFiles(onEditor ? MForm->RGB16rawData->viewport() : static_cast<QWidget*>(MForm), {path});
    QVERIFY2(GuiFixture::errorBoxes.empty(),
             qPrintable(GuiFixture::errorBoxes.empty() ? QString() : GuiFixture::errorBoxes[0].text));
    QCOMPARE(MForm->RGB16rawData->text(), QStringLiteral("const unsigned char d[3] = { 0x0A, 0x0B, 0x0C };\n"));
    QVERIFY(!MForm->BtnSaveBitmap->isEnabled());
    QVERIFY(!MForm->BtnSaveToTXTR->isEnabled());
    // The page lists the loaded source's arrays: the editor announced its new text.
    ShowArraysPage();
    QCOMPARE(Page()->ArrayList->topLevelItemCount(), 1);
    QCOMPARE(RowOf(QStringLiteral("d")), 0);
  }

  void dropsRefused_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("message");
    QTest::newRow("two files") << QStringList{"a.c", "b.c"} << "Drop one file at a time: 2 files were dropped.";
    QTest::newRow("a folder") << QStringList{"folder.c/"} << "folder.c is not a file.";
  }
  void dropsRefused() {
    QFETCH(QStringList, names);
    QFETCH(QString, message);
    GuiFixture::SetSource(QStringLiteral("kept"));
    QStringList paths;
    for (const QString& name : names) {
      if (name.endsWith(QLatin1Char('/'))) {
        QDir(GuiFixture::TempDir()).mkdir(name.chopped(1));
        paths << GuiFixture::TempDir() + QLatin1Char('/') + name.chopped(1);
      } else {
        paths << WriteTemp(name, "const char x[] = \"dropped\";\n");
      }
    }
    DropFiles(MForm, paths);
    QCOMPARE(GuiFixture::errorBoxes.size(), std::size_t(1));
    QCOMPARE(GuiFixture::errorBoxes[0].caption, QStringLiteral("Quorvel"));
    QCOMPARE(GuiFixture::errorBoxes[0].text, message);
    QCOMPARE(MForm->RGB16rawData->text(), QStringLiteral("kept"));
  }

  void tabCountsPicturesAndTheWorkspaceOpensOnTheText() {
    // Read while another page is in front: the tab tells that pictures are there.
    GuiFixture::SetSource(QString::fromLatin1(kThreeArrays));
    QTRY_COMPARE_WITH_TIMEOUT(MForm->PageControl->tabText(ArraysPageIndex), QStringLiteral("Arrays (2)"), 10000);
    ShowArraysPage();
    Choose(QStringLiteral("words_img"), QStringLiteral("auto"), 2, 2);
    QVERIFY(!Page()->ArrayThumbnail->pixmap().isNull());
    QCOMPARE(Page()->ArrayThumbnail->pixmap().size(), QSize(48, 48));
    Click(Page()->BtnOpenWorkspace);
    QVERIFY(Workspace && Workspace->isVisible());
    QCOMPARE(Workspace->Editor->text(), QString::fromLatin1(kThreeArrays));
    QVERIFY(!Workspace->isWindowModified());
    QTRY_VERIFY_WITH_TIMEOUT(Workspace->IsCurrent(), 10000);
    QCOMPARE(Workspace->ArrayList->topLevelItemCount(), Page()->ArrayList->topLevelItemCount());
    // An empty source: the plain caption again.
    GuiFixture::SetSource(QString());
    QTRY_COMPARE_WITH_TIMEOUT(MForm->PageControl->tabText(ArraysPageIndex), QStringLiteral("Arrays"), 10000);
  }
};

QTEST_MAIN(ArraysPageTest)
#include "ArraysPageTest.moc"
