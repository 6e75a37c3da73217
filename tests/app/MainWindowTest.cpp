// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <Qsci/qsciscintilla.h>

#include "Errors.h"
#include "GuiFixture.h"
#include "Startup.h"
#include "TApplication.h"
#include "TPicturePreview.h"
#include "Unit1.h"
#include "Unit2.h"

using namespace quorvel;
using namespace quorvel::test;

// Each slot runs against fresh main and render windows from init, which cleanup destroys. The
// fixture's hooks record error boxes, scripted dialog answers and terminations instead of showing
// or doing them.
class MainWindowTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { GuiFixture::InitOnce(); }
  void init() { GuiFixture::StartForms(); }
  void cleanup() { GuiFixture::StopForms(); }

  // Runs after StartForms has waited for the first activation, so the log and the windows are
  // already in their start-up state. The save buttons stay disabled until a compile.
  void startupState() {
    QCOMPARE(MForm->PageControl->currentIndex(), 0);
    QCOMPARE(MForm->windowTitle(), QStringLiteral("Quorvel v0.6.0.en"));
    QCOMPARE(Application->Title, QStringLiteral("Quorvel"));
    QCOMPARE(ImageForm->windowTitle(), QStringLiteral("Rendered"));
    QCOMPARE(MForm->SCREEN_WIDTH_EDIT->text(), QStringLiteral("256"));
    QCOMPARE(MForm->SCREEN_HEIGHT_EDIT->text(), QStringLiteral("256"));
    QCOMPARE(MForm->ComboPresetResolution->currentIndex(), 3);
    QCOMPARE(MForm->ComboPresetResolution->currentText(), QStringLiteral("256x256"));
    QCOMPARE(MForm->ComboPresetResolution->count(), 7);
    QVERIFY(!MForm->BtnSaveBitmap->isEnabled());
    QVERIFY(!MForm->BtnSaveToTXTR->isEnabled());
    QVERIFY(!MForm->BtnSaveToClipboard->isEnabled());
    QVERIFY(!MForm->LabelCopyright->isEnabled());
    QVERIFY(!MForm->LabelCopyright->text().isEmpty());
    QCOMPARE(MForm->RGB16rawData->length(), 0);
    // The title memo holds eight lines of text, one text block each.
    QCOMPARE(MForm->MemoTitle->document()->blockCount(), 8);
    QCOMPARE(MForm->ImageTitle->pixmap().size(), QSize(500, 200));
    // The first activation's line is the only one.
    QCOMPARE(GuiFixture::LogText(), std::string("Initialization : OK. \r\n"));
    // Equal minimum and maximum sizes fix the window at 529 x 327, and no maximise button is
    // offered.
    QCOMPARE(MForm->size(), QSize(529, 327));
    QCOMPARE(MForm->minimumSize(), MForm->maximumSize());
    QVERIFY(!(MForm->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(MForm->windowFlags() & Qt::WindowMinimizeButtonHint);
    // Centred on the primary display.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A tolerance of one pixel allows for halving an odd difference between the frame and the
    // screen sizes.
    QVERIFY(qAbs(MForm->frameGeometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(MForm->frameGeometry().center().y() - screen.center().y()) <= 1);
  }

  // The bounds are geometry() values, so they are relative to each control's parent. Label1 at (0,
  // 0) is the corner of its page, not of the main window.
  void controlsAreWhereTheLayoutPutsThem_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<QString>("text");
    QTest::newRow("PageControl") << "PageControl" << QRect(0, 0, 529, 281) << QString();
    QTest::newRow("BtnQuit") << "BtnQuit" << QRect(368, 296, 153, 25) << "Exit";
    QTest::newRow("Bevel") << "Bevel" << QRect(8, 288, 513, 2) << QString();
    QTest::newRow("ImageTitle") << "ImageTitle" << QRect(12, 8, 500, 200) << QString();
    QTest::newRow("MemoTitle") << "MemoTitle" << QRect(12, 208, 500, 41) << QString();
    QTest::newRow("Label1") << "Label1" << QRect(0, 0, 433, 17) << "Paste 24bit(RGB888) texture source C/C++ here :";
    QTest::newRow("RGB16rawData") << "RGB16rawData" << QRect(0, 16, 521, 201) << QString();
    QTest::newRow("BtnClearSource") << "BtnClearSource" << QRect(8, 224, 153, 25) << "Clear Data";
    QTest::newRow("BtnPaste") << "BtnPaste" << QRect(216, 224, 153, 25) << "Paste from clipboard";
    QTest::newRow("BtnLoadFromFile") << "BtnLoadFromFile" << QRect(376, 224, 145, 25) << "Load From File";
    QTest::newRow("OPR_LOG") << "OPR_LOG" << QRect(8, 8, 353, 241) << QString();
    QTest::newRow("BtnVerifyCheck") << "BtnVerifyCheck" << QRect(368, 4, 153, 25) << "[ Compile ]";
    QTest::newRow("ComboPresetResolution") << "ComboPresetResolution" << QRect(368, 32, 153, 23) << QString();
    QTest::newRow("SCREEN_WIDTH_EDIT") << "SCREEN_WIDTH_EDIT" << QRect(472, 56, 49, 23) << QString();
    QTest::newRow("SCREEN_HEIGHT_EDIT") << "SCREEN_HEIGHT_EDIT" << QRect(472, 74, 49, 23) << QString();
    QTest::newRow("BtnShowData") << "BtnShowData" << QRect(368, 104, 153, 25) << "[ View Texture ]";
    QTest::newRow("BtnResetScreen") << "BtnResetScreen" << QRect(368, 132, 153, 25) << "[ Init Screen ]";
    QTest::newRow("BtnSaveBitmap") << "BtnSaveBitmap" << QRect(368, 160, 153, 25) << "[ Save as bitmap ]";
    QTest::newRow("BtnSaveToTXTR") << "BtnSaveToTXTR" << QRect(368, 188, 153, 25) << "[ Save To Texuture ]";
    QTest::newRow("BtnSaveToClipboard") << "BtnSaveToClipboard" << QRect(368, 216, 153, 25) << "[ Save To Clipboard ]";
  }
  void controlsAreWhereTheLayoutPutsThem() {
    QFETCH(QString, name);
    QFETCH(QRect, bounds);
    QFETCH(QString, text);
    auto* control = MForm->findChild<QWidget*>(name);
    QVERIFY2(control, qPrintable(name));
    QCOMPARE(control->geometry(), bounds);
    // Buttons are always compared, even when the text is empty. Labels are compared only when a
    // text is given, because ImageTitle holds a pixmap instead of text.
    if (auto* button = qobject_cast<QPushButton*>(control)) QCOMPARE(button->text(), text);
    if (auto* label = qobject_cast<QLabel*>(control); label && !text.isEmpty()) QCOMPARE(label->text(), text);
  }

  void pagesAndDialogs() {
    // The three pages of the Compile path, then the Arrays page beside them.
    QCOMPARE(MForm->PageControl->count(), 4);
    QCOMPARE(MForm->PageControl->tabText(0), QStringLiteral("What is this ?"));
    QCOMPARE(MForm->PageControl->tabText(1), QStringLiteral("Texture Code"));
    QCOMPARE(MForm->PageControl->tabText(2), QStringLiteral("Operation"));
    QCOMPARE(MForm->PageControl->tabText(3), QStringLiteral("Arrays"));
    QCOMPARE(MForm->OpenDialog.Title, QStringLiteral("Select Data Code File"));
    // Each filter is its caption followed by the parenthesised pattern list. The lower-case
    // patterns appear beside the upper-case ones, so both spellings of the extension match.
    QCOMPARE(MForm->OpenDialog.NameFilters(),
             QStringList({"C / C++ file (*.C;*.CPP) (*.C *.c *.CPP *.cpp)", "Header file (*.h;*.hpp) (*.h *.hpp)",
                          "All (*.*) (*.*)"}));
    QCOMPARE(MForm->SaveDialog.Title, QStringLiteral("Select Texture File to Save"));
    QCOMPARE(MForm->SaveDialog.NameFilters(), QStringList({"Texture (*.tex)"}));
    QCOMPARE(MForm->SaveDialog.DefaultExt, QStringLiteral("*.tex"));
    QCOMPARE(MForm->SavePictureDialog.Title, QStringLiteral("Select Bitmap File to Save"));
    QCOMPARE(MForm->SavePictureDialog.NameFilters(), QStringList({"Windows Bitmap (BMP) (*.bmp)"}));
    QVERIFY(MForm->SavePictureDialog.DefaultExt.isEmpty());
  }

  void dialogCaptionsAreTheFilterTexts_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("open") << "OpenDialog"
                          << QStringList({"C / C++ file (*.C;*.CPP)", "Header file (*.h;*.hpp)", "All (*.*)"});
    QTest::newRow("texture") << "SaveDialog" << QStringList({"Texture"});
    QTest::newRow("bitmap") << "SavePictureDialog" << QStringList({"Windows Bitmap (BMP)"});
  }
  // Configures a real QFileDialog and reads its file type combo by the object name Qt gives it.
  // The captions shown must drop the trailing pattern list, for example "Texture" for "Texture
  // (*.tex)".
  void dialogCaptionsAreTheFilterTexts() {
    QFETCH(QString, dialog);
    QFETCH(QStringList, captions);
    const TFileDialog& settings = dialog == "OpenDialog" ? MForm->OpenDialog
                                  : dialog == "SaveDialog" ? MForm->SaveDialog
                                                           : MForm->SavePictureDialog;
    QFileDialog window;
    settings.Configure(window);
    auto* combo = window.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(combo);
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
    QCOMPARE(shown, captions);
    QCOMPARE(window.windowTitle(), settings.Title);
    // The preview pane belongs to the picture dialog alone.
    QCOMPARE(window.findChild<TPicturePreview*>() != nullptr, dialog == "SavePictureDialog");
  }

  void sizeErrorNamesTheTextAsTyped_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("save");  // Save To Texuture, else View Texture
    // Beyond the ANSI code page, and ANSI bytes that would read as UTF-8.
    QTest::newRow("view, Arabic-Indic digit") << QString::fromUtf8("12٣") << false;
    QTest::newRow("view, bytes that read as UTF-8") << QString::fromUtf8("Ã©") << false;
    QTest::newRow("save, CJK") << QString::fromUtf8("幅") << true;
    QTest::newRow("save, plain") << QStringLiteral("12a") << true;
  }
  // Compiles first so that Save To Texture is enabled: a disabled button takes no click. The
  // message must quote the edit's text unchanged, which checks digits from other scripts and bytes
  // that look like UTF-8.
  void sizeErrorNamesTheTextAsTyped() {
    QFETCH(QString, text);
    QFETCH(bool, save);
    GuiFixture::SetSource(QStringLiteral("0x1, 0x2, 0x3,"));
    QTest::mouseClick(MForm->BtnVerifyCheck, Qt::LeftButton);
    MForm->SCREEN_HEIGHT_EDIT->setText(text);
    if (save) {
      // An answer is queued so that the save dialog is not cancelled by an empty queue before the
      // sizes are read.
      AnswerNextDialog(GuiFixture::TempDir() + QStringLiteral("/t.tex"));
      QTest::mouseClick(MForm->BtnSaveToTXTR, Qt::LeftButton);
    } else {
      QTest::mouseClick(MForm->BtnShowData, Qt::LeftButton);
    }
    QCOMPARE(GuiFixture::errorBoxes.size(), std::size_t(1));
    QCOMPARE(GuiFixture::errorBoxes[0].text, "'" + text + "' is not a valid integer value.");
  }

  // The folder holds real pictures and four kinds of non-picture: a C source, a file that starts
  // with "BM" but is not a bitmap, a FIFO named .bmp, and names that do not exist.
  // QProcess::execute returns the exit code of mkfifo, so 0 means the pipe exists.
  void previewShowsPicturesOnly() {
    const QString dir = GuiFixture::TempDir();
    QImage wide(640, 320, QImage::Format_RGB32);
    wide.fill(QColor(10, 200, 30));
    QVERIFY(wide.save(dir + "/wide.bmp"));
    QImage small(20, 10, QImage::Format_RGB32);
    small.fill(Qt::red);
    QVERIFY(small.save(dir + "/small.png"));
    QFile text(dir + "/source.c");
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("{ 0x10, 0x20, 0x30 };\n");
    text.close();
    QFile broken(dir + "/broken.bmp");
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("BM\x10\x00not a bitmap");
    broken.close();
    QVERIFY(QProcess::execute(QStringLiteral("mkfifo"), {dir + "/pipe.bmp"}) == 0);

    QFileDialog window;
    MForm->SavePictureDialog.Configure(window);
    auto* preview = window.findChild<TPicturePreview*>();
    QVERIFY(preview);
    // Emits the dialog's own signal and then polls, processing events, until the preview is no
    // longer Busy. The file is loaded while the event loop runs, so the check has to wait.
    const auto show = [&](const QString& name) {
      emit window.currentChanged(dir + "/" + name);
      QTRY_VERIFY(!preview->Busy());
    };
    show("wide.bmp");
    QCOMPARE(preview->ShownFile(), dir + "/wide.bmp");
    // 640 x 320 scaled by 1/4 gives 160 x 80, so the 2:1 shape is kept. The centre pixel (80, 40)
    // keeps the fill colour.
    QCOMPARE(preview->pixmap().size(), QSize(160, 80));  // scaled to fit, shape kept
    QCOMPARE(preview->pixmap().toImage().pixelColor(80, 40), QColor(10, 200, 30));
    show("small.png");
    QCOMPARE(preview->pixmap().size(), QSize(20, 10));  // never enlarged
    // For each of these, a null pixmap and an empty ShownFile are expected. The pipe row also
    // requires that the preview does not hang on a FIFO that has no writer.
    for (const char* none : {"source.c", "broken.bmp", "pipe.bmp", "missing.bmp", ""}) {
      show(QString::fromLatin1(none));
      QVERIFY2(preview->pixmap().isNull(), none);
      QVERIFY(preview->ShownFile().isEmpty());
    }
    // A name typed into the dialog shows its file as well.
    window.setDirectory(dir);
    auto* nameEdit = window.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(nameEdit);
    QTest::keyClicks(nameEdit, QStringLiteral("wide.bmp"));
    QTRY_COMPARE(preview->ShownFile(), dir + "/wide.bmp");
    nameEdit->clear();
    QTest::keyClicks(nameEdit, QStringLiteral("source.c"));
    QTRY_VERIFY(preview->ShownFile().isEmpty() && !preview->Busy());
    QVERIFY(preview->pixmap().isNull());
    // The cursor moving on while a file is read: the last file wins.
    emit window.currentChanged(dir + "/wide.bmp");
    emit window.currentChanged(dir + "/source.c");
    emit window.currentChanged(dir + "/small.png");
    QTRY_VERIFY(!preview->Busy());
    QTRY_COMPARE(preview->ShownFile(), dir + "/small.png");
  }

  // Traced from the expected text: LogLine("") adds "\r\n". Each LogMessage adds a blank line,
  // then "[TAG] : text", then a blank line. The out-of-range severity 9 adds only the two blank
  // lines, without "gone". LogLine("last ") ends the log with "last \r\n".
  void logLinesAreExactBytes() {
    MForm->OPR_LOG->Clear();
    MForm->LogLine("");
    QCOMPARE(GuiFixture::LogText(), std::string("\r\n"));
    MForm->LogMessage(lsEmergency, "There is no source availed to do check.");
    MForm->LogMessage(lsError, "");
    MForm->LogMessage(static_cast<TLogSeverity>(9), "gone");
    MForm->LogLine("last ");
    QCOMPARE(GuiFixture::LogText(),
             std::string("\r\n\r\n[EMERGENCY ERROR] : There is no source availed to do check.\r\n\r\n"
                         "\r\n[ERROR] : \r\n\r\n\r\n\r\nlast \r\n"));
    // The memo shows the same lines, and the caret waits after the last one.
    QCOMPARE(MForm->OPR_LOG->toPlainText(), QString::fromLatin1(GuiFixture::LogText()).replace("\r\n", "\n"));
    // characterCount counts the document's final paragraph separator, so count - 1 is the position
    // just after the last character.
    QCOMPARE(MForm->OPR_LOG->textCursor().position(), MForm->OPR_LOG->document()->characterCount() - 1);
    QVERIFY(MForm->OPR_LOG->isReadOnly());
    QVERIFY(MForm->OPR_LOG->textInteractionFlags() & Qt::TextSelectableByMouse);
    QCOMPARE(MForm->PageControl->currentIndex(), 0); // logging changes no page
  }

  // A full stop is added only when the message's last character is not '.', '!', ')' or a blank.
  // The quote row ends in 'e', so the quote at its start has no effect.
  void errorBoxTextRule_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Cannot open file a.c" << "Cannot open file a.c.";
    QTest::newRow("full stop") << "Done." << "Done.";
    QTest::newRow("bang") << "Oops!" << "Oops!";
    QTest::newRow("paren") << "Failed (5)" << "Failed (5)";
    QTest::newRow("blank") << "Trailing " << "Trailing ";
    QTest::newRow("quote") << "'x' is not a valid integer value" << "'x' is not a valid integer value.";
  }
  // Run must catch the Exception and pass it to the error box. The flag staying false shows that
  // the throw ended the lambda and that Run returned instead of letting the exception out.
  void errorBoxTextRule() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    bool after = false;
    Application->Run([&] {
      throw Exception(message.toStdString());
      after = true;
    });
    QVERIFY(!after);
    QCOMPARE(GuiFixture::errorBoxes.size(), std::size_t(1));
    QCOMPARE(GuiFixture::errorBoxes[0].caption, QStringLiteral("Quorvel"));
    QCOMPARE(GuiFixture::errorBoxes[0].text, shown);
  }

  // Only the width is bad, and the height stays 256. The window keeps the 128 set by the first
  // activation, so neither size was applied.
  void errorFromAButtonEndsOnlyItsHandler() {
    MForm->SCREEN_WIDTH_EDIT->setText(QStringLiteral("12a"));
    QTest::mouseClick(MForm->BtnShowData, Qt::LeftButton);
    QCOMPARE(GuiFixture::errorBoxes.size(), std::size_t(1));
    QCOMPARE(GuiFixture::errorBoxes[0].text, QStringLiteral("'12a' is not a valid integer value."));
    QCOMPARE(ImageForm->SCREEN->Width(), 128); // nothing applied before both sizes converted
    // The program goes on: the next command works.
    MForm->SCREEN_WIDTH_EDIT->setText(QStringLiteral("64"));
    QTest::mouseClick(MForm->BtnShowData, Qt::LeftButton);
    QCOMPARE(ImageForm->SCREEN->Width(), 64);
  }

  // The surface is a SurfaceSize square. Inside the primary display's rectangle it is grey with
  // white text at the top-left, and outside it is white. The edge checks run only when the display
  // is smaller than the surface in that direction.
  void firstActivationPaintsTheGreyScreen() {
    const QSize display = QGuiApplication::primaryScreen()->size();
    const Surface& surface = ImageForm->SCREEN->Canvas();
    QVERIFY(surface.Exists());
    QCOMPARE(surface.Width(), SurfaceSize);
    // Grey with white text cells at the top-left; white outside the display rectangle.
    int white = 0, grey = 0, other = 0;
    // Every pixel in the 150 x 20 corner must be white or grey. More than 40 white pixels show
    // that the text is there, and more grey than white shows that it is only text on the fill.
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 150; ++x) {
        const std::uint32_t c = surface.Pixel(x, y);
        (c == clWhite ? white : c == clGray ? grey : other)++;
      }
    QVERIFY2(white > 40, "the text is written in white");
    QCOMPARE(other, 0);
    QVERIFY(grey > white);
    QCOMPARE(surface.Pixel(display.width() - 1, display.height() - 1), clGray);
    QCOMPARE(surface.Pixel(display.width() / 2, display.height() - 1), clGray);
    if (display.width() < SurfaceSize) QCOMPARE(surface.Pixel(display.width(), 0), clWhite);
    if (display.height() < SurfaceSize) QCOMPARE(surface.Pixel(0, display.height()), clWhite);
    QCOMPARE(surface.Pixel(SurfaceSize - 1, SurfaceSize - 1), clWhite);
    QCOMPARE(surface.BrushColor, clGray);

    QVERIFY(ImageForm->isVisible());
    QCOMPARE(ImageForm->size(), QSize(128, 128));
    QCOMPARE(ImageForm->SCREEN->Width(), 128);
    QCOMPARE(ImageForm->SCREEN->Height(), 128);
    QCOMPARE(ImageForm->SCREEN->pos(), QPoint(0, 0));
    QCOMPARE(ImageForm->frameGeometry().topLeft(),
             QPoint(MForm->frameGeometry().x() + MForm->frameGeometry().width(), MForm->frameGeometry().y()));
    QCOMPARE(GuiFixture::LogLines().last(), QStringLiteral("Initialization : OK. "));
    // What the window shows is the surface at 1:1.
    const QImage shown = ImageForm->grab().toImage();
    // The grabbed 128 x 128 window shows the surface's corner unscaled, so its last pixel is the
    // grey fill, read as RGB 128, 128, 128.
    QCOMPARE(QColor(shown.pixel(127, 127)), QColor(128, 128, 128));
  }

  // A marker pixel is set, and then activation is triggered both directly and through the
  // application. An unchanged log, marker and size show that the start-up painting and placing did
  // not run again.
  void firstActivationRunsOnce() {
    const std::string log = GuiFixture::LogText();
    ImageForm->SCREEN->Canvas().SetPixel(5, 5, 0x123456);
    MForm->FormActivate(MForm);
    QApplication::setActiveWindow(ImageForm);
    QApplication::setActiveWindow(MForm);
    QApplication::processEvents();
    QCOMPARE(GuiFixture::LogText(), log);
    QCOMPARE(ImageForm->SCREEN->Canvas().Pixel(5, 5), 0x123456u);
    QCOMPARE(ImageForm->size(), QSize(128, 128));
  }

  // The points are in the main window's coordinates. Presses on the free strip and on the credit
  // label move the window, while presses on the separator, the Exit button and a page do not.
  void mousePressOnTheFreeSurfaceReplacesTheRenderWindow_data() {
    QTest::addColumn<QPoint>("where");
    QTest::addColumn<bool>("moves");
    QTest::newRow("strip below the pages") << QPoint(300, 310) << true;
    QTest::newRow("credit label") << QPoint(20, 285) << true;
    QTest::newRow("separator line") << QPoint(100, 289) << false;
    QTest::newRow("Exit button") << QPoint(400, 305) << false;
    QTest::newRow("page") << QPoint(200, 150) << false;
  }
  // The render window is moved to (10, 10) and hidden first, so that putting it back is visible.
  // childAt returns the deepest child at the point. The press goes to that child in its own
  // coordinates, or to the main window when no child is there.
  void mousePressOnTheFreeSurfaceReplacesTheRenderWindow() {
    QFETCH(QPoint, where);
    QFETCH(bool, moves);
    ImageForm->move(10, 10);
    ImageForm->hide();
    Application->Terminate = [](int code) { GuiFixture::terminations.push_back(code); };
    QWidget* target = MForm->childAt(where);
    QTest::mousePress(target ? target : MForm, Qt::RightButton, Qt::ShiftModifier,
                      target ? target->mapFrom(MForm, where) : where);
    QTest::mouseRelease(target ? target : MForm, Qt::RightButton, Qt::ShiftModifier,
                        target ? target->mapFrom(MForm, where) : where);
    // The top-left corner expected after a move: the main window frame's right edge, at its top.
    const QPoint beside(MForm->frameGeometry().x() + MForm->frameGeometry().width(), MForm->frameGeometry().y());
    if (moves) {
      QCOMPARE(ImageForm->frameGeometry().topLeft(), beside);
      QVERIFY(ImageForm->isVisible());
      QCOMPARE(ImageForm->size(), QSize(128, 128));
    } else {
      QCOMPARE(ImageForm->pos(), QPoint(10, 10));
      QVERIFY(!ImageForm->isVisible());
    }
  }

  // close() on the render window hides it, so the hidden rows do not destroy it.
  void compileAndViewShowALostRenderWindow_data() {
    QTest::addColumn<bool>("minimise");  // else hidden (what a window manager's close does)
    QTest::addColumn<bool>("compile");   // else View Texture
    QTest::addColumn<QString>("source");
    QTest::newRow("hidden, Compile") << false << true << "0x10, 0x20, 0x30,";
    QTest::newRow("minimised, Compile") << true << true << "0x10, 0x20, 0x30,";
    QTest::newRow("hidden, Compile of an empty editor") << false << true << "";
    QTest::newRow("hidden, View Texture") << false << false << "";
    QTest::newRow("minimised, View Texture") << true << false << "";
  }
  void compileAndViewShowALostRenderWindow() {
    QFETCH(bool, minimise);
    QFETCH(bool, compile);
    QFETCH(QString, source);
    GuiFixture::SetSource(source);
    const QPoint place = ImageForm->pos();
    if (minimise) ImageForm->showMinimized();
    else ImageForm->close();
    QVERIFY(!ImageForm->isVisible() || ImageForm->isMinimized());
    QTest::mouseClick(compile ? MForm->BtnVerifyCheck : MForm->BtnShowData, Qt::LeftButton);
    QVERIFY(ImageForm->isVisible());
    QVERIFY(!ImageForm->isMinimized());
    QCOMPARE(ImageForm->pos(), place);  // shown where it was, not re-placed
    // The first source byte ends up in the lowest byte of the pixel value, so 0x10, 0x20, 0x30
    // read as 0x302010.
    if (compile && !source.isEmpty()) QCOMPARE(ImageForm->SCREEN->Canvas().Pixel(0, 0), 0x302010u);
  }

  // Exit switches to the Operation page (index 2) and writes three lines after the marker. It then
  // ends with code 0, which the fixture's Terminate hook records instead of ending the process.
  void exitWritesThreeLinesAndEnds() {
    MForm->LogLine("before");
    QTest::mouseClick(MForm->BtnQuit, Qt::LeftButton);
    QCOMPARE(MForm->PageControl->currentIndex(), 2);
    const QStringList lines = GuiFixture::LogLines();
    QCOMPARE(lines.mid(lines.size() - 4),
             QStringList({"before", "Stopping progress ....", ".. Remove alloced memories from engine .. ",
                          ".. return resource to platform .. "}));
    QCOMPARE(GuiFixture::terminations, std::vector<int>{0});
  }

  // Runs this same program with --exit-child, where main uses the real Exit. The child is given up
  // to 60 s to end.
  void exitEndsTheRealProcessWithCodeZero() {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--exit-child")});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
  }

  void closingTheMainWindowWritesNothing() {
    const std::string log = GuiFixture::LogText();
    QVERIFY(MForm->close());
    QCOMPARE(GuiFixture::LogText(), log);
    QVERIFY(GuiFixture::terminations.empty());
  }

  // The handler is called directly because the button is disabled and would take no click. It must
  // change no log, no page and no enabled state.
  void saveToClipboardDoesNothing() {
    const std::string log = GuiFixture::LogText();
    MForm->BtnSaveToClipboardClick(MForm->BtnSaveToClipboard);
    QVERIFY(!MForm->BtnSaveToClipboard->isEnabled());
    QCOMPARE(GuiFixture::LogText(), log);
    QCOMPARE(MForm->PageControl->currentIndex(), 0);
  }

  // A resize of the frame must not change SCREEN, which keeps its 128 x 128 at the origin.
  void renderWindowIsAButtonlessToolWindow() {
    const Qt::WindowFlags flags = ImageForm->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                       Qt::WindowSystemMenuHint)));
    // Resizing it by its frame leaves SCREEN where and as it is.
    ImageForm->resize(300, 200);
    QCOMPARE(ImageForm->SCREEN->geometry(), QRect(0, 0, 128, 128));
  }
};

// A hand-written main instead of QTEST_MAIN, so that the same binary can also run as the
// --exit-child process.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc > 1 && QByteArray(argv[1]) == "--exit-child") {
    // The real Exit: the process must end inside the click with code 0.
    InitializeApplication();
    CreateForms();
    ShowMainForm();
    // Without the fixture's wait, this polls for at most 100 x 10 ms until the first activation
    // has run.
    for (int i = 0; i < 100 && MForm->FirstActivationPending(); ++i) QTest::qWait(10);
    QTest::mouseClick(MForm->BtnQuit, Qt::LeftButton);
    // A code other than 0 makes exitEndsTheRealProcessWithCodeZero fail in the parent if the click
    // returns instead of ending the process.
    return 3;  // not reached when Exit ends the process
  }
  // The normal test run: argv is passed on, so that QTest's own command-line options work.
  MainWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"
