// SPDX-License-Identifier: GPL-3.0-or-later
// The files the main window saves and those quorvel-convert writes for the same source and
// size are the same bytes. The windows run offscreen on a 2048 x 2048 display, so that View
// Texture blackens the whole surface, as the converter's fresh surface is.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "GuiFixture.h"
#include "Surface.h"
#include "Unit1.h"
#include "Unit2.h"
#include "ValueStore.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

QString Example(const char* name) { return QStringLiteral(QUORVEL_EXAMPLES "/") + QString::fromLatin1(name); }
QString TestData(const char* name) { return QStringLiteral(QUORVEL_TEST_DATA "/") + QString::fromLatin1(name); }

/// `pixels` triples (k mod 256, k div 256 mod 256, 0x33), CR LF line breaks, into a file.
QString WriteGeneratedSource(const QString& path, int pixels) {
  QByteArray text = "static const unsigned char generated[] = {\r\n";
  for (int k = 0; k < pixels; ++k) {
    text += QByteArray("0x") + QByteArray::number(k & 255, 16) + ", 0x" + QByteArray::number((k >> 8) & 255, 16) +
            ", 0x33,";
    text += k % 5 == 4 ? "\r\n" : " ";
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text + "};\r\n") < 0) return {};
  return path;
}

}  // namespace

class ConverterIdentityTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    GuiFixture::InitOnce();
    // The premise of every comparison: the display covers the surface.
    const QSize display = QGuiApplication::primaryScreen()->size();
    QVERIFY2(display.width() >= SurfaceSize && display.height() >= SurfaceSize,
             qPrintable(QStringLiteral("display is %1 x %2").arg(display.width()).arg(display.height())));
  }
  void init() { GuiFixture::StartForms(); }
  void cleanup() { GuiFixture::StopForms(); }

  void windowsAndConverterSaveTheSameBytes_data() {
    QTest::addColumn<QString>("source");  // a file, or "generated:<pixels>"
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<int>("w");  // the size the texts stand for
    QTest::addColumn<int>("h");
    QTest::newRow("gradient 64 x 64") << Example("gradient.c") << "64" << "64" << 64 << 64;
    QTest::newRow("checkerboard, empty edits") << Example("checkerboard.c") << "" << "" << 256 << 256;
    QTest::newRow("rings.rtf, hex sizes") << Example("rings.rtf") << "$40" << "0x30" << 64 << 48;
    QTest::newRow("gradient, rows below H") << Example("gradient.c") << "48" << "20" << 48 << 20;
    QTest::newRow("cp1252 text") << TestData("gui-cp1252.c") << "3" << "2" << 3 << 2;
    QTest::newRow("one column") << "generated:40" << "1" << "50" << 1 << 50;
    QTest::newRow("wider than the surface") << "generated:4300" << "2100" << "3" << 2100 << 3;
    QTest::newRow("whole surface") << "generated:1100000" << "2048" << "2048" << 2048 << 2048;
    // No bitmap: both refuse its size. The texture is its header alone.
    QTest::newRow("zero-wide texture") << "generated:7" << "0" << "4" << 0 << 4;
  }

  void windowsAndConverterSaveTheSameBytes() {
    QFETCH(QString, source);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(int, w);
    QFETCH(int, h);
    const QDir dir(GuiFixture::TempDir());
    if (source.startsWith(QStringLiteral("generated:")))
      source = WriteGeneratedSource(dir.filePath(QStringLiteral("generated.c")), source.mid(10).toInt());
    QVERIFY(!source.isEmpty());
    const bool bitmapPossible = w > 0;

    // The windows: Load From File, the two edits, Compile (which views), both saves.
    AnswerNextDialog(source);
    Click(MForm->BtnLoadFromFile);
    MForm->SCREEN_WIDTH_EDIT->setText(width);
    MForm->SCREEN_HEIGHT_EDIT->setText(height);
    Click(MForm->BtnVerifyCheck);
    QVERIFY(Store().IsParsed);
    const QString guiBmp = dir.filePath(QStringLiteral("gui.bmp"));
    const QString guiTex = dir.filePath(QStringLiteral("gui.tex"));
    AnswerNextDialog(guiBmp);
    Click(MForm->BtnSaveBitmap);
    AnswerNextDialog(guiTex);
    Click(MForm->BtnSaveToTXTR);
    QCOMPARE(GuiFixture::errorBoxes.size(), std::size_t(bitmapPossible ? 0 : 1));
    QCOMPARE(GuiFixture::LogLines().last(), QStringLiteral("[i] Completed writing to gui.tex"));

    // The converter, given the texts as they were typed.
    const QString cliBmp = dir.filePath(QStringLiteral("cli.bmp"));
    const QString cliTex = dir.filePath(QStringLiteral("cli.tex"));
    QStringList args = {QStringLiteral("--quiet"), QStringLiteral("--width=") + width,
                        QStringLiteral("--height=") + height, QStringLiteral("--tex"), cliTex};
    if (bitmapPossible) args << QStringLiteral("--bmp") << cliBmp;
    QProcess converter;
    converter.start(QStringLiteral(QUORVEL_CONVERT), args << source);
    QVERIFY(converter.waitForFinished(60000));
    QCOMPARE(converter.exitStatus(), QProcess::NormalExit);
    QCOMPARE(converter.readAllStandardError(), QByteArray());
    QCOMPARE(converter.exitCode(), 0);

    const QByteArray texture = ReadFile(guiTex);
    QCOMPARE(texture.size(), 8 + 3 * w * h);
    QVERIFY(texture == ReadFile(cliTex));
    if (!bitmapPossible) {
      QVERIFY(!QFile::exists(guiBmp));
      QVERIFY(!QFile::exists(cliBmp));
      return;
    }
    const QByteArray bitmap = ReadFile(guiBmp);
    QCOMPARE(bitmap.size(), 54 + 4 * w * h);
    // QVERIFY, not QCOMPARE: a failing QCOMPARE of megabytes would print them.
    QVERIFY2(bitmap == ReadFile(cliBmp), "the bitmaps differ");
  }
};

int main(int argc, char** argv) {
  // A display larger than the surface, through the offscreen platform's configuration file.
  QTemporaryDir configDir;
  const QString config = configDir.filePath(QStringLiteral("display.json"));
  {
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return 2;
    // Sized in device pixels: under QT_SCALE_FACTOR the windows see it that much smaller.
    const double scale = std::max(1.0, qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble());
    file.write(QStringLiteral(R"({"screens": [{"name": "Large", "x": 0, "y": 0, "width": %1, "height": %2,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(std::ceil(2560 * scale))
                   .arg(std::ceil(2304 * scale))
                   .toUtf8());
  }
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
  QApplication app(argc, argv);
  ConverterIdentityTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ConverterIdentityTest.moc"
