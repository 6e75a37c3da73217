// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>
#include <QAbstractItemView>
#include <Qsci/qsciscintilla.h>

#include "GuiFixture.h"
#include "Startup.h"
#include "TApplication.h"
#include "Unit1.h"
#include "Unit2.h"
#include "ValueStore.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Reads the render window's canvas as one packed colour for comparison with Color or the named
// colours.
std::uint32_t ScreenPixel(int x, int y) { return ImageForm->SCREEN->Canvas().Pixel(x, y); }

// Packs r, g and b the same way the canvas stores them, through Rgb::Color.
std::uint32_t Color(int r, int g, int b) { return Rgb{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)}.Color(); }

/// A C array of `pixels` RGB triples, pixel k = (k mod 256, k div 256 mod 256, 7), 12 literals a line.
QString GeneratedSource(int pixels) {
  QString text = QStringLiteral("const unsigned char tex[] = {\n");
  for (int k = 0; k < pixels; ++k) {
    // Pixel k is written as three literals. For example, k = 2100 gives "0x34, 0x08, 0x07,",
    // because 2100 = 8 * 256 + 52 and 52 is 0x34.
    text += QStringLiteral("0x%1, 0x%2, 0x07,").arg(k & 255, 2, 16, QLatin1Char('0')).arg((k >> 8) & 255, 2, 16, QLatin1Char('0'));
    // A line ends after every fourth pixel, so each full line holds 12 literals.
    text += (k % 4 == 3) ? QStringLiteral("\n") : QStringLiteral(" ");
  }
  return text + QStringLiteral("};\n");
}

std::int32_t Le32(const QByteArray& bytes, int at) {
  // Reads a little-endian 32-bit value at byte offset at. The top byte is widened to unsigned
  // before its shift by 24, so a high bit cannot overflow an int.
  return static_cast<std::int32_t>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8 |
                                   static_cast<std::uint8_t>(bytes[at + 2]) << 16 |
                                   static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24);
}

// Test data paths are built under the folder named by the QUORVEL_TEST_DATA macro.
QString DataFile(const char* name) { return QStringLiteral(QUORVEL_TEST_DATA "/") + QString::fromLatin1(name); }

}  // namespace

class TextureCommandsTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { GuiFixture::InitOnce(); }
  void init() { GuiFixture::StartForms(); }
  void cleanup() { GuiFixture::StopForms(); }

  // Compile writes this exact log and then draws at 256 x 256. The merged size of 21 bytes is the
  // length of the source text "{ 0x10, 0x20, 0x30 };".
  void compileLogsExactlyAndDraws() {
    GuiFixture::SetSource(QStringLiteral("{ 0x10, 0x20, 0x30 };"));
    Click(MForm->BtnVerifyCheck);
    QCOMPARE(MForm->PageControl->currentIndex(), 2);
    QCOMPARE(GuiFixture::LogText(),
             std::string("\r\n"
                         "---------------------------------------------------- \r\n"
                         "- Quorvel hex literal parser v0.6.0 \r\n"
                         "- Written by the Quorvel developers \r\n"
                         "\r\n"
                         "- Initializing Engine ... \r\n"
                         "- Checked buffer 1048576 bytes was cleared.\r\n"
                         "- Checking source code .. \r\n"
                         "- Parsed code loads on memory ... \r\n"
                         "- It may be takes long time if data size is large ! \r\n"
                         "\r\n"
                         "- Merged data size is 21 bytes.\r\n"
                         "- It will be do parsing for image data. \r\n"
                         "- It also may be takes long time if data size is large !!\r\n"
                         "- Parsing progress succefuly finished .\r\n"
                         "- Total Data size is 3bytes.\r\n"
                         "\r\n"));
    QVERIFY(Store().IsParsed);
    QCOMPARE(Store().ValueCount, 3);
    // The completed pass went on to draw at 256 x 256.
    QCOMPARE(ScreenPixel(0, 0), Color(16, 32, 48));
    // Pixel 1 has no values in the store and is drawn black.
    QCOMPARE(ScreenPixel(1, 0), Color(0, 0, 0));
    QCOMPARE(ImageForm->SCREEN->Width(), 256);
    QCOMPARE(ImageForm->size(), QSize(256, 256));
    QVERIFY(MForm->BtnSaveBitmap->isEnabled());
    QVERIFY(MForm->BtnSaveToTXTR->isEnabled());
    QVERIFY(GuiFixture::errorBoxes.empty());
  }

  void compileOfAnEmptyEditorFindsNoSource() {
    GuiFixture::SetSource(QStringLiteral("0x1, 0x2, 0x3,"));
    Click(MForm->BtnVerifyCheck);
    MForm->BtnClearSource->click();
    // The width is changed to 64 before the second Compile, so the width staying 256 shows nothing
    // was resized.
    MForm->SCREEN_WIDTH_EDIT->setText(QStringLiteral("64"));
    Click(MForm->BtnVerifyCheck);
    const QStringList lines = GuiFixture::LogLines();
    QCOMPARE(lines.mid(lines.size() - 4), QStringList({"- Checking source code .. ", "",
                                                       "[EMERGENCY ERROR] : There is no source availed to do check.", ""}));
    QVERIFY(!Store().IsParsed);
    QCOMPARE(Store().ValueCount, 3); // the count keeps its value
    QCOMPARE(Store().ValueBuffer[0], 0); // the store was reset
    QCOMPARE(ImageForm->SCREEN->Width(), 256); // nothing drawn or resized
    QCOMPARE(ScreenPixel(0, 0), Color(1, 2, 3));
    QVERIFY(MForm->BtnSaveBitmap->isEnabled()); // the save buttons keep their state
  }

  void conversionErrorShowsTheBoxAndKeepsTheLastParse() {
    GuiFixture::SetSource(QStringLiteral("0x1, 0x2, 0x3,"));
    Click(MForm->BtnVerifyCheck);
    // The third literal holds a non-ASCII character. Compile stops there and shows one error box.
    GuiFixture::SetSource(QString::fromUtf8("0x5, 0x6, 0xA\u2030, 0x7,"));
    Click(MForm->BtnVerifyCheck);
    QCOMPARE(GuiFixture::errorBoxes.size(), std::size_t(1));
    QCOMPARE(GuiFixture::errorBoxes[0].caption, QStringLiteral("Quorvel"));
    // The box quotes the literal with a "$" prefix and a lower-case digit, as the converter
    // received it.
    QCOMPARE(GuiFixture::errorBoxes[0].text, QString::fromUtf8("'$a\u2030' is not a valid integer value."));
    QVERIFY(Store().IsParsed);
    QCOMPARE(Store().ValueCount, 3);
    // The values before the bad literal are written (5 and 6), and its slot reads 0. ValueCount
    // keeps the 3 from the earlier completed pass, and IsParsed stays true.
    QCOMPARE(Store().ValueBuffer[0], 5);
    QCOMPARE(Store().ValueBuffer[1], 6);
    QCOMPARE(Store().ValueBuffer[2], 0);
    QCOMPARE(ScreenPixel(0, 0), Color(1, 2, 3)); // nothing drawn
    // The log ends at the parsing line, with no success line, and the screen keeps the earlier
    // drawing.
    QCOMPARE(GuiFixture::LogLines().last(), QStringLiteral("- It also may be takes long time if data size is large !!"));

    // Before any completed pass the error leaves IsParsed False.
    GuiFixture::StopForms();
    GuiFixture::StartForms();
    // Fresh forms mean no pass has completed yet. This time the error leaves IsParsed false and
    // the count at 0.
    GuiFixture::SetSource(QString::fromUtf8("0x\u2039,"));
    Click(MForm->BtnVerifyCheck);
    QVERIFY(!Store().IsParsed);
    QCOMPARE(Store().ValueCount, 0);
  }

  void pixelsLandByWidth_data() {
    QTest::addColumn<QString>("width");
    QTest::addColumn<QPoint>("pixel8");
    QTest::addColumn<int>("screenWidth");
    // pixel8 is where pixel 8 lands. With W = 4, it lands at column 8 mod 4 = 0, row 8 div 4 = 2.
    QTest::newRow("W=4") << "4" << QPoint(0, 2) << 4;
    QTest::newRow("W=1") << "1" << QPoint(0, 8) << 1;
    // A width of 0 or below places one pixel per row, as a width of 1 does, but the screen reports
    // the width as typed.
    QTest::newRow("W=0") << "0" << QPoint(0, 8) << 0;
    QTest::newRow("W=-3") << "-3" << QPoint(0, 8) << -3;
    // "$10" is read as hex 16, so pixel 8 stays on row 0.
    QTest::newRow("W=$10") << "$10" << QPoint(8, 0) << 16;
    // An empty width falls back to 256, and the edit is filled with that value.
    QTest::newRow("empty W") << "" << QPoint(8, 0) << 256;
  }
  void pixelsLandByWidth() {
    QFETCH(QString, width);
    QFETCH(QPoint, pixel8);
    QFETCH(int, screenWidth);
    // Nine pixels, numbered 0 to 8; Compile runs before the edits change, and View then draws with
    // them.
    GuiFixture::SetSource(GeneratedSource(9));
    Click(MForm->BtnVerifyCheck);
    MForm->SCREEN_WIDTH_EDIT->setText(width);
    MForm->SCREEN_HEIGHT_EDIT->setText(QStringLiteral("32"));
    Click(MForm->BtnShowData);
    QVERIFY(GuiFixture::errorBoxes.empty());
    QCOMPARE(ImageForm->SCREEN->Width(), screenWidth);
    QCOMPARE(ImageForm->SCREEN->Height(), 32);
    if (width.isEmpty()) QCOMPARE(MForm->SCREEN_WIDTH_EDIT->text(), QStringLiteral("256"));
    QCOMPARE(ScreenPixel(pixel8.x(), pixel8.y()), Color(8, 0, 7));
    QCOMPARE(ScreenPixel(0, 0), Color(0, 0, 7));
    // The tenth pixel is the one the pixel view adds: black entries past the store.
    const QSize display = QGuiApplication::primaryScreen()->size();
    // The test expects black at the far corner of the primary screen's size, even though H is only
    // 32.
    QCOMPARE(ScreenPixel(display.width() - 1, display.height() - 1), clBlack);
    // Where the surface is wider than the display, the column just past the display width stays
    // white.
    if (display.width() < SurfaceSize) QCOMPARE(ScreenPixel(display.width(), 0), clWhite);  // never filled
  }

  void widthBeyondTheSurfaceDrawsItsColumnsOnly() {
    // 2101 pixels, one more than a 2100-wide row, so the last pixel starts row 1.
    GuiFixture::SetSource(GeneratedSource(2101));
    MForm->SCREEN_WIDTH_EDIT->setText(QStringLiteral("2100"));
    MForm->SCREEN_HEIGHT_EDIT->setText(QStringLiteral("4000"));
    Click(MForm->BtnVerifyCheck);
    QCOMPARE(ImageForm->SCREEN->Width(), 2100);
    QCOMPARE(ImageForm->SCREEN->Height(), 4000);
    // Column 2047 of row 0 holds pixel 2047, which is 255 and 7 in its first two bytes.
    QCOMPARE(ScreenPixel(2047, 0), Color(2047 & 255, 2047 >> 8, 7));
    // Rows advance by the full width of 2100, so row 1 starts with pixel 2100 even though its
    // columns are not all drawn.
    QCOMPARE(ScreenPixel(0, 1), Color(2100 & 255, 2100 >> 8, 7));
  }

  void viewBeforeAnyCompileRefuses() {
    MForm->SCREEN_WIDTH_EDIT->setText(QStringLiteral("100"));
    MForm->SCREEN_HEIGHT_EDIT->setText(QStringLiteral("50"));
    // View before any Compile resizes the screen to 100 x 50. It then logs a refusal, keeps the
    // grey picture, and leaves Save Bitmap disabled.
    Click(MForm->BtnShowData);
    QCOMPARE(MForm->PageControl->currentIndex(), 2);
    QCOMPARE(GuiFixture::LogLines().last(), QStringLiteral("[!] Can not draw image before parsing ."));
    QCOMPARE(ImageForm->SCREEN->Width(), 100); // the resize happened first
    QCOMPARE(ImageForm->size(), QSize(100, 50));
    QCOMPARE(ScreenPixel(0, 40), clGray); // the picture is kept
    QVERIFY(!MForm->BtnSaveBitmap->isEnabled());
  }

  void initScreenClearsToGreyAndKeepsTheRest() {
    GuiFixture::SetSource(GeneratedSource(9));
    Click(MForm->BtnVerifyCheck);
    // Preset 1 is 64, so View draws at 64 x 64 before the reset.
    MForm->ComboPresetResolution->setCurrentIndex(1);
    Click(MForm->BtnShowData);
    const std::string log = GuiFixture::LogText();
    ImageForm->hide();
    Click(MForm->BtnResetScreen);
    // The reset puts both edits back to 256 but leaves the preset list on item 1. It greys the
    // canvas but keeps its width of 64 and shows the window again. The log and the store are not
    // touched.
    QCOMPARE(MForm->SCREEN_WIDTH_EDIT->text(), QStringLiteral("256"));
    QCOMPARE(MForm->SCREEN_HEIGHT_EDIT->text(), QStringLiteral("256"));
    QCOMPARE(MForm->ComboPresetResolution->currentIndex(), 1);
    QCOMPARE(ScreenPixel(0, 0), clGray);
    QCOMPARE(ScreenPixel(8, 0), clGray);
    QCOMPARE(ImageForm->SCREEN->Width(), 64);
    QVERIFY(ImageForm->isVisible());
    QCOMPARE(GuiFixture::LogText(), log);
    QVERIFY(Store().IsParsed);
    // A following view draws the stored values again without a new Compile.
    Click(MForm->BtnShowData);
    QCOMPARE(ScreenPixel(8, 0), Color(8, 0, 7));
  }

  void presetsFillBothEdits_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("size");
    const char* sizes[] = {"32", "64", "128", "256", "512", "1024", "2048"};
    // Item i fills both edits with sizes[i]; item 3 is 256.
    for (int i = 0; i < 7; ++i) QTest::newRow(sizes[i]) << i << QString::fromLatin1(sizes[i]);
  }
  void presetsFillBothEdits() {
    QFETCH(int, index);
    QFETCH(QString, size);
    MForm->SCREEN_WIDTH_EDIT->setText(QStringLiteral("7"));
    MForm->SCREEN_HEIGHT_EDIT->setText(QStringLiteral("9"));
    // Moving to another item first makes the final setCurrentIndex a real change, even for the
    // item already shown.
    MForm->ComboPresetResolution->setCurrentIndex(index == 3 ? 0 : 3);
    MForm->ComboPresetResolution->setCurrentIndex(index);
    QCOMPARE(MForm->SCREEN_WIDTH_EDIT->text(), size);
    QCOMPARE(MForm->SCREEN_HEIGHT_EDIT->text(), size);
    // No drawing happens, so the screen keeps the width of 128 that the fresh forms start with.
    QCOMPARE(ImageForm->SCREEN->Width(), 128); // nothing drawn or resized
    // Index -1 clears the selection and leaves the edits as they are.
    MForm->ComboPresetResolution->setCurrentIndex(-1);
    QCOMPARE(MForm->SCREEN_WIDTH_EDIT->text(), size); // no selection changes nothing
  }

  void presetListIgnoresAWheelUntilFocused() {
    QComboBox* combo = MForm->ComboPresetResolution;
    MForm->SCREEN_WIDTH_EDIT->setText(QStringLiteral("100"));
    MForm->PageControl->setCurrentIndex(2);
    MForm->activateWindow();
    MForm->SCREEN_WIDTH_EDIT->setFocus();
    const auto turn = [combo] {
      const QPoint at = combo->rect().center();
      // One notch down (delta -120) is sent straight to the combo box, not through the mouse
      // position.
      QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(combo, &wheel);
    };
    turn();
    // Without focus the wheel is ignored: the list stays on item 3 (256), and the width edit keeps
    // 100.
    QCOMPARE(combo->currentIndex(), 3);
    QCOMPARE(MForm->SCREEN_WIDTH_EDIT->text(), QStringLiteral("100"));
    QVERIFY(!combo->hasFocus());  // the wheel did not take the focus either
    // Once the user has put the focus on it, the wheel picks as usual.
    combo->setFocus();
    QTRY_VERIFY(combo->hasFocus());
    turn();
    // With focus, the same notch moves to item 4, and the edits take 512.
    QCOMPARE(combo->currentIndex(), 4);
    QCOMPARE(MForm->SCREEN_WIDTH_EDIT->text(), QStringLiteral("512"));
  }

  void choosingTheShownPresetWritesItAgain() {
    QComboBox* combo = MForm->ComboPresetResolution;
    MForm->PageControl->setCurrentIndex(2);
    MForm->SCREEN_WIDTH_EDIT->setText(QStringLiteral("7"));
    MForm->SCREEN_HEIGHT_EDIT->setText(QStringLiteral("9"));
    // The user opens the list and takes the item it already shows.
    combo->showPopup();
    QTRY_VERIFY(combo->view()->isVisible());
    // Return on the item already shown selects it again. The edits are rewritten to 256 even
    // though the index does not change.
    QTest::keyClick(combo->view(), Qt::Key_Return);
    QCOMPARE(combo->currentIndex(), 3);
    QCOMPARE(MForm->SCREEN_WIDTH_EDIT->text(), QStringLiteral("256"));
    QCOMPARE(MForm->SCREEN_HEIGHT_EDIT->text(), QStringLiteral("256"));
    QCOMPARE(ImageForm->SCREEN->Width(), 128);  // nothing drawn or resized
  }

  void clearAndPasteLeaveTheStoreAndButtons() {
    GuiFixture::SetSource(GeneratedSource(9));
    Click(MForm->BtnVerifyCheck);
    MForm->PageControl->setCurrentIndex(0);
    QApplication::clipboard()->setText(QStringLiteral("0x11, 0x22, 0x33,"));
    // Paste replaces the editor's text and switches to the editor page.
    MForm->BtnPaste->click();
    QCOMPARE(MForm->PageControl->currentIndex(), 1);
    QCOMPARE(MForm->RGB16rawData->text(), QStringLiteral("0x11, 0x22, 0x33,"));
    MForm->BtnPaste->click();
    QCOMPARE(MForm->RGB16rawData->text(), QStringLiteral("0x11, 0x22, 0x33,")); // paste replaces, not appends
    QApplication::clipboard()->clear();
    // An empty clipboard empties the editor. Neither Paste nor Clear Source touches the store or
    // the save buttons.
    MForm->BtnPaste->click();
    QCOMPARE(MForm->RGB16rawData->length(), 0);
    MForm->BtnClearSource->click();
    QVERIFY(MForm->BtnSaveBitmap->isEnabled());
    QVERIFY(Store().IsParsed);
    Click(MForm->BtnShowData);
    QCOMPARE(ScreenPixel(3, 0), Color(3, 0, 7)); // the old values draw again
  }

  void loadFromFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");  // the editor's text; "-" = untouched
    QTest::addColumn<bool>("buttonsDisabled");
    QTest::addColumn<QString>("errorBox");
    // The columns are the editor's text, whether the save buttons end up disabled, and the error
    // box text without its final period. The RTF row expects only the text the file holds, not its
    // markup.
    QTest::newRow("rtf") << DataFile("gui-texture.rtf") << "{\r\n0x10, 0x20, 0x30,\r\n}" << true << QString();
    QTest::newRow("utf-8") << DataFile("gui-utf8.c") << QString::fromUtf8("/* caf\u00e9 \u2713 */ {0x01, 0x02, 0x03}\n")
                           << true << QString();
    QTest::newRow("cp1252") << DataFile("gui-cp1252.c") << QString::fromUtf8("/* \u20ac caf\u00e9 */ {0x04, 0x05, 0x06}\n")
                            << true << QString();
    // An empty file leaves the editor empty and the buttons enabled, while a file with only a line
    // break disables them.
    QTest::newRow("empty file") << DataFile("gui-empty.c") << QString() << false << QString();
    QTest::newRow("line break only") << DataFile("gui-newline.c") << QStringLiteral("\n") << true << QString();
    QTest::newRow("missing file") << DataFile("no-such-file.c") << "-" << false << QString();
    QTest::newRow("folder") << QStringLiteral(QUORVEL_TEST_DATA) << "-" << false << QString();
    // A file with NUL bytes empties the editor, keeps the buttons enabled and shows one error box.
    QTest::newRow("NUL bytes") << DataFile("gui-nul.bin") << QString() << false << "Failed to Load Stream";
  }
  void loadFromFile() {
    QFETCH(QString, file);
    QFETCH(QString, expected);
    QFETCH(bool, buttonsDisabled);
    QFETCH(QString, errorBox);
    GuiFixture::SetSource(QStringLiteral("0x1,"));
    Click(MForm->BtnVerifyCheck);
    QVERIFY(MForm->BtnSaveBitmap->isEnabled());
    GuiFixture::SetSource(QStringLiteral("before"));
    // The file dialog answers with the row's path and filter index 3.
    AnswerNextDialog(file, 3);
    MForm->BtnLoadFromFile->click();
    // Exactly one file dialog was opened, and it carried this title.
    QCOMPARE(GuiFixture::dialogTitles, std::vector<QString>{QStringLiteral("Select Data Code File")});
    if (expected == QStringLiteral("-")) QCOMPARE(MForm->RGB16rawData->text(), QStringLiteral("before"));
    else QCOMPARE(MForm->RGB16rawData->text(), expected);
    QCOMPARE(!MForm->BtnSaveBitmap->isEnabled(), buttonsDisabled);
    QCOMPARE(!MForm->BtnSaveToTXTR->isEnabled(), buttonsDisabled);
    if (errorBox.isEmpty()) {
      QVERIFY(GuiFixture::errorBoxes.empty());
    } else {
      QCOMPARE(GuiFixture::errorBoxes.size(), std::size_t(1));
      // The box text is the row's text with a period added.
      QCOMPARE(GuiFixture::errorBoxes[0].text, errorBox + QLatin1Char('.'));
    }
    QVERIFY(Store().IsParsed); // loading never touches the store
    // The dialog opens next time with the name and filter chosen.
    QCOMPARE(MForm->OpenDialog.FileName, file);
    QCOMPARE(MForm->OpenDialog.FilterIndex, 3);
  }

  void fileNamedOnTheCommandLineLoadsAsLoadFromFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");  // "-" = untouched
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("errorBox");
    QTest::newRow("utf-8 source") << DataFile("gui-utf8.c")
                                  << QString::fromUtf8("/* caf\u00e9 \u2713 */ {0x01, 0x02, 0x03}\n") << true << QString();
    QTest::newRow("rtf") << DataFile("gui-texture.rtf") << "{\r\n0x10, 0x20, 0x30,\r\n}" << true << QString();
    QTest::newRow("missing") << DataFile("no-such-file.c") << "-" << false << QString();
    QTest::newRow("NUL bytes") << DataFile("gui-nul.bin") << QString() << true << "Failed to Load Stream.";
  }
  void fileNamedOnTheCommandLineLoadsAsLoadFromFile() {
    QFETCH(QString, file);
    QFETCH(QString, expected);
    QFETCH(bool, exists);
    QFETCH(QString, errorBox);
    GuiFixture::SetSource(QStringLiteral("0x1,"));
    Click(MForm->BtnVerifyCheck);
    GuiFixture::SetSource(QStringLiteral("before"));
    // LoadStartupFile returns whether the file exists, and it shows the editor page even when the
    // file is missing.
    QCOMPARE(LoadStartupFile(file), exists);
    QCOMPARE(MForm->RGB16rawData->text(), expected == "-" ? QStringLiteral("before") : expected);
    QCOMPARE(MForm->PageControl->currentIndex(), 1);
    // Save Bitmap stays enabled for a missing file, or when the load left the editor empty, as in
    // the NUL-byte row.
    QCOMPARE(MForm->BtnSaveBitmap->isEnabled(), !exists || expected.isEmpty());
    QCOMPARE(MForm->OpenDialog.FileName, file);  // the dialog starts from it next time
    QCOMPARE(GuiFixture::errorBoxes.size(), std::size_t(errorBox.isEmpty() ? 0 : 1));
    if (!errorBox.isEmpty()) QCOMPARE(GuiFixture::errorBoxes[0].text, errorBox);
    QVERIFY(GuiFixture::dialogTitles.empty());  // no dialog asked
  }

  void loadedRtfCompilesToItsValues() {
    AnswerNextDialog(DataFile("gui-texture.rtf"));
    MForm->BtnLoadFromFile->click();
    Click(MForm->BtnVerifyCheck);
    QCOMPARE(Store().ValueCount, 4);  // three commas and the closing brace
    QCOMPARE(ScreenPixel(0, 0), Color(0x10, 0x20, 0x30));
  }

  void cancelledDialogsDoNothing() {
    GuiFixture::SetSource(QStringLiteral("kept"));
    // No answer is queued, so this Load From File dialog and the first two save dialogs count as
    // cancelled.
    MForm->BtnLoadFromFile->click();
    QCOMPARE(MForm->RGB16rawData->text(), QStringLiteral("kept"));
    GuiFixture::SetSource(QStringLiteral("0x1,"));
    Click(MForm->BtnVerifyCheck);
    const std::string log = GuiFixture::LogText();
    Click(MForm->BtnSaveBitmap);
    Click(MForm->BtnSaveToTXTR);
    AnswerNextDialog(QString());
    Click(MForm->BtnSaveToTXTR);
    // Four dialogs were opened: load, bitmap, texture, and a texture dialog answered with an empty
    // name. Nothing was logged and no file was written.
    QCOMPARE(GuiFixture::dialogTitles.size(), std::size_t(4));
    QCOMPARE(GuiFixture::LogText(), log);
    QVERIFY(QDir(GuiFixture::TempDir()).isEmpty());
  }

  void bitmapFollowsTheLastViewTextureSize() {
    GuiFixture::SetSource(GeneratedSource(9));
    MForm->SCREEN_WIDTH_EDIT->setText(QStringLiteral("256"));
    MForm->SCREEN_HEIGHT_EDIT->setText(QStringLiteral("128"));
    Click(MForm->BtnVerifyCheck);
    MForm->SCREEN_WIDTH_EDIT->setText(QStringLiteral("64"));
    MForm->SCREEN_HEIGHT_EDIT->setText(QStringLiteral("64"));
    const QString bmp = GuiFixture::TempDir() + QStringLiteral("/view");  // no extension added
    AnswerNextDialog(bmp);
    Click(MForm->BtnSaveBitmap);
    QCOMPARE(GuiFixture::dialogTitles.back(), QStringLiteral("Select Bitmap File to Save"));
    const QByteArray file = ReadFile(bmp);
    // The bitmap uses the 256 x 128 size in effect at Compile, not the 64 x 64 now in the edits:
    // 54 header bytes plus 4 bytes a pixel is 131126.
    QCOMPARE(file.size(), 54 + 256 * 128 * 4);
    QCOMPARE(file.left(2), QByteArray("BM"));
    // The file size is at offset 2, the width at 18, the height at 22, and the bits per pixel at
    // 28.
    QCOMPARE(Le32(file, 2), 54 + 256 * 128 * 4);
    QCOMPARE(Le32(file, 18), 256);
    QCOMPARE(Le32(file, 22), 128);
    QCOMPARE(static_cast<int>(file[28]), 32);
    // Bottom-up: the file's last row is the picture's top row; pixel 8 = (8, 0, 7) as B, G, R, 0.
    const int topRow = 54 + 127 * 256 * 4;
    QCOMPARE(file.mid(topRow + 8 * 4, 4), QByteArray("\x07\x00\x08\x00", 4));
    // The file's first row is the picture's bottom row, which lies past the nine pixels.
    QCOMPARE(file.mid(54, 4), QByteArray("\x00\x00\x00\x00", 4));  // black below the pixels
    QCOMPARE(MForm->SavePictureDialog.FileName, bmp);

    // The texture takes the edits as they are now; no log line or page change from the bitmap.
    const QString tex = GuiFixture::TempDir() + QStringLiteral("/wood");
    AnswerNextDialog(tex);
    MForm->PageControl->setCurrentIndex(0);
    Click(MForm->BtnSaveToTXTR);
    // ".tex" is added to a name that has no extension, and the remembered name includes it.
    QCOMPARE(MForm->SaveDialog.FileName, tex + QStringLiteral(".tex"));
    const QByteArray texture = ReadFile(tex + QStringLiteral(".tex"));
    QCOMPARE(texture.size(), 8 + 64 * 64 * 3);
    // A texture starts with its width and height as little-endian 32-bit values (64 each),
    // followed by 3 bytes per pixel.
    QCOMPARE(texture.left(8), QByteArray("\x40\x00\x00\x00\x40\x00\x00\x00", 8));
    // Pixel 8 is at offset 8 + 8 * 3 = 32, in R, G, B order.
    QCOMPARE(texture.mid(8 + 8 * 3, 3), QByteArray("\x08\x00\x07", 3));
    // Saving the texture switches to the log page and logs two lines. The second line names only
    // the file, not its folder.
    QCOMPARE(MForm->PageControl->currentIndex(), 2);
    QCOMPARE(GuiFixture::LogLines().mid(GuiFixture::LogLines().size() - 2),
             QStringList({"[i] Saving Texture binary file ...", "[i] Completed writing to wood.tex"}));
  }

  void saveAfterAFailedCompileRefusesAndKeepsTheFile() {
    GuiFixture::SetSource(QStringLiteral("0x1, 0x2, 0x3,"));
    Click(MForm->BtnVerifyCheck);
    MForm->BtnClearSource->click();
    Click(MForm->BtnVerifyCheck);  // finds no source: IsParsed False, the buttons stay enabled
    const QString tex = GuiFixture::TempDir() + QStringLiteral("/kept.tex");
    QFile existing(tex);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("precious");
    existing.close();
    MForm->PageControl->setCurrentIndex(0);
    const int linesBefore = GuiFixture::LogLines().size();
    AnswerNextDialog(tex);
    Click(MForm->BtnSaveToTXTR);
    QCOMPARE(MForm->PageControl->currentIndex(), 2);
    // After a failed Compile the save is refused with one log line, and the existing file keeps
    // its contents.
    QCOMPARE(GuiFixture::LogLines().mid(linesBefore), QStringList({"[!] Can not save texture before parsing ."}));
    QCOMPARE(ReadFile(tex), QByteArray("precious"));
  }

  void textureSaveWithAnEmptyWidthRaises() {
    GuiFixture::SetSource(QStringLiteral("0x1, 0x2, 0x3,"));
    Click(MForm->BtnVerifyCheck);
    // An empty width cannot be converted, so saving raises the conversion error box, which quotes
    // the empty text.
    MForm->SCREEN_WIDTH_EDIT->clear();
    const QString tex = GuiFixture::TempDir() + QStringLiteral("/empty-width.tex");
    AnswerNextDialog(tex);
    Click(MForm->BtnSaveToTXTR);
    QCOMPARE(GuiFixture::errorBoxes.size(), std::size_t(1));
    // The log stops after the saving line, and no file is created.
    QCOMPARE(GuiFixture::errorBoxes[0].text, QStringLiteral("'' is not a valid integer value."));
    QCOMPARE(GuiFixture::LogLines().last(), QStringLiteral("[i] Saving Texture binary file ..."));
    QVERIFY(!QFile::exists(tex));
  }

  void textureFileThatCannotBeCreatedIsLogged_data() {
    QTest::addColumn<QString>("name");  // under the temporary folder
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder") << "/missing-folder/x.tex" << "No such file or directory";
    QTest::newRow("a folder") << "/folder.tex" << "Is a directory";
  }
  void textureFileThatCannotBeCreatedIsLogged() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    // folder.tex is made as a folder so that the second row's save fails on a directory.
    QVERIFY(QDir(GuiFixture::TempDir()).mkpath(QStringLiteral("folder.tex")));
    GuiFixture::SetSource(QStringLiteral("0x1, 0x2, 0x3,"));
    Click(MForm->BtnVerifyCheck);
    MForm->PageControl->setCurrentIndex(0);
    const int linesBefore = GuiFixture::LogLines().size();
    const QString tex = GuiFixture::TempDir() + name;
    AnswerNextDialog(tex);
    Click(MForm->BtnSaveToTXTR);
    QCOMPARE(MForm->PageControl->currentIndex(), 2);
    // The failure is logged with the full path and the system's reason, without an error box.
    QCOMPARE(GuiFixture::LogLines().mid(linesBefore),
             QStringList({"[i] Saving Texture binary file ...",
                          "[!] ERROR : Can not create " + tex + " : " + reason + " ."}));
    QVERIFY(GuiFixture::errorBoxes.empty());
  }

  void exportsAfterInitScreenAreGreyAndRepeatable() {
    GuiFixture::SetSource(GeneratedSource(9));
    MForm->SCREEN_WIDTH_EDIT->setText(QStringLiteral("16"));
    MForm->SCREEN_HEIGHT_EDIT->setText(QStringLiteral("8"));
    Click(MForm->BtnVerifyCheck);
    // The bitmaps are saved after the screen is reset, so they hold grey rather than the parsed
    // pixels.
    Click(MForm->BtnResetScreen);
    const QString first = GuiFixture::TempDir() + QStringLiteral("/a.bmp");
    const QString second = GuiFixture::TempDir() + QStringLiteral("/b.bmp");
    AnswerNextDialog(first);
    Click(MForm->BtnSaveBitmap);
    AnswerNextDialog(second);
    Click(MForm->BtnSaveBitmap);
    const QByteArray a = ReadFile(first);
    QCOMPARE(a.size(), 54 + 16 * 8 * 4);
    QCOMPARE(a, ReadFile(second));
    // Every pixel is the grey value 0x80 in each channel, stored as B, G, R and 0; both files are
    // byte-identical at 16 x 8.
    for (int i = 54; i < a.size(); i += 4) QCOMPARE(a.mid(i, 4), QByteArray("\x80\x80\x80\x00", 4));
    QCOMPARE(MForm->SavePictureDialog.FileName, second);  // opens with the last name next time
  }

  void bitmapThatCannotBeCreatedShowsTheErrorBox() {
    GuiFixture::SetSource(QStringLiteral("0x1,"));
    Click(MForm->BtnVerifyCheck);
    const QString bmp = GuiFixture::TempDir() + QStringLiteral("/missing-folder/x.bmp");
    AnswerNextDialog(bmp);
    Click(MForm->BtnSaveBitmap);
    QCOMPARE(GuiFixture::errorBoxes.size(), std::size_t(1));
    // A bitmap that cannot be created gives one error box with the full path and a final period.
    QCOMPARE(GuiFixture::errorBoxes[0].text, QStringLiteral("Cannot create file ") + bmp + QLatin1Char('.'));
  }
};

QTEST_MAIN(TextureCommandsTest)
#include "TextureCommandsTest.moc"
