// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures loaded with Load From File or dropped on the main window become C source for
// [ Compile ]; every other file still loads as text.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <Qsci/qsciscintilla.h>
#include <deque>

#include "GuiFixture.h"
#include "TPictureSourceDialog.h"
#include "TestPictures.h"
#include "Unit1.h"
#include "Unit2.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Scripted answers for the picture dialog, taken front first by the Script hook set in
// initTestCase; a std::nullopt entry answers as Cancel, and an empty queue answers with a
// default-built Answer. init clears it so no test inherits another test's answers.
std::deque<std::optional<TPictureSourceDialog::Answer>> pictureAnswers;
// Counts every call of the Script hook, which is every time a load reached the picture dialog.
// init resets it, so a test's expected 0 or 1 counts only its own loads.
int pictureDialogs = 0;

// Reads the render window's canvas as one packed colour, so it can be compared with Color or
// OverBlack values.
std::uint32_t ScreenPixel(int x, int y) { return ImageForm->SCREEN->Canvas().Pixel(x, y); }

/// The picture's colour at (x, y) laid over black, as r + 256 g + 65536 b.
std::uint32_t OverBlack(const pixels::PixelImage& picture, int x, int y) {
  // Pixels is row major: for a 13-pixel-wide picture, (2, 1) is index 1 * 13 + 2 = 15. The shifts
  // read red in the low byte and alpha in the top byte.
  const pixels::Rgba c = picture.Pixels[static_cast<std::size_t>(y * picture.Width + x)];
  const std::uint32_t a = c >> 24;
  std::uint32_t colour = 0;
  // Each of red, green and blue is scaled by alpha / 255, rounded to nearest. For example, 200 at
  // alpha 128 gives (25600 + 127) / 255 = 100. Alpha 255 keeps the channel and alpha 0 gives 0. No
  // alpha byte is set, so the result is opaque and can be compared with screen pixels.
  for (int k = 0; k < 3; ++k) colour |= ((((c >> (8 * k)) & 0xFF) * a + 127) / 255) << (8 * k);
  return colour;
}

QString WriteFile(const QString& name, const QByteArray& bytes) {
  // Files go into the fixture's temporary folder, and WriteOnly truncates any file already there.
  // A failed open or a short write stops the whole run with qFatal instead of letting a later
  // check fail for an unclear reason.
  const QString path = GuiFixture::TempDir() + QLatin1Char('/') + name;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
  return path;
}

QString WritePng(const QString& name, const pixels::PixelImage& picture) {
  // The encoded PNG comes back as a std::string; the explicit size keeps any NUL bytes when it is
  // wrapped into a QByteArray.
  const std::string png = EncodePng(picture);
  return WriteFile(name, QByteArray(png.data(), static_cast<qsizetype>(png.size())));
}

/// Drags the files over the main window and drops them; whether the window took the drag.
bool DropFiles(const QStringList& paths) {
  // The mime data lives on the stack for the whole call, because both events are built from its
  // address.
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  data.setUrls(urls);
  // A fixed point inside the main window; the same point is used for the enter event and the drop.
  const QPoint at(200, 150);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(MForm, &enter);
  // The drop is only sent after the window accepts the enter event. The false result lets a test
  // check that a drag was refused, such as an empty URL list.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(MForm, &drop);
  return true;
}

}  // namespace

class PictureLoadTest : public QObject {
  Q_OBJECT
private slots:
  // The hook replaces the modal picture dialog for every test in this class.
  // dialogPreviewFollowsTheChoice clears it for a while and then puts it back.
  void initTestCase() {
    GuiFixture::InitOnce();
    TPictureSourceDialog::Script = [](const TPictureSourceDialog&) -> std::optional<TPictureSourceDialog::Answer> {
      ++pictureDialogs;
      if (pictureAnswers.empty()) return TPictureSourceDialog::Answer{};  // OK on what it opens with
      auto answer = pictureAnswers.front();
      pictureAnswers.pop_front();
      return answer;
    };
  }
  void init() {
    // Fresh forms, an empty answer queue and a zero counter make each test independent of the ones
    // before it.
    GuiFixture::StartForms();
    pictureAnswers.clear();
    pictureDialogs = 0;
  }
  void cleanup() { GuiFixture::StopForms(); }

  // Drop a PNG, press [ Compile ]: the render window shows the picture.
  void droppedPictureCompilesToItself_data() {
    // One data row for each named test picture, and the row is named after the picture.
    QTest::addColumn<QString>("picture");
    for (const std::string& name : TestPictureNames()) QTest::newRow(name.c_str()) << QString::fromStdString(name);
  }
  void droppedPictureCompilesToItself() {
    QFETCH(QString, picture);
    const pixels::PixelImage image = TestPicture(picture.toStdString());
    // Enabling the button first gives the check after the drop something to turn off: the test
    // expects loading a picture to disable it.
    MForm->BtnSaveBitmap->setEnabled(true);
    QVERIFY(DropFiles({WritePng(picture + QStringLiteral(".png"), image)}));
    QCOMPARE(pictureDialogs, 1);
    QCOMPARE(MForm->PageControl->currentIndex(), 1);
    QVERIFY(MForm->RGB16rawData->text().startsWith(QStringLiteral("/* ") + picture + QStringLiteral(": ")));
    QCOMPARE(MForm->SCREEN_WIDTH_EDIT->text(), QString::number(image.Width));
    QCOMPARE(MForm->SCREEN_HEIGHT_EDIT->text(), QString::number(image.Height));
    QVERIFY(!MForm->BtnSaveBitmap->isEnabled());

    // Compile must succeed with no error box. The screen takes the picture's size, and every pixel
    // must equal the picture laid over black, because the canvas has no alpha.
    Click(MForm->BtnVerifyCheck);
    QVERIFY(GuiFixture::errorBoxes.empty());
    QCOMPARE(ImageForm->SCREEN->Width(), image.Width);
    QCOMPARE(ImageForm->SCREEN->Height(), image.Height);
    for (int y = 0; y < image.Height; ++y)
      for (int x = 0; x < image.Width; ++x)
        QVERIFY2(ScreenPixel(x, y) == OverBlack(image, x, y), qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
  }

  // The editor takes drops itself and names the file: it loads as a drop on the window does.
  void pictureDroppedOnTheEditor() {
    const QString png = WritePng(QStringLiteral("tile.png"), TestPicture("gradient"));
    // The signal is emitted directly, as the editor would emit it after taking a drop itself.
    emit MForm->RGB16rawData->SCN_URIDROPPED(QUrl::fromLocalFile(png));
    QCOMPARE(pictureDialogs, 1);
    // With the queue empty the hook accepts the default answer, and the header shows the gradient
    // picture's 13 x 7 size in rgb888.
    QVERIFY(MForm->RGB16rawData->text().startsWith(QStringLiteral("/* tile: 13 x 7 pixels in rgb888")));
  }

  // Load From File with "All": the dialog's choice decides the source; Cancel changes nothing.
  void loadedPictureTakesTheChosenFormat() {
    const QString png = WritePng(QStringLiteral("icon.png"), TestPicture("onebit"));
    // The picture dialog answers format "mono-lsb" with layout "xbm". AnswerNextDialog answers the
    // file dialog with the path and filter index 3.
    pictureAnswers.push_back(TPictureSourceDialog::Answer{QStringLiteral("mono-lsb"), QStringLiteral("xbm")});
    AnswerNextDialog(png, 3);
    Click(MForm->BtnLoadFromFile);
    QCOMPARE(pictureDialogs, 1);
    // The XBM names are built from the file's base name "icon", and the size is 11 x 3 for the
    // onebit picture.
    QVERIFY(MForm->RGB16rawData->text().startsWith(
        QStringLiteral("#define icon_width 11\n#define icon_height 3\nstatic unsigned char icon_bits[] = {")));
    // The choice stays on the form's dialog object after the load.
    QCOMPARE(MForm->PictureDialog.Choice.layoutName, QStringLiteral("xbm"));

    GuiFixture::SetSource(QStringLiteral("kept"));
    // A std::nullopt answer is Cancel: the editor keeps "kept", and no error box appears.
    pictureAnswers.push_back(std::nullopt);
    AnswerNextDialog(png, 3);
    Click(MForm->BtnLoadFromFile);
    QCOMPARE(MForm->RGB16rawData->text(), QStringLiteral("kept"));
    QVERIFY(GuiFixture::errorBoxes.empty());
  }

  // The dialog's preview is the picture as the chosen source reads back, with what the format
  // did to it said in words; a choice that cannot be written says why and shows nothing.
  void previewIsWhatTheSourceReadsBack_data() {
    // exact asks for an identical preview. noteHas is a substring the note must contain, and a
    // value starting with "Cannot" marks a choice that is refused.
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QString>("noteHas");
    // The first two rows keep every pixel exactly. rgb565 composites alpha and loses low bits, and
    // mono reduces the picture to two colours.
    QTest::newRow("rgb888 keeps every colour") << "gradient" << "rgb888" << "plain" << true << "13 x 7 in rgb888";
    QTest::newRow("rgba8888 keeps alpha") << "alpha" << "rgba8888" << "plain" << true << "9 x 5 in rgba8888";
    QTest::newRow("rgb565 lays alpha over black") << "alpha" << "rgb565" << "plain" << false << "laid over black";
    QTest::newRow("mono is black and white") << "gradient" << "mono" << "plain" << false << "13 x 7 in mono";
    // rgb888 with the xbm layout is refused, so this row expects no image.
    QTest::newRow("xbm refuses colour") << "gradient" << "rgb888" << "xbm" << false << "Cannot be written so: XBM";
  }
  void previewIsWhatTheSourceReadsBack() {
    QFETCH(QString, picture);
    QFETCH(QString, format);
    QFETCH(QString, layout);
    QFETCH(bool, exact);
    QFETCH(QString, noteHas);
    const pixels::PixelImage original = TestPicture(picture.toStdString());
    // PreviewOf is called statically, so no dialog is shown for this test.
    const TPictureSourceDialog::Preview preview =
        TPictureSourceDialog::PreviewOf(original, TPictureSourceDialog::Answer{format, layout});
    QVERIFY2(preview.Note.contains(noteHas), qPrintable(preview.Note));
    // A refused choice must give a null image, and the pixel checks are skipped.
    if (noteHas.startsWith(QStringLiteral("Cannot"))) {
      QVERIFY(preview.Image.isNull());
      return;
    }
    QCOMPARE(preview.Image.size(), QSize(original.Width, original.Height));
    for (int y = 0; y < original.Height; ++y)
      for (int x = 0; x < original.Width; ++x) {
        const QColor shown = preview.Image.pixelColor(x, y);
        const pixels::Rgba c = original.Pixels[static_cast<std::size_t>(y * original.Width + x)];
        const QString at = QStringLiteral("%1 at %2, %3").arg(shown.name(QColor::HexArgb)).arg(x).arg(y);
        if (exact) {
          // The expected colour takes red, green, blue and alpha from the Rgba bytes in that
          // order, low byte first.
          QVERIFY2(shown == QColor(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF, c >> 24), qPrintable(at));
        } else if (format == QLatin1String("mono")) {
          // A mono preview may only hold pure black or pure white.
          QVERIFY2(shown == QColor(Qt::black) || shown == QColor(Qt::white), qPrintable(at));
        } else {
          // Laid over black, then cut to 5-6-5: opaque, within a step of the composite.
          const std::uint32_t over = OverBlack(original, x, y);
          QVERIFY2(shown.alpha() == 255, qPrintable(at));
          // The tolerances are one 5-6-5 step: 256 / 32 = 8 for red and blue, and 256 / 64 = 4 for
          // green.
          QVERIFY2(std::abs(shown.red() - static_cast<int>(over & 0xFF)) <= 8 &&
                       std::abs(shown.green() - static_cast<int>(over >> 8 & 0xFF)) <= 4 &&
                       std::abs(shown.blue() - static_cast<int>(over >> 16 & 0xFF)) <= 8,
                   qPrintable(at));
        }
      }
  }

  // The real dialog shows the preview (made on a worker) and follows a change of format.
  void dialogPreviewFollowsTheChoice() {
    const pixels::PixelImage original = TestPicture("gradient");
    // A real dialog, filled in by hand with the name, size and picture pointer.
    TPictureSourceDialog dialog;
    dialog.PictureName = QStringLiteral("tile.png");
    dialog.PictureWidth = original.Width;
    dialog.PictureHeight = original.Height;
    dialog.Picture = &original;
    // With Script cleared, Execute shows the real dialog. The saved hook is put back once Execute
    // returns.
    const auto saved = TPictureSourceDialog::Script;
    TPictureSourceDialog::Script = nullptr;
    QString firstNote, secondNote;
    bool sawPicture = false;
    // A zero-time single shot only runs once events are processed, which here is inside Execute's
    // modal loop. All checks of the open dialog happen in this lambda.
    QTimer::singleShot(0, [&]() {
      QDialog* shown = nullptr;
      // The dialog is found by its window title among the visible top-level widgets.
      for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowTitle() == QLatin1String("Picture to Source"))
          shown = qobject_cast<QDialog*>(window);
      QVERIFY(shown);  // the timer runs inside the dialog's own loop: it is up
      // The note label is looked up by its accessible name again on every call of this lambda.
      const auto noteLabel = [&]() -> QLabel* {
        for (QLabel* label : shown->findChildren<QLabel*>())
          if (label->accessibleName() == QLatin1String("What the chosen format does to the picture")) return label;
        return nullptr;
      };
      QLabel* picture = nullptr;
      for (QLabel* label : shown->findChildren<QLabel*>())
        if (label->accessibleName() == QLatin1String("Preview of the written source")) picture = label;
      // qWaitFor keeps processing events while it polls, so the worker's preview can arrive. A
      // timeout leaves firstNote empty, and the check after Execute then fails.
      if (QTest::qWaitFor([&]() { return noteLabel() && noteLabel()->text().contains(QLatin1String(" in rgb888")); }))
        firstNote = noteLabel()->text();
      // The pixmap must be at least as wide as the picture; it is not required to be exactly the
      // same size.
      sawPicture = picture && !picture->pixmap().isNull() && picture->pixmap().width() >= original.Width;
      QComboBox* formats = shown->findChildren<QComboBox*>().value(0);
      // The format is picked by its item data, not by its position in the list.
      formats->setCurrentIndex(formats->findData(QStringLiteral("mono")));
      if (QTest::qWaitFor([&]() { return noteLabel()->text().contains(QLatin1String(" in mono")); }))
        secondNote = noteLabel()->text();
      // Accepting ends the modal loop, so Execute returns true.
      shown->accept();
    });
    QVERIFY(dialog.Execute(nullptr));
    TPictureSourceDialog::Script = saved;
    QVERIFY2(firstNote.contains(QLatin1String("13 x 7 in rgb888")), qPrintable(firstNote));
    QVERIFY(sawPicture);
    QVERIFY2(secondNote.contains(QLatin1String("13 x 7 in mono")), qPrintable(secondNote));
    QCOMPARE(dialog.Choice.formatName, QStringLiteral("mono"));
    // After Execute, the dialog must hold no pointer to the caller's picture.
    QCOMPARE(dialog.Picture, nullptr);
  }

  // Files that are no picture go the text way, unchanged: a text that starts like a picture
  // included.
  void textFilesStayText_data() {
    QTest::addColumn<QByteArray>("bytes");
    // These rows must all load as text. One starts with GIF's signature bytes, and one is a
    // plain-text PPM.
    QTest::newRow("C source") << QByteArray("const unsigned char t[] = { 0x10, 0x20, 0x30 };\n");
    QTest::newRow("starts like a GIF") << QByteArray("GIF89a, 0x10, 0x20, 0x30 }\n");
    QTest::newRow("plain-text PPM") << QByteArray("P3\n1 1\n255\n255 0 0\n");
  }
  void textFilesStayText() {
    QFETCH(QByteArray, bytes);
    // The load uses filter index 3. A count of 0 shows the picture path was never taken, and the
    // editor must hold the bytes unchanged.
    AnswerNextDialog(WriteFile(QStringLiteral("text.c"), bytes), 3);
    Click(MForm->BtnLoadFromFile);
    QCOMPARE(pictureDialogs, 0);
    QCOMPARE(MForm->RGB16rawData->text().toUtf8(), bytes);
    QVERIFY(GuiFixture::errorBoxes.empty());

    MForm->RGB16rawData->clear();
    // Moving to page 2 first lets the next check show that the drop switched to the editor page.
    MForm->PageControl->setCurrentIndex(2);
    QVERIFY(DropFiles({WriteFile(QStringLiteral("dropped.h"), bytes)}));
    QCOMPARE(MForm->PageControl->currentIndex(), 1);
    QCOMPARE(MForm->RGB16rawData->text().toUtf8(), bytes);
  }

  void damagedPictureIsReportedAndChangesNothing() {
    const std::string png = EncodePng(TestPicture("gradient"));
    // Only the first 60 bytes of a valid PNG are written, so the file is a cut-off picture.
    const QString path = WriteFile(QStringLiteral("cut.png"), QByteArray(png.data(), 60));
    GuiFixture::SetSource(QStringLiteral("kept"));
    QVERIFY(DropFiles({path}));
    QCOMPARE(pictureDialogs, 0);
    // Exactly one error box appears, naming the path. The dialog never opens, and the source stays
    // as it was.
    QCOMPARE(GuiFixture::errorBoxes.size(), std::size_t{1});
    QVERIFY2(GuiFixture::errorBoxes[0].text.startsWith(QStringLiteral("Cannot read picture ") + path + ": "),
             qPrintable(GuiFixture::errorBoxes[0].text));
    QCOMPARE(MForm->RGB16rawData->text(), QStringLiteral("kept"));
  }

  // Two files at once are refused with a message, and nothing is loaded.
  void onlyOneLocalFileIsTaken() {
    // Two files are dropped together. They must give one error box with the count, and neither
    // file is loaded.
    const QString a = WriteFile(QStringLiteral("a.c"), "0x01,");
    const QString b = WriteFile(QStringLiteral("b.c"), "0x02,");
    QVERIFY(DropFiles({a, b}));
    QCOMPARE(GuiFixture::errorBoxes.size(), std::size_t{1});
    QCOMPARE(GuiFixture::errorBoxes[0].text, QStringLiteral("Drop one file at a time: 2 files were dropped."));
    // An empty URL list is refused at the enter event, so DropFiles returns false.
    QVERIFY(!DropFiles({}));
    // Nothing was loaded, so the editor of the fresh forms is still empty.
    QCOMPARE(MForm->RGB16rawData->text(), QString());
  }
};

QTEST_MAIN(PictureLoadTest)
#include "PictureLoadTest.moc"
