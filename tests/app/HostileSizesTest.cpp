// SPDX-License-Identifier: GPL-3.0-or-later
// Widths and heights at the ends of int32, typed into the real edits: View Texture sizes SCREEN
// as typed and draws, the render window takes what the windowing system allows, and both saves
// go through the real buttons and dialogs to their refusals or their header-only file.
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <climits>

#include "GuiFixture.h"
#include "TApplication.h"
#include "Unit1.h"
#include "Unit2.h"
#include "ValueStore.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

QByteArray Le32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  const char bytes[] = {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
  return QByteArray(bytes, 4);
}

}  // namespace

class HostileSizesTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { GuiFixture::InitOnce(); }
  void init() { GuiFixture::StartForms(); }
  void cleanup() { GuiFixture::StopForms(); }

  void extremeSizes_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("bitmapWritten");   // else refused with the error box
    QTest::addColumn<bool>("textureRefused");  // in the log; else written
    const int ends[] = {INT_MIN, 0, INT_MAX};
    for (int w : ends)
      for (int h : ends)
        QTest::addRow("%d x %d", w, h) << w << h << false << (w == INT_MAX && h == INT_MAX);
    // Within the formats, for contrast: both files are written.
    QTest::addRow("3 x 2") << 3 << 2 << true << false;
    QTest::addRow("1 x INT_MAX") << 1 << INT_MAX << false << true;
  }
  void extremeSizes() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, bitmapWritten);
    QFETCH(bool, textureRefused);
    GuiFixture::SetSource(QStringLiteral("{ 0x10, 0x20, 0x30, 0x40, 0x50, 0x60 };"));
    Click(MForm->BtnVerifyCheck);
    QVERIFY(Store().IsParsed);

    // View Texture: SCREEN keeps the size as typed, the window what it can get.
    MForm->SCREEN_WIDTH_EDIT->setText(QString::number(width));
    MForm->SCREEN_HEIGHT_EDIT->setText(QString::number(height));
    Click(MForm->BtnShowData);
    QVERIFY(GuiFixture::errorBoxes.empty());
    QCOMPARE(ImageForm->SCREEN->Width(), width);
    QCOMPARE(ImageForm->SCREEN->Height(), height);
    // No larger than the desktop: a window of the typed size would need petabytes of backing store.
    const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
    QVERIFY(ImageForm->width() >= 1 && ImageForm->width() <= desktop.width());
    QVERIFY(ImageForm->height() >= 1 && ImageForm->height() <= desktop.height());
    const Surface& canvas = ImageForm->SCREEN->Canvas();
    QCOMPARE(canvas.Pixel(0, 0), (Rgb{0x10, 0x20, 0x30}.Color()));
    const bool wide = width >= 2;  // pixel 1 beside pixel 0, else below it
    QCOMPARE(canvas.Pixel(wide ? 1 : 0, wide ? 0 : 1), (Rgb{0x40, 0x50, 0x60}.Color()));
    QVERIFY(MForm->BtnSaveBitmap->isEnabled());

    // Save as bitmap at SCREEN's size: refused before the file is touched, or written.
    const QString bmp = GuiFixture::TempDir() + QStringLiteral("/old.bmp");
    WriteFile(bmp, "precious");
    AnswerNextDialog(bmp);
    Click(MForm->BtnSaveBitmap);
    if (bitmapWritten) {
      QVERIFY(GuiFixture::errorBoxes.empty());
      QCOMPARE(ReadFile(bmp).size(), 54 + 4 * width * height);
    } else {
      QCOMPARE(GuiFixture::errorBoxes.size(), std::size_t(1));
      QCOMPARE(GuiFixture::errorBoxes[0].caption, QStringLiteral("Quorvel"));
      QVERIFY(!GuiFixture::errorBoxes[0].text.isEmpty());
      QCOMPARE(ReadFile(bmp), QByteArray("precious"));
    }

    // Save To Texture with the edits: the header alone for a side below 1, a log line for a
    // body over 2147483647 bytes.
    GuiFixture::errorBoxes.clear();
    const QString tex = GuiFixture::TempDir() + QStringLiteral("/old.tex");
    WriteFile(tex, "precious");
    AnswerNextDialog(tex);
    Click(MForm->BtnSaveToTXTR);
    QVERIFY(GuiFixture::errorBoxes.empty());
    const QString last = GuiFixture::LogLines().last();
    if (textureRefused) {
      QVERIFY2(last.startsWith(QStringLiteral("[!] ")), qPrintable(last));
      QCOMPARE(ReadFile(tex), QByteArray("precious"));
    } else {
      QCOMPARE(last, QStringLiteral("[i] Completed writing to old.tex"));
      const qsizetype body = width >= 1 && height >= 1 ? qsizetype(3) * width * height : 0;
      const QByteArray file = ReadFile(tex);
      QCOMPARE(file.size(), 8 + body);
      QCOMPARE(file.left(8), Le32(width) + Le32(height));
    }
  }
};

QTEST_MAIN(HostileSizesTest)
#include "HostileSizesTest.moc"
