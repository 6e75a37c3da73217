// SPDX-License-Identifier: GPL-3.0-or-later
// The Arrays page, the array viewer and file drops, driven through the real windows.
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

TArrayViewer* OpenViewer() {
  Click(Page()->BtnViewArray);
  TArrayViewer* viewer = Page()->ArrayViewer;
  if (viewer) viewer->SetZoom(1);
  return viewer;
}

/// The colour the viewer shows for picture pixel (x, y), read back from its widget.
QRgb Shown(TArrayViewer* viewer, int x, int y) {
  const QImage shot = viewer->PixelView->grab().toImage();
  const QRect r = viewer->PixelView->PixelRect(QPoint(x, y));
  return shot.pixel(r.center()) | 0xFF000000u;
}

QRgb Opaque(int r, int g, int b) { return qRgb(r, g, b); }

std::uint32_t OffsetOf(const QString& literal) {
  const QByteArray text = MForm->RGB16rawData->text().toUtf8();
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
    // "auto" draws it as found.
    Page()->ComboArrayFormat->setCurrentText(QStringLiteral("auto"));
    QCOMPARE(Page()->EffectiveFormat(), QStringLiteral("rgb565"));
    TArrayViewer* viewer = OpenViewer();
    QVERIFY(viewer);
    QCOMPARE(viewer->PixelView->PictureSize(), QSize(2, 2));
    QCOMPARE(Shown(viewer, 1, 0), Opaque(0, 255, 0));

    // Editing the text reads it again, off the GUI thread, and keeps the chosen array.
    MForm->RGB16rawData->append(QStringLiteral("const uint32_t fourth[2] = { 1, 2 };\n"));
    QVERIFY(!Page()->IsCurrent());
    QTRY_VERIFY_WITH_TIMEOUT(Page()->IsCurrent(), 10000);
    QCOMPARE(list->topLevelItemCount(), 4);
    QCOMPARE(list->currentItem()->text(TArraysPage::ColName), QStringLiteral("words_img"));
    QCOMPARE(viewer->PixelView->PictureSize(), QSize(2, 2));

    // An array taken out of the text leaves the viewer empty, with why.
    MForm->RGB16rawData->setText(QStringLiteral("int nothing_here;\n"));
    QTRY_VERIFY_WITH_TIMEOUT(Page()->IsCurrent(), 10000);
    QCOMPARE(list->topLevelItemCount(), 0);
    QVERIFY(viewer->Picture() == nullptr);
    QCOMPARE(viewer->StatusLine->text(), QStringLiteral("The array is no longer in the source."));
    // The caret moving in the new text finds no array to mark.
    MForm->PageControl->setCurrentIndex(1);
    MForm->RGB16rawData->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 5UL);
    QTest::qWait(50);
    QCOMPARE(viewer->PixelView->MarkedPixel(), std::optional<QPoint>());
    QVERIFY(GuiFixture::errorBoxes.empty());
  }

  void controlsRedrawTheViewer() {
    GuiFixture::SetSource(QString::fromLatin1(kThreeArrays));
    ShowArraysPage();
    Choose(QStringLiteral("bytes_img"), QStringLiteral("rgb888"), 2, 2);
    TArrayViewer* viewer = OpenViewer();
    QVERIFY(viewer && viewer->isVisible());
    QVERIFY(viewer->windowTitle() != QStringLiteral("Rendered"));
    QCOMPARE(viewer->PixelView->PictureSize(), QSize(2, 2));
    QCOMPARE(Shown(viewer, 0, 0), Opaque(0x00, 0x01, 0x02));
    QCOMPARE(Shown(viewer, 1, 1), Opaque(0x30, 0x31, 0x32));

    // Each control change redraws at once.
    Page()->SpinArrayWidth->setValue(1);
    Page()->SpinArrayHeight->setValue(4);
    QCOMPARE(viewer->PixelView->PictureSize(), QSize(1, 4));
    QCOMPARE(Shown(viewer, 0, 3), Opaque(0x30, 0x31, 0x32));
    QVERIFY(Page()->BtnSwapBytes->isEnabled());
    Click(Page()->BtnSwapBytes);
    QCOMPARE(Page()->ComboArrayFormat->currentText(), QStringLiteral("bgr888"));
    QCOMPARE(Shown(viewer, 0, 3), Opaque(0x32, 0x31, 0x30));
    Page()->ComboArrayFormat->setCurrentText(QStringLiteral("gray8"));
    QVERIFY(!Page()->BtnSwapBytes->isEnabled());
    Page()->SpinArrayWidth->setValue(4);
    Page()->SpinArrayHeight->setValue(3);
    QCOMPARE(viewer->PixelView->PictureSize(), QSize(4, 3));
    QCOMPARE(Shown(viewer, 3, 2), Opaque(0x32, 0x32, 0x32));
    // A stride of 6 bytes: rows start at bytes 0 and 6, so the second row's first pixel is 0x20.
    Page()->SpinArrayWidth->setValue(2);
    Page()->SpinArrayHeight->setValue(2);
    Page()->SpinArrayStride->setValue(6);
    QCOMPARE(Shown(viewer, 0, 1), Opaque(0x20, 0x20, 0x20));

    // Too few elements: no picture, and the reason instead.
    Page()->SpinArrayStride->setValue(0);
    Page()->SpinArrayWidth->setValue(5);
    Page()->SpinArrayHeight->setValue(5);
    QVERIFY(viewer->Picture() == nullptr);
    QVERIFY(!viewer->BtnSavePng->isEnabled());
    QVERIFY2(viewer->StatusLine->text().contains(QStringLiteral("12")), qPrintable(viewer->StatusLine->text()));
    QVERIFY(Page()->LabelArrayStatus->text().startsWith(QStringLiteral("bytes_img: ")));

    // Words: rgb565 from 16-bit values, and its byte-swapped partner.
    Choose(QStringLiteral("words_img"), QStringLiteral("rgb565"), 2, 2);
    QCOMPARE(Shown(viewer, 0, 0), Opaque(255, 0, 0));
    QCOMPARE(Shown(viewer, 1, 0), Opaque(0, 255, 0));
    QCOMPARE(Shown(viewer, 0, 1), Opaque(0, 0, 255));
    Click(Page()->BtnSwapBytes);
    QCOMPARE(Page()->ComboArrayFormat->currentText(), QStringLiteral("rgb565be"));
    QCOMPARE(Shown(viewer, 1, 1), Opaque(255, 255, 255));
    QCOMPARE(Shown(viewer, 0, 0), Opaque(0, 0x1C, 0xC6));  // 0x00F8: green 0b000111, blue 0b11000, widened
  }

  void zoomCheckerboardAndGrid() {
    GuiFixture::SetSource(
        QStringLiteral("const uint32_t px[4] = { 0xFFFF0000, 0x00000000, 0x8000FF00, 0xFF0000FF };\n"));
    ShowArraysPage();
    Choose(QStringLiteral("px"), QStringLiteral("argb8888"), 2, 2);
    TArrayViewer* viewer = OpenViewer();
    QVERIFY(viewer);
    viewer->resize(400, 300);
    QTRY_VERIFY(viewer->isActiveWindow());
    // Keys: 1 is 1x, + and - step, 0 fits.
    QTest::keyClick(viewer, Qt::Key_Plus);
    QCOMPARE(viewer->PixelView->Zoom(), 2);
    QTest::keyClick(viewer, Qt::Key_Plus);
    QCOMPARE(viewer->PixelView->Zoom(), 3);
    QTest::keyClick(viewer, Qt::Key_Minus);
    QCOMPARE(viewer->PixelView->Zoom(), 2);
    QTest::keyClick(viewer, Qt::Key_0);
    QCOMPARE(viewer->PixelView->Zoom(), int(TPixelView::Fit));
    QTRY_COMPARE(viewer->PixelView->Scale(), 32.0);  // a 2 x 2 picture fits 400 x 300 at the largest step
    QTest::keyClick(viewer, Qt::Key_1);
    QCOMPARE(viewer->PixelView->Zoom(), 1);
    QCOMPARE(viewer->ComboZoom->currentText(), QStringLiteral("1x"));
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
    viewer->SetZoom(16);
    const QImage shot = viewer->PixelView->grab().toImage();
    const QRgb clear = shot.pixel(viewer->PixelView->PixelRect(QPoint(1, 0)).topLeft() + QPoint(3, 3));
    QVERIFY2(clear == qRgb(204, 204, 204) || clear == qRgb(255, 255, 255), qPrintable(QString::number(clear, 16)));
    const QRgb half = shot.pixel(viewer->PixelView->PixelRect(QPoint(0, 1)).topLeft() + QPoint(3, 3));
    QVERIFY(qGreen(half) > 200 && qRed(half) > 90 && qRed(half) < 140);
    // The grid from 8x on: the line between two pixels is neither of their colours.
    const QRect red = viewer->PixelView->PixelRect(QPoint(0, 0));
    QCOMPARE(shot.pixel(red.center()), qRgb(255, 0, 0));
    QVERIFY(shot.pixel(red.left(), red.center().y()) != qRgb(255, 0, 0));
    viewer->SetZoom(4);
    const QImage small = viewer->PixelView->grab().toImage();
    QCOMPARE(small.pixel(0, 1), qRgb(255, 0, 0));
  }

  void pixelToLiteralAndCaretToPixel_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("array");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("clicked");
    QTest::addColumn<QString>("literal");  // what clicking selects
    QTest::addColumn<QString>("caretAt");  // where the caret goes next
    QTest::addColumn<QPoint>("marked");    // the pixel that marks
    const QString three = QString::fromLatin1(kThreeArrays);
    QTest::newRow("bytes") << three << "bytes_img"
                           << "rgb888" << QSize(2, 2) << QPoint(1, 1) << "0x30"
                           << "0x21" << QPoint(0, 1);
    QTest::newRow("words") << three << "words_img"
                           << "rgb565" << QSize(2, 2) << QPoint(0, 1) << "0x001F"
                           << "0x07E0" << QPoint(1, 0);
    QTest::newRow("string") << three << "string_img"
                            << "gray8" << QSize(3, 2) << QPoint(2, 1) << "\\101"
                            << "ab" << QPoint(0, 1);
    // An array of strings drawn as found: XPM, one string a row, each pixel from its row's string.
    QTest::newRow("xpm strings") << "static char *tiny_xpm[] = {\n\"2 2 2 1\",\n\"a c #FF0000\",\n"
                                    "\"b c #0000FF\",\n\"ab\",\n\"ba\"};\n"
                                 << "tiny_xpm"
                                 << "auto" << QSize(2, 2) << QPoint(1, 1) << "\"ba\""
                                 << "\"ab\"" << QPoint(0, 0);
  }
  void pixelToLiteralAndCaretToPixel() {
    QFETCH(QString, source);
    QFETCH(QString, array);
    QFETCH(QString, format);
    QFETCH(QSize, size);
    QFETCH(QPoint, clicked);
    QFETCH(QString, literal);
    QFETCH(QString, caretAt);
    QFETCH(QPoint, marked);
    GuiFixture::SetSource(source);
    ShowArraysPage();
    Choose(array, format, size.width(), size.height());
    TArrayViewer* viewer = OpenViewer();
    QVERIFY(viewer);
    viewer->SetZoom(8);
    const QPoint at = viewer->PixelView->PixelRect(clicked).center();

    // The status line names the literal under the mouse.
    QTest::mouseMove(viewer->PixelView, at);
    const std::uint32_t offset = OffsetOf(literal);
    int line = 0, index = 0;
    MForm->RGB16rawData->lineIndexFromPosition(static_cast<int>(offset), &line, &index);
    const QString place = QStringLiteral("line %1, column %2").arg(line + 1).arg(index + 1);
    QVERIFY2(viewer->StatusLine->text().contains(place), qPrintable(viewer->StatusLine->text() + " / " + place));
    QVERIFY(viewer->StatusLine->text().startsWith(QStringLiteral("x %1, y %2").arg(clicked.x()).arg(clicked.y())));

    // Clicking selects that literal and brings the editor to the front; the pixel is marked.
    QTest::mouseClick(viewer->PixelView, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(MForm->RGB16rawData->selectedText(), literal);
    QCOMPARE(MForm->PageControl->currentIndex(), 1);
    QTRY_COMPARE(viewer->PixelView->MarkedPixel(), std::optional<QPoint>(clicked));

    // The caret inside another literal marks its pixel; outside the array, none.
    MForm->RGB16rawData->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(OffsetOf(caretAt)));
    QTRY_COMPARE(viewer->PixelView->MarkedPixel(), std::optional<QPoint>(marked));
    MForm->RGB16rawData->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);
    QTRY_COMPARE(viewer->PixelView->MarkedPixel(), std::optional<QPoint>());
  }

  void savesWhatItShows() {
    GuiFixture::SetSource(
        QStringLiteral("const uint32_t px[4] = { 0xFFFF0000, 0x00000000, 0x8000FF00, 0xFF0000FF };\n"));
    ShowArraysPage();
    Choose(QStringLiteral("px"), QStringLiteral("argb8888"), 2, 2);
    TArrayViewer* viewer = OpenViewer();
    QVERIFY(viewer);
    const QString png = GuiFixture::TempDir() + QStringLiteral("/px");
    AnswerNextDialog(png);
    Click(viewer->BtnSavePng);
    QCOMPARE(GuiFixture::dialogTitles.back(), QStringLiteral("Select PNG File to Save"));
    QImage saved(png + QStringLiteral(".png"));  // the default extension was added
    QCOMPARE(saved.size(), QSize(2, 2));
    QVERIFY(saved.hasAlphaChannel());
    QCOMPARE(saved.pixel(0, 0), qRgba(255, 0, 0, 255));
    QCOMPARE(qAlpha(saved.pixel(1, 0)), 0);
    QCOMPARE(saved.pixel(0, 1), qRgba(0, 255, 0, 128));
    QCOMPARE(saved.pixel(1, 1), qRgba(0, 0, 255, 255));

    const QString bmp = GuiFixture::TempDir() + QStringLiteral("/px.bmp");
    AnswerNextDialog(bmp);
    Click(viewer->BtnSaveBmp);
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
    Click(viewer->BtnSavePng);
    AnswerNextDialog(GuiFixture::TempDir() + QStringLiteral("/missing/px.bmp"));
    Click(viewer->BtnSaveBmp);
    QCOMPARE(GuiFixture::errorBoxes.size(), std::size_t(2));
    QCOMPARE(GuiFixture::errorBoxes[0].caption, QStringLiteral("Quorvel"));
    QCOMPARE(GuiFixture::errorBoxes[0].text, QStringLiteral("Cannot create file ") + nowhere + QLatin1Char('.'));
    QVERIFY(GuiFixture::errorBoxes[1].text.startsWith(QStringLiteral("Cannot create file ")));
    // Cancel writes nothing.
    Click(viewer->BtnSavePng);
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
