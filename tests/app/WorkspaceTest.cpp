// SPDX-License-Identifier: GPL-3.0-or-later
// The Arrays workspace through its real panes, offscreen: what it chooses, draws and says,
// the link between pixels and literals, the reading controls, saving, and its colours.
#include <Qsci/qscilexercpp.h>
#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <memory>

#include "GuiFixture.h"
#include "Startup.h"
#include "TApplication.h"
#include "TEditorSnapshot.h"
#include "TPictureSourceDialog.h"
#include "TPixelInspector.h"
#include "TPixelView.h"
#include "TReadingControls.h"
#include "TWorkspace.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// An LVGL descriptor states RGB565 3 x 2 for bytes, low byte first; a palette-like table
// before it whose format is only guessed.
const char* const kLvglSource =
    "#include \"lvgl.h\"\n"
    "static const uint8_t ramp[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };\n"
    "static const uint8_t hills_map[] = {\n"
    "  0x85, 0xFE, 0x00, 0xF8, 0xE0, 0x07,\n"
    "  0x1F, 0x00, 0xFF, 0xFF, 0x00, 0x00,\n"
    "};\n"
    "const lv_image_dsc_t hills = {\n"
    "  .header.cf = LV_COLOR_FORMAT_RGB565,\n"
    "  .header.w = 3,\n"
    "  .header.h = 2,\n"
    "  .data_size = 12,\n"
    "  .data = hills_map,\n"
    "};\n";

// Twelve 16-bit words, no size stated.
const char* const kTwelveWords =
    "const uint16_t words[] = { 0xFE85, 0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000,\n"
    "                           0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666 };\n";

// An indexed1 reading: a palette of two B, G, R, A entries (black, red), then the indices.
const char* const kIndexed =
    "const unsigned char idx[] = { 0x00, 0x00, 0x00, 0xFF,  0x00, 0x00, 0xFF, 0xFF,  0xA0, 0x50 };\n";

// 1-bit rows of eight pixels.
const char* const kMono = "const unsigned char bits[] = { 0x80, 0x01 };\n";

// Builds the path inside the fixture's temporary folder and writes the bytes there. If the file
// cannot be opened, or fewer bytes are written than given, the result is an empty QString instead
// of the path.
QString WriteTemp(const QString& name, const QByteArray& bytes) {
  const QString path = GuiFixture::TempDir() + QLatin1Char('/') + name;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
  return path;
}

// The window is shown before any test uses it, so its panes get real geometry and can take focus.
// The unique_ptr owns the window, so each test's workspace is destroyed when that test function
// returns.
std::unique_ptr<TWorkspace> OpenWorkspace() {
  auto ws = std::make_unique<TWorkspace>();
  ws->show();
  return ws;
}

// Polls IsCurrent while qWaitFor keeps the event loop running, so work the workspace does between
// events can finish. Returns false if the workspace is still not current after 10000 ms, and each
// caller wraps the call in QVERIFY.
bool WaitCurrent(TWorkspace* ws) {
  return QTest::qWaitFor([ws] { return ws->IsCurrent(); }, 10000);
}

// Linear scan of the list's top-level items, comparing the ColName column. A name that is not
// listed gives -1, so callers check the result before using it as a row, as the first test does.
int RowOf(TWorkspace* ws, const QString& name) {
  for (int i = 0; i < ws->ArrayList->topLevelItemCount(); ++i)
    if (ws->ArrayList->topLevelItem(i)->text(TWorkspace::ColName) == name) return i;
  return -1;
}

// Gives the offset in UTF-8 bytes, the unit that Scintilla positions use, so the result can go
// straight into lineIndexFromPosition. A literal that is absent makes indexOf return -1, which the
// cast turns into 4294967295.
std::uint32_t OffsetOf(TWorkspace* ws, const QString& literal) {
  return static_cast<std::uint32_t>(ws->Editor->text().toUtf8().indexOf(literal.toUtf8()));
}

QString SelectedText(TWorkspace* ws) { return ws->Editor->selectedText(); }

/// Chooses a format by its name and a width, as a user would; waits for the drawing.
void Read(TWorkspace* ws, const QString& format, int width) {
  // findData matches the format's item data, its plain name such as "rgb565", not the text shown
  // in the combo. A failing QVERIFY2 returns only from this helper, so the calling test records
  // the failure but keeps running.
  const int index = ws->Controls->ComboFormat->findData(format);
  QVERIFY2(index >= 0, qPrintable(format));
  // The format is set before the width, so the width is applied to the newly chosen format, and
  // only then does the helper wait for the redraw.
  ws->Controls->ComboFormat->setCurrentIndex(index);
  ws->Controls->SpinWidth->setValue(width);
  QVERIFY(WaitCurrent(ws));
}

}  // namespace

class WorkspaceTest : public QObject {
  Q_OBJECT

 private slots:
  // Test mode is switched on before QSettings is first touched, so the clear works on the test
  // locations. It runs once, before the fixture's own one-time setup.
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QSettings().clear();
    GuiFixture::InitOnce();
  }
  // Runs before every test. It empties the recorded error boxes and the queued dialog answers and
  // removes any AskDrop script, so one test's scripted answers cannot reach the next.
  void init() {
    GuiFixture::errorBoxes.clear();
    GuiFixture::dialogAnswers.clear();
    TWorkspace::AskDrop = nullptr;
  }
  // QTest calls cleanup after every test function, including one that failed part way through.
  void cleanup() { GuiFixture::StopForms(); }

  // In kLvglSource the guessed ramp comes before hills_map. The descriptor's stated facts must
  // still win the choice of array, the size and the format.
  void opensOnTheArrayTheSourceDescribes() {
    const QString path = WriteTemp(QStringLiteral("hills.c"), kLvglSource);
    auto ws = OpenWorkspace();
    QVERIFY(ws->OpenFile(path));
    QVERIFY(WaitCurrent(ws.get()));
    // windowTitle() returns the raw title with its "[*]" placeholder. Whether the modified mark is
    // shown depends only on isWindowModified.
    QCOMPARE(ws->windowTitle(), QStringLiteral("hills.c[*] — Quorvel"));
    QVERIFY(!ws->isWindowModified());
    const int hills = RowOf(ws.get(), QStringLiteral("hills_map"));
    const int ramp = RowOf(ws.get(), QStringLiteral("ramp"));
    QVERIFY(hills >= 0 && ramp >= 0);
    // The stated array is chosen over the earlier guessed one, drawn, with its thumbnail.
    QCOMPARE(ws->ChosenRow(), std::optional<std::size_t>(hills));
    QCOMPARE(ws->PixelView->PictureSize(), QSize(3, 2));
    // Thumbnails() is indexed by list row, the same index that the tree items use.
    QVERIFY(!ws->Thumbnails().at(static_cast<std::size_t>(hills)).isNull());
    QVERIFY(!ws->ArrayList->topLevelItem(hills)->icon(TWorkspace::ColName).isNull());
    // Stated facts upright, guessed ones in italics, and the tooltip says which.
    QTreeWidgetItem* stated = ws->ArrayList->topLevelItem(hills);
    QTreeWidgetItem* guessed = ws->ArrayList->topLevelItem(ramp);
    QVERIFY(!stated->font(TWorkspace::ColFormat).italic());
    QVERIFY(stated->toolTip(TWorkspace::ColFormat).startsWith(QStringLiteral("Stated by the source")));
    QVERIFY(guessed->font(TWorkspace::ColFormat).italic());
    QVERIFY(guessed->toolTip(TWorkspace::ColFormat).startsWith(QStringLiteral("Guessed")));
    QCOMPARE(stated->text(TWorkspace::ColFormat), QStringLiteral("rgb565"));
    QCOMPARE(stated->text(TWorkspace::ColSize), QStringLiteral("3 x 2"));
    // The controls hold what was found.
    QCOMPARE(ws->Controls->SpinWidth->value(), 3);
    QCOMPARE(ws->Controls->SpinHeight->value(), 2);
    // 3 x 2 pixels at two bytes per RGB565 pixel make 12 bytes, exactly the descriptor's
    // data_size, so no bytes are left unread.
    QVERIFY(ws->PictureStatus->text().contains(QStringLiteral("Every one of the 12 bytes is read")));
  }

  void anotherSourceIsReadAsFound() {
    // The same array name in both: the second source's stated size, not the first's view.
    auto ws = OpenWorkspace();
    // The second SetSource follows the first without waiting, so the first reading is replaced
    // before it is drawn. Both define an array named p, and only the later source's 2 x 3 size may
    // show.
    ws->SetSource("#define P_WIDTH 4\n#define P_HEIGHT 2\n// RGB565\nconst uint16_t p[] = {1,2,3,4,5,6,7,8};\n", {});
    ws->SetSource("#define P_WIDTH 2\n#define P_HEIGHT 3\n// RGB565\nconst uint16_t p[] = {1,2,3,4,5,6};\n", {});
    QVERIFY(WaitCurrent(ws.get()));
    QCOMPARE(ws->PixelView->PictureSize(), QSize(2, 3));
    // The third source again reuses the name p, now stated as 3 x 1. Both the picture and the
    // width control must take the new size, not keep the earlier view.
    ws->SetSource("#define P_WIDTH 3\n#define P_HEIGHT 1\n// RGB565\nconst uint16_t p[] = {1,2,3};\n", {});
    QVERIFY(WaitCurrent(ws.get()));
    QCOMPARE(ws->PixelView->PictureSize(), QSize(3, 1));
    QCOMPARE(ws->Controls->SpinWidth->value(), 3);
  }

  // Each row gives a source, a format to read it as and the expected inspector lines. An empty
  // format or width 0 keeps the reading as found. An empty bit or palette means the label must
  // show "—", and an empty colour is not checked.
  void inspectorSaysWhatAPixelIsMadeOf_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("format");  // empty: as found
    QTest::addColumn<int>("width");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("bit");
    QTest::addColumn<QString>("palette");
    QTest::addColumn<QString>("colour");
    // 0xFE85 splits as R = 0xFE85 >> 11 = 31, G = (0xFE85 >> 5) & 0x3F = 52 and B = 0xFE85 & 0x1F
    // = 5. The expected #FFD329 matches widening by repeating the high bits: 52 << 2 | 52 >> 4 =
    // 211 (D3) and 5 << 3 | 5 >> 2 = 41 (29).
    QTest::newRow("rgb565 in 16-bit words") << QByteArray(kTwelveWords) << "rgb565" << 4 << QPoint(0, 0) << "0xFE85"
                                            << "R5 31/31  G6 52/63  B5 5/31"
                                            << ""
                                            << ""
                                            << "#FFD329, alpha 255";
    // The first two data bytes are 0x85 then 0xFE. Read low byte first, they give the same pixel
    // 0xFE85 as the word row, so the fields and colour are identical. The value line names the
    // first element and the whole pixel.
    QTest::newRow("rgb565 in bytes, low byte first")
        << QByteArray(kLvglSource) << "" << 0 << QPoint(0, 0) << "0x85 … (pixel 0xFE85)"
        << "R5 31/31  G6 52/63  B5 5/31"
        << ""
        << ""
        << "#FFD329, alpha 255";
    // 0x80 has only its top bit set, so the leftmost pixel of a row of eight is bit 7. The last
    // pixel of the second row, (7, 1), is bit 0 of the second byte 0x01.
    QTest::newRow("1-bit, leftmost pixel") << QByteArray(kMono) << "mono" << 8 << QPoint(0, 0) << "0x80"
                                           << "L1 1/1"
                                           << "bit 7 of the element: 1"
                                           << ""
                                           << "";
    QTest::newRow("1-bit, last pixel of the second row") << QByteArray(kMono) << "mono" << 8 << QPoint(7, 1) << "0x01"
                                                         << "L1 1/1"
                                                         << "bit 0 of the element: 1"
                                                         << ""
                                                         << "";
    // The palette takes the first 8 bytes, two entries of B, G, R, A each, so the indices start at
    // 0xA0 = 1010 0000. Pixel 0 is bit 7, which is 1, giving entry 1. Its bytes 00 00 FF FF give R
    // = FF, so the colour is #FF0000.
    QTest::newRow("indexed1, palette entry 1") << QByteArray(kIndexed) << "indexed1" << 8 << QPoint(0, 0) << "0xA0"
                                               << "index 1"
                                               << "bit 7 of the element: 1"
                                               << "entry 1 = #FF0000, alpha 255"
                                               << "#FF0000, alpha 255";
    // Pixel (1, 0) is the next bit, bit 6 of 0xA0, which is 0. That selects entry 0, whose bytes
    // are all zero apart from the alpha of 0xFF, so the colour is #000000.
    QTest::newRow("indexed1, palette entry 0") << QByteArray(kIndexed) << "indexed1" << 8 << QPoint(1, 0) << "0xA0"
                                               << "index 0"
                                               << "bit 6 of the element: 0"
                                               << "entry 0 = #000000, alpha 255"
                                               << "#000000, alpha 255";
  }
  void inspectorSaysWhatAPixelIsMadeOf() {
    QFETCH(QByteArray, source);
    QFETCH(QString, format);
    QFETCH(int, width);
    QFETCH(QPoint, pixel);
    auto ws = OpenWorkspace();
    ws->SetSource(source, QString());
    QVERIFY(WaitCurrent(ws.get()));
    if (!format.isEmpty()) Read(ws.get(), format, width);
    // On failure the message prints the reading status, which says why nothing was drawn.
    QVERIFY2(ws->PixelView->HasPicture(), qPrintable(ws->PictureStatus->text()));
    ws->InspectPixel(pixel);
    QCOMPARE(ws->Inspector->LabelPosition->text(), QStringLiteral("x %1, y %2").arg(pixel.x()).arg(pixel.y()));
    QTEST(ws->Inspector->LabelValue->text(), "value");
    QTEST(ws->Inspector->LabelFields->text(), "fields");
    QFETCH(QString, bit);
    QCOMPARE(ws->Inspector->LabelBit->text(), bit.isEmpty() ? QStringLiteral("—") : bit);
    QFETCH(QString, palette);
    QCOMPARE(ws->Inspector->LabelPalette->text(), palette.isEmpty() ? QStringLiteral("—") : palette);
    QFETCH(QString, colour);
    if (!colour.isEmpty()) QCOMPARE(ws->Inspector->LabelColour->text(), colour);
    QVERIFY(ws->Inspector->LabelLiteral->text().contains(QStringLiteral("line 1, column")) ||
            ws->Inspector->LabelLiteral->text().contains(QStringLiteral("line 4, column")));
  }

  void clickingAPixelSelectsItsWholeElements_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QRgb>("after");
    // In the LVGL source, pixel (1, 0) is bytes 2 and 3, 0x00 and 0xF8. Typing "0xE0, 0x07" over
    // the selection makes the word 0x07E0, which is pure green in RGB565.
    QTest::newRow("two bytes of one rgb565 pixel") << QByteArray(kLvglSource) << QPoint(1, 0) << "0x00, 0xF8"
                                                   << "0xE0, 0x07" << qRgb(0, 255, 0);
    // Here one pixel is one uint16_t literal. Replacing 0x001F, pure blue, with 0xFFFF must redraw
    // that pixel white.
    QTest::newRow("one 16-bit word") << QByteArray(
                                            "#define W_WIDTH 2\n#define W_HEIGHT 1\n"
                                            "const uint16_t w[] = { 0xF800, 0x001F };\n")
                                     << QPoint(1, 0) << "0x001F"
                                     << "0xFFFF" << qRgb(255, 255, 255);
  }
  void clickingAPixelSelectsItsWholeElements() {
    QFETCH(QByteArray, source);
    QFETCH(QPoint, pixel);
    auto ws = OpenWorkspace();
    // The window must be active before the click and the typing, otherwise focus changes and key
    // clicks have nowhere to go.
    QVERIFY(QTest::qWaitForWindowActive(ws.get()));
    ws->SetSource(source, QString());
    QVERIFY(WaitCurrent(ws.get()));
    // At zoom 8 each pixel is a large block, so the centre of PixelRect lands clearly inside the
    // intended pixel. The picture pane takes focus first, so the later check sees focus actually
    // move to the editor.
    ws->PixelView->SetZoom(8);
    ws->ScrollBox->setFocus();
    QTest::mouseClick(ws->PixelView, Qt::LeftButton, {}, ws->PixelView->PixelRect(pixel).center());
    QTEST(SelectedText(ws.get()), "selected");
    QCOMPARE(ws->PixelView->MarkedPixel(), std::optional<QPoint>(pixel));
    // The keyboard is in the editor: typing replaces the value and the picture follows.
    QTRY_VERIFY(ws->Editor->hasFocus());
    QFETCH(QString, typed);
    QTest::keyClicks(ws->Editor, typed);
    // Typing triggers a new reading. The loop waits until the text holds the typed value and the
    // workspace is current again, so the pixel checked below comes from the edited source.
    QTRY_VERIFY_WITH_TIMEOUT(ws->IsCurrent() && ws->Editor->text().contains(typed), 10000);
    const pixels::DecodedPicture& picture = *ws->Reading()->Result.Picture;
    // Pixels are stored row by row, so pixel (x, y) sits at y * Width + x.
    const pixels::Rgba c = picture.Image.Pixels[static_cast<std::size_t>(pixel.y() * picture.Image.Width + pixel.x())];
    QFETCH(QRgb, after);
    // An Rgba keeps red in its low byte, then green and then blue. The alpha in the top byte is
    // checked later in heightFollowsWidthUntilTyped.
    QCOMPARE(qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF), after);
  }

  void movingTheCaretMarksItsPixel() {
    auto ws = OpenWorkspace();
    ws->SetSource(kTwelveWords, QString());
    QVERIFY(WaitCurrent(ws.get()));
    Read(ws.get(), QStringLiteral("rgb565"), 4);
    int line = 0, index = 0;
    // Adding 2 to the offset puts the caret after the "0x" of 0x2222, inside the literal rather
    // than on the comma before it. lineIndexFromPosition turns that byte position into a
    // zero-based line and index.
    ws->Editor->lineIndexFromPosition(static_cast<int>(OffsetOf(ws.get(), QStringLiteral("0x2222"))) + 2, &line,
                                      &index);
    ws->Editor->setCursorPosition(line, index);
    // The editor tells of a caret move when it next updates its view.
    QTRY_COMPARE(ws->PixelView->MarkedPixel(), std::optional<QPoint>(QPoint(3, 1)));  // element 7 of a 4-wide picture
    // The label counts lines and columns from 1, while Scintilla counts them from 0, hence the + 1
    // on both.
    QCOMPARE(ws->CaretLabel->text(), QStringLiteral("Line %1, Col %2").arg(line + 1).arg(index + 1));
    QCOMPARE(ws->Inspector->LabelValue->text(), QStringLiteral("0x2222"));
  }

  void arrowKeysMoveThePixelCursor() {
    auto ws = OpenWorkspace();
    ws->SetSource(kTwelveWords, QString());
    QVERIFY(WaitCurrent(ws.get()));
    Read(ws.get(), QStringLiteral("rgb565"), 4);
    ws->ScrollBox->setFocus();
    // The words are in order 0xFE85 (0), 0xF800 (1) and so on. From (0, 0), a second Right gives
    // (1, 0) and Down gives (1, 1). At width 4 that is element 1 * 4 + 1 = 5, which is 0x0000.
    QTest::keyClick(ws->ScrollBox, Qt::Key_Right);  // first press: the cursor appears at (0, 0)
    QTest::keyClick(ws->ScrollBox, Qt::Key_Right);
    QTest::keyClick(ws->ScrollBox, Qt::Key_Down);
    QCOMPARE(ws->PixelView->MarkedPixel(), std::optional<QPoint>(QPoint(1, 1)));
    QCOMPARE(SelectedText(ws.get()), QStringLiteral("0x0000"));  // element 5
  }

  void zoomStepsAboutThePointer_data() {
    QTest::addColumn<bool>("pinch");
    QTest::newRow("Ctrl + wheel") << false;
    QTest::newRow("touchpad pinch") << true;
  }
  // The same check runs for two inputs. Each must move the zoom one step, from 4 to 6, and must
  // keep the pixel under the pointer in place by scrolling.
  void zoomStepsAboutThePointer() {
    QFETCH(bool, pinch);
    auto ws = OpenWorkspace();
    ws->resize(900, 600);
    // Larger than the pane at either zoom, so that it scrolls rather than being centred.
    QByteArray source = "#define S_WIDTH 160\n#define S_HEIGHT 160\n// RGB565\nconst uint16_t s[] = {";
    // Builds 25600 literals with a trailing comma before "}". Even at zoom 4 the picture is 640
    // pixels on a side, larger than the 600-pixel-high window.
    for (int i = 0; i < 160 * 160; ++i) source += QByteArray::number(i) + ",";
    ws->SetSource(source + "};\n", {});
    QVERIFY(WaitCurrent(ws.get()));
    ws->PixelView->SetZoom(4);
    // Lets the zoom change lay out and settle its scroll position before the pointer position is
    // measured.
    QApplication::processEvents();
    // The pixel under the pointer stays under it.
    const QPoint pixel(70, 60);
    const QPoint at = ws->PixelView->PixelRect(pixel).center();
    const QPoint onScreen = ws->PixelView->mapToGlobal(at);
    if (pinch) {
      // Two fingers and a relative value of 0.3 at the pixel's centre, with local, scene and
      // global points given.
      QNativeGestureEvent zoom(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(at),
                               QPointF(at), QPointF(onScreen), 0.3, QPointF());
      QApplication::sendEvent(ws->PixelView, &zoom);
    } else {
      // An angle delta of 120 is one standard wheel notch. Ctrl turns it into a zoom step instead
      // of a scroll.
      QWheelEvent wheel(QPointF(at), QPointF(onScreen), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(ws->PixelView, &wheel);
    }
    QCOMPARE(ws->PixelView->Zoom(), 6);
    QApplication::processEvents();
    // The saved global point is mapped back after the zoom and the scroll it causes. It must still
    // fall on pixel (70, 60).
    const QPoint under = ws->PixelView->mapFromGlobal(onScreen);
    QCOMPARE(ws->PixelView->PixelAt(under), std::optional<QPoint>(pixel));
  }

  void heightFollowsWidthUntilTyped() {
    auto ws = OpenWorkspace();
    ws->SetSource(kTwelveWords, QString());
    QVERIFY(WaitCurrent(ws.get()));
    Read(ws.get(), QStringLiteral("rgb565"), 4);
    // 12 words at width 4 fill exactly three rows, and 12 words * 2 bytes = 24 bytes are all read.
    QCOMPARE(ws->Controls->SpinHeight->value(), 3);
    QVERIFY(ws->PictureStatus->text().contains(QStringLiteral("Every one of the 24 bytes is read")));
    // Width + 1 from the keys: 12 pixels on rows of 5 leave a partial third row.
    ws->ActWider->trigger();
    QVERIFY(WaitCurrent(ws.get()));
    // Width 5 needs ceil(12 / 5) = 3 rows. That is 15 pixels, 3 of them without a word, which is 3
    // * 2 = 6 missing bytes.
    QCOMPARE(ws->Controls->SpinWidth->value(), 5);
    QCOMPARE(ws->Controls->SpinHeight->value(), 3);
    QCOMPARE(ws->PixelView->PictureSize(), QSize(5, 3));
    QCOMPARE(ws->PictureStatus->text(),
             QStringLiteral("5 x 3 pixels, rgb565. The last row is partial: 3 of its 5 pixels have no bytes (6 bytes "
                            "missing)."));
    const pixels::DecodedPicture& picture = *ws->Reading()->Result.Picture;
    // Index 11 is 2 * 5 + 1, which is (1, 2), the twelfth and last word. Index 12 is (2, 2), the
    // first pixel with no source element.
    QCOMPARE(picture.SourceElement[11], 11u);                      // (1, 2): the last word
    QCOMPARE(picture.SourceElement[12], pixels::NoSourceElement);  // (2, 2): no bytes
    QCOMPARE(picture.Image.Pixels[12] >> 24, 0u);                  // drawn transparent
    // A typed height stays; the bytes it leaves are counted.
    ws->Controls->SpinHeight->setValue(2);
    QVERIFY(WaitCurrent(ws.get()));
    ws->ActNarrower->trigger();
    ws->ActNarrower->trigger();
    QVERIFY(WaitCurrent(ws.get()));
    QCOMPARE(ws->Controls->SpinWidth->value(), 3);
    QCOMPARE(ws->Controls->SpinHeight->value(), 2);
    QVERIFY2(ws->PictureStatus->text().contains(QStringLiteral("12 of the 24 bytes are read; the last 12 are unused")),
             qPrintable(ws->PictureStatus->text()));
    // Height 0 follows again.
    ws->Controls->SpinHeight->setValue(0);
    QVERIFY(WaitCurrent(ws.get()));
    QCOMPARE(ws->Controls->SpinHeight->value(), 4);
  }

  void formatFilterKeepsTheChoice() {
    // Runs on a standalone TReadingControls with no workspace, so only the controls' own logic is
    // tested.
    TReadingControls controls;
    const int index = controls.ComboFormat->findData(QStringLiteral("rgb565"));
    controls.ComboFormat->setCurrentIndex(index);
    // The filter keeps the current choice, rgb565, at the head of the list even though it does not
    // match "indexed". View() still reports the chosen format.
    controls.FormatFilter->setText(QStringLiteral("indexed"));
    QStringList shown;
    for (int i = 0; i < controls.ComboFormat->count(); ++i) shown << controls.ComboFormat->itemData(i).toString();
    QCOMPARE(shown, (QStringList{"rgb565", "indexed1", "indexed2", "indexed4", "indexed8"}));
    QCOMPARE(controls.View().Format, std::string("rgb565"));
    QVERIFY(controls.ComboFormat->itemText(0).contains(QStringLiteral("RRRRRGGGGGGBBBBB")));
    // The swap-bytes box is folded into the format name that View() reports, so a swapped rgb565
    // comes out as "rgb565be".
    controls.CheckSwapBytes->setChecked(true);
    QCOMPARE(controls.View().Format, std::string("rgb565be"));
  }

  void savesTheSourceAndKeepsTheOldFileOnFailure() {
    const QString path = WriteTemp(QStringLiteral("saved.c"), kTwelveWords);
    auto ws = OpenWorkspace();
    QVERIFY(ws->OpenFile(path));
    QVERIFY(WaitCurrent(ws.get()));
    ws->Editor->setCursorPosition(0, 0);
    // Types at the very start of the file, so the expected saved bytes are this prefix followed by
    // the original source.
    QTest::keyClicks(ws->Editor, "/* edited */ ");
    QVERIFY(ws->isWindowModified());
    // Ctrl+S: to the file it came from.
    QTest::keySequence(ws.get(), QKeySequence::Save);
    QCOMPARE(ReadFile(path), QByteArray("/* edited */ ") + kTwelveWords);
    QVERIFY(!ws->isWindowModified());
    QVERIFY(GuiFixture::errorBoxes.empty());
    // A name that cannot take a file: an error box, nothing written, still modified.
    QTest::keyClicks(ws->Editor, "x");
    // A directory named like a C file cannot be opened for writing. AnswerNextDialog queues it as
    // the reply to the Save As dialog.
    const QString folder = GuiFixture::TempDir() + QStringLiteral("/folder.c");
    QVERIFY(QDir().mkdir(folder));
    AnswerNextDialog(folder);
    ws->ActSaveAs->trigger();
    QCOMPARE(GuiFixture::errorBoxes.size(), std::size_t(1));
    QVERIFY(GuiFixture::errorBoxes[0].text.contains(QStringLiteral("folder.c")));
    QVERIFY(ws->isWindowModified());
    // The failed Save As writes nothing anywhere and leaves the earlier file exactly as it was
    // last saved.
    QCOMPARE(ReadFile(path), QByteArray("/* edited */ ") + kTwelveWords);
    // The workspace still names the original file as an absolute path, so the next plain save goes
    // back there.
    QCOMPARE(ws->FileName(), QFileInfo(path).absoluteFilePath());
  }

  void aModifiedSourceAsksBeforeItIsDropped_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opened");
    QTest::newRow("cancel keeps it") << int(TWorkspace::DropAnswer::Cancel) << false;
    QTest::newRow("discard drops it") << int(TWorkspace::DropAnswer::Discard) << true;
  }
  // Each row gives the scripted answer and whether OpenFile should then succeed. The answer is
  // converted back to a DropAnswer inside the hook.
  void aModifiedSourceAsksBeforeItIsDropped() {
    QFETCH(int, answer);
    QFETCH(bool, opened);
    const QString other = WriteTemp(QStringLiteral("other.c"), kMono);
    auto ws = OpenWorkspace();
    // The third argument makes this unsaved source count as modified, which is what makes OpenFile
    // ask before dropping it.
    ws->SetSource(kTwelveWords, QString(), true);
    QStringList asked;
    // The hook records each name it is asked about and returns the row's answer. init clears
    // AskDrop before each test, so this script applies only here.
    TWorkspace::AskDrop = [&](const QString& name) {
      asked << name;
      return static_cast<TWorkspace::DropAnswer>(answer);
    };
    QCOMPARE(ws->OpenFile(other), opened);
    // A source with no file name is offered as "Untitled".
    QCOMPARE(asked, QStringList{QStringLiteral("Untitled")});
    // After Cancel the old text must still be in the editor. After Discard it must have been
    // replaced.
    QCOMPARE(ws->Editor->text() == QString::fromLatin1(kTwelveWords), !opened);
  }

  void aPictureBecomesAnUnsavedSource() {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    const QString png = GuiFixture::TempDir() + QStringLiteral("/leaf.png");
    QVERIFY(image.save(png));
    // Answers the picture dialog with rgb565 in the lvgl form without showing it. The hook is
    // cleared straight after OpenFile, so it answers only this one open.
    TPictureSourceDialog::Script = [](const TPictureSourceDialog& dialog) {
      return std::optional(TPictureSourceDialog::Answer{QStringLiteral("rgb565"), QStringLiteral("lvgl")});
    };
    auto ws = OpenWorkspace();
    QVERIFY(ws->OpenFile(png));
    TPictureSourceDialog::Script = nullptr;
    QVERIFY(WaitCurrent(ws.get()));
    // The generated source has no file behind it, so it counts as modified and has an empty file
    // name until it is saved.
    QVERIFY(ws->isWindowModified());
    QVERIFY(ws->FileName().isEmpty());
    QCOMPARE(ws->PixelView->PictureSize(), QSize(4, 3));
    // The generated text must itself be an LVGL descriptor that states RGB565 for the 4 x 3
    // picture.
    QVERIFY(ws->Editor->text().contains(QStringLiteral("LV_COLOR_FORMAT_RGB565")));
  }

  void routesOnlyWhatCompileWouldNotDraw_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("workspace");
    QTest::newRow("LVGL descriptor") << QByteArray(kLvglSource) << true;
    QTest::newRow("rgb565 words with stated size")
        << QByteArray("// 2 x 1, RGB565\n#define W_WIDTH 2\n#define W_HEIGHT 1\nconst uint16_t w[] = {1, 2};\n")
        << true;
    QTest::newRow("XBM") << QByteArray(
                                "#define x_width 8\n#define x_height 1\nstatic unsigned char x_bits[] = {0x0f};\n")
                         << true;
    QTest::newRow("RGB888 bytes") << QByteArray(
                                         "#define A_WIDTH 2\n#define A_HEIGHT 1\n"
                                         "const unsigned char a[] = {0x10,0x20,0x30, 0x40,0x50,0x60};\n")
                                  << false;
    QTest::newRow("no array") << QByteArray("int main(void) { return 0; }\n") << false;
  }
  // OpensInWorkspace decides from the file's content alone. It is expected to accept the LVGL
  // descriptor, the stated rgb565 words and the XBM, and to refuse the RGB888 bytes and the source
  // with no array.
  void routesOnlyWhatCompileWouldNotDraw() {
    QFETCH(QByteArray, content);
    const QString path = WriteTemp(QStringLiteral("routed.c"), content);
    QTEST(OpensInWorkspace(path), "workspace");
  }

  void darkPaletteKeepsTheWorkspaceReadable() {
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    // The dim text colours are set on purpose. By the contrast lambdas below, 0x80 on 0x1e is
    // about 4.2 and 0x70 on 0x2b is about 2.9, both under 4.5, so they pass only if the workspace
    // raises them.
    dark.setColor(QPalette::Text, QColor(0x80, 0x80, 0x80));  // too dim on purpose: it is raised
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0x70, 0x70, 0x70));  // likewise
    dark.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
    dark.setColor(QPalette::ButtonText, QColor(0xe0, 0xe0, 0xe0));
    dark.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    const QPalette saved = QApplication::palette();
    QApplication::setPalette(dark);
    auto ws = OpenWorkspace();
    ws->SetSource(kLvglSource, QString());
    QVERIFY(WaitCurrent(ws.get()));
    // The sRGB relative luminance. For example, 0x1e becomes 30 / 255 = 0.118, and ((0.118 +
    // 0.055) / 1.055)^2.4 is about 0.013, well under the 0.05 used here for "dark".
    const auto luminance = [](const QColor& c) {
      const auto f = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
      return 0.2126 * f(c.redF()) + 0.7152 * f(c.greenF()) + 0.0722 * f(c.blueF());
    };
    // The contrast ratio runs from 1 for equal colours up to 21 for black on white. 4.5 is the
    // usual minimum for body text.
    const auto contrast = [&](const QColor& a, const QColor& b) {
      const double la = luminance(a), lb = luminance(b);
      return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    auto* lexer = qobject_cast<QsciLexerCPP*>(ws->Editor->lexer());
    QVERIFY(lexer);
    const QColor paper = lexer->paper(QsciLexerCPP::Default);
    QVERIFY(luminance(paper) < 0.05);  // the palette's dark base, not a white page
    // Checks each C++ lexer style that ordinary source uses against the editor's own paper colour,
    // not against the palette.
    for (int style :
         {int(QsciLexerCPP::Default), int(QsciLexerCPP::Number), int(QsciLexerCPP::Comment), int(QsciLexerCPP::Keyword),
          int(QsciLexerCPP::PreProcessor), int(QsciLexerCPP::Identifier), int(QsciLexerCPP::DoubleQuotedString)}) {
      const double ratio = contrast(lexer->color(style), paper);
      QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("style %1: %2").arg(style).arg(ratio)));
    }
    // The list, the inspector and the controls: text on their own background, as drawn.
    const struct {
      const char* what;
      QWidget* widget;
      QPalette::ColorRole text, background;
    } panes[] = {{"list", ws->ArrayList, QPalette::Text, QPalette::Base},
                 {"inspector", ws->Inspector->LabelValue, QPalette::WindowText, QPalette::Window},
                 {"reading status", ws->PictureStatus, QPalette::WindowText, QPalette::Window},
                 {"width", ws->Controls->SpinWidth, QPalette::Text, QPalette::Base},
                 {"swap bytes", ws->Controls->CheckSwapBytes, QPalette::WindowText, QPalette::Window}};
    // Each pane is checked with the roles it really paints with: Text on Base for the list and the
    // spin box, WindowText on Window for the labels and the check box.
    for (const auto& pane : panes) {
      const QPalette pal = pane.widget->palette();
      QVERIFY2(luminance(pal.color(pane.background)) < 0.05, pane.what);  // still dark
      const double ratio = contrast(pal.color(pane.text), pal.color(pane.background));
      QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(pane.what)).arg(ratio)));
    }
    // A list row as painted: its name's pixels reach the raised text colour's contrast.
    const QImage list = ws->ArrayList->viewport()->grab().toImage();
    const QRect row = ws->ArrayList->visualItemRect(ws->ArrayList->topLevelItem(RowOf(ws.get(), "ramp")));
    double best = 1;
    for (int y = row.top(); y <= row.bottom(); ++y)
      for (int x = row.left() + 44; x < row.left() + 120 && x < list.width(); ++x)
        best = std::max(best, contrast(list.pixelColor(x, y), ws->ArrayList->palette().color(QPalette::Base)));
    QVERIFY2(best >= 4.5, qPrintable(QString::number(best)));
    // The checkerboard under transparent pixels is dark too.
    const auto [light, darker] = ws->PixelView->CheckerColours();
    QVERIFY(light.lightness() < 128 && darker.lightness() < light.lightness());

    // Back to a light theme while the window is open: the colours follow.
    QApplication::setPalette(saved);
    QVERIFY(luminance(lexer->paper(QsciLexerCPP::Default)) > 0.5);
    QVERIFY(ws->PixelView->CheckerColours().first.lightness() >= 128);
  }

  void thePicturePaneShowsItHasTheKeys() {
    auto ws = OpenWorkspace();
    QVERIFY(QTest::qWaitForWindowActive(ws.get()));
    ws->SetSource(kTwelveWords, QString());
    QVERIFY(WaitCurrent(ws.get()));
    // Samples the pane's left edge at half its height, where the focus frame is drawn.
    const auto frame = [&] { return ws->ScrollBox->grab().toImage().pixelColor(0, ws->ScrollBox->height() / 2); };
    ws->Editor->setFocus();
    QTRY_VERIFY(ws->Editor->hasFocus());
    // With the editor focused, the picture pane's edge must not carry the Highlight colour. Once
    // the pane takes focus, it must.
    QVERIFY(frame() != ws->palette().color(QPalette::Highlight));
    ws->ScrollBox->setFocus();
    QTRY_VERIFY(ws->ScrollBox->hasFocus());
    QCOMPARE(frame(), ws->palette().color(QPalette::Highlight));
    ws->Editor->setFocus();
    // QTRY is used because the frame is repainted only after the focus change has been handled.
    QTRY_VERIFY(frame() != ws->palette().color(QPalette::Highlight));
  }

  void fitsSmallScreens_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("1280 x 720") << QSize(1280, 720);
    QTest::newRow("1280 x 720 less a title bar and a panel") << QSize(1280, 650);
  }
  void fitsSmallScreens() {
    // Run at QT_SCALE_FACTOR=2 too: 1280 x 720 is then a 2560 x 1440 screen.
    QFETCH(QSize, size);
    auto ws = OpenWorkspace();
    ws->SetSource(kLvglSource, QString());
    QVERIFY(WaitCurrent(ws.get()));
    ws->resize(size);
    // QTRY_COMPARE waits for the resize to take effect. A pane whose minimum size is too large
    // would keep the window bigger and fail here.
    QTRY_COMPARE(ws->size(), size);  // no minimum of the panes holds the window larger
    // Fit zoom, plus a chosen pixel at (2, 1), the bottom-right pixel of the 3 x 2 picture, puts
    // the panes in their working state before they are measured.
    ws->PixelView->SetZoom(TPixelView::Fit);
    ws->ChoosePixel(QPoint(2, 1));
    QApplication::processEvents();
    // Builds the failure message: the widget's object name, its size and the minimum size it asks
    // for.
    const auto why = [](QWidget* w) {
      return QStringLiteral("%1: %2 x %3, wants %4 x %5")
          .arg(w->objectName())
          .arg(w->width())
          .arg(w->height())
          .arg(w->minimumSizeHint().width())
          .arg(w->minimumSizeHint().height());
    };
    // Each pane shown, with room for what it is for.
    const int line = ws->fontMetrics().height();
    const struct {
      QWidget* pane;
      QSize least;
    } panes[] = {{ws->ScrollBox->viewport(), QSize(200, 150)},       // the picture
                 {ws->ArrayList->viewport(), QSize(200, 3 * line)},  // three rows at least
                 {ws->Editor, QSize(300, 10 * line)},                // ten lines at least
                 {ws->Controls, ws->Controls->minimumSizeHint()},
                 {ws->Inspector, ws->Inspector->minimumSizeHint()}};
    for (const auto& pane : panes) {
      QVERIFY2(pane.pane->isVisible(), qPrintable(pane.pane->objectName()));
      QVERIFY2(pane.pane->width() >= pane.least.width() && pane.pane->height() >= pane.least.height(),
               qPrintable(why(pane.pane)));
      // Inside the window, not pushed past its edge.
      const QRect inWindow(pane.pane->mapTo(ws.get(), QPoint(0, 0)), pane.pane->size());
      QVERIFY2(ws->rect().contains(inWindow), qPrintable(why(pane.pane)));
    }
    // Every control of the reading controls and every line of the inspector whole: inside its
    // pane and as wide as it asks.
    QList<QWidget*> controls;
    for (QWidget* w : ws->Controls->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) controls << w;
    for (QWidget* w : ws->Inspector->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) controls << w;
    QVERIFY(controls.size() > 10);
    for (QWidget* w : controls) {
      if (!w->isVisibleTo(ws.get())) continue;
      QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), qPrintable(why(w)));
      QVERIFY2(w->width() >= w->minimumSizeHint().width() && w->height() >= w->minimumSizeHint().height(),
               qPrintable(why(w)));
      // A label without word wrap must be as wide as its size hint, so its text is never cut off.
      if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap())
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(why(w) + QLatin1Char(' ') + label->text()));
    }
  }

  void aLargeTextIsTakenWholeOrNotAtAll() {
    // Over two slices, with the caret (the editor's gap) inside the first.
    QsciScintilla editor;
    // The text is longer than one slice. Every 4093rd byte becomes one of twenty marker letters,
    // so a slice copied out of order or from the wrong place would change the result.
    QByteArray text(static_cast<qsizetype>(TEditorSnapshot::SliceBytes + 12345), 'a');
    for (qsizetype i = 0; i < text.size(); i += 4093) text[i] = static_cast<char>('b' + (i / 4093) % 20);
    editor.setText(QString::fromLatin1(text));
    // Moving the caret to 100 and inserting there puts Scintilla's gap in the first slice. The
    // same insertion is made in the expected bytes.
    editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 100L);
    editor.SendScintilla(QsciScintillaBase::SCI_ADDTEXT, 1UL, "Z");
    text.insert(100, 'Z');
    TEditorSnapshot snapshot(&editor, nullptr);
    std::optional<std::string> taken;
    snapshot.Take([&](std::string t) { taken = std::move(t); });
    // Take returns before copying anything: the snapshot reports Taking and has not yet called
    // back. The copy only arrives once later events are processed.
    QVERIFY(snapshot.Taking() && !taken);  // in slices, between events
    QTRY_VERIFY(taken.has_value());
    QVERIFY(*taken == text.toStdString());
    // A change while it is taken: no copy of a text that mixes the old and the new.
    taken.reset();
    snapshot.Take([&](std::string t) { taken = std::move(t); });
    // An edit while the slices are pending must end the take. Taking turns false, and the callback
    // is never called, even after 20 rounds of events.
    editor.SendScintilla(QsciScintillaBase::SCI_ADDTEXT, 1UL, "Y");
    QVERIFY(!snapshot.Taking());
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();  // where the slices would come
    QVERIFY(!taken);
  }

  void tabOrderFollowsTheLayoutAndEveryControlHasAName() {
    auto ws = OpenWorkspace();
    // The tab order follows the layout: find bar, list, editor, picture, reading controls.
    const QList<QWidget*> expected{ws->FindEdit,
                                   ws->LineSpin,
                                   ws->ArrayList,
                                   ws->Editor,
                                   ws->ScrollBox,
                                   ws->Controls->FormatFilter,
                                   ws->Controls->ComboFormat,
                                   ws->Controls->SpinWidth,
                                   ws->Controls->SpinHeight,
                                   ws->Controls->SpinStride,
                                   ws->Controls->CheckSwapBytes};
    // Walks the focus chain once around from FindEdit, since the chain is circular. Only the first
    // sighting of each expected widget is recorded, so each must appear at its index in the
    // expected list.
    QList<QWidget*> order;
    QWidget* w = ws->FindEdit;
    do {
      if (expected.contains(w) && !order.contains(w)) order << w;
      w = w->nextInFocusChain();
    } while (w != ws->FindEdit);
    for (int i = 0; i < expected.size(); ++i)
      QVERIFY2(order.indexOf(expected[i]) == i, qPrintable(expected[i]->objectName()));
    // Every visible widget that takes Tab focus needs an accessible name. The line edit inside a
    // spin box is skipped, since the spin box itself is checked.
    for (QWidget* w : ws->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(ws.get()) || !(w->focusPolicy() & Qt::TabFocus)) continue;
      if (w->parentWidget() && qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;  // a spin box's edit
      QVERIFY2(!w->accessibleName().isEmpty(),
               qPrintable(w->objectName() + QLatin1Char(' ') + QLatin1String(w->metaObject()->className())));
    }
  }
};

// QTEST_MAIN provides main() for the WorkspaceTest slots. The .moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(WorkspaceTest)
#include "WorkspaceTest.moc"
