// SPDX-License-Identifier: GPL-3.0-or-later
// The windows' reading and writing paths against a hostile world: a file dialog listing a
// folder that holds a pipe without a writer, saves that fail part-way, giant and UTF-16
// sources in Load From File.
#include <Qsci/qsciscintilla.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "GuiFixture.h"
#include "SourceLoader.h"
#include "TApplication.h"
#include "Unit1.h"
#include "ValueStore.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

QStringList Temporaries(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
}

/// Runs the call with the process's file size limit at `bytes` (SIGXFSZ ignored, as the
/// writers arrange), then puts the limit back.
void WithFileSizeLimit(rlim_t bytes, const std::function<void()>& call) {
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limited = saved;
  limited.rlim_cur = bytes;
  signal(SIGXFSZ, SIG_IGN);
  QVERIFY(setrlimit(RLIMIT_FSIZE, &limited) == 0);
  call();
  setrlimit(RLIMIT_FSIZE, &saved);
}

QByteArray Utf16Bytes(const QString& text, bool bigEndian) {
  QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
  for (const QChar unit : text) {
    const char high = static_cast<char>(unit.unicode() >> 8), low = static_cast<char>(unit.unicode() & 0xFF);
    bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1} : QByteArray{&low, 1} + QByteArray{&high, 1};
  }
  return bytes;
}

QString WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  return path;
}

}  // namespace

class FileSafetyTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    // The real dialog remembers its folder in the user's settings: keep those out of the test.
    QStandardPaths::setTestModeEnabled(true);
    GuiFixture::InitOnce();
  }
  void init() { GuiFixture::StartForms(); }
  void cleanup() { GuiFixture::StopForms(); }

  void dialogListingNeverReadsAFile() {
    // A pipe without a writer (opening it waits for one for good, as reading /proc/kmsg does),
    // and files whose names say nothing of their type, which Qt's own icons open to guess.
    const QString folder = GuiFixture::TempDir();
    const QByteArray pipe = QFile::encodeName(folder + QStringLiteral("/pipe"));
    QVERIFY(mkfifo(pipe.constData(), 0600) == 0);
    WriteFile(folder + QStringLiteral("/kmsg"), "0x1, 0x2, 0x3,");
    WriteFile(folder + QStringLiteral("/texture.c"), "0x1,");
    // Every open of a file in the folder, by anyone, from here on.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS) >= 0);

    // The watchdog: a listing that opened the pipe waits for a writer for good. After a minute
    // it gets one (that writes nothing), so that the test ends and says what happened.
    std::atomic<bool> done{false}, fired{false};
    std::thread watchdog([&] {
      for (int tenths = 0; tenths < 600 && !done; ++tenths) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      while (!done) {
        const int fd = open(pipe.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
          fired = true;
          close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });

    // The real dialog, in the details view (which it remembers once a user picks it), with
    // every entry's icon and type asked for and painted.
    bool listed = false;
    int polls = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QFileDialog* dialog = nullptr;
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<QFileDialog*>(widget); found && found->isVisible()) dialog = found;
      if (!dialog) return;
      dialog->setViewMode(QFileDialog::Detail);
      auto* model = dialog->findChild<QFileSystemModel*>();
      const QModelIndex texture = model ? model->index(folder + QStringLiteral("/texture.c")) : QModelIndex();
      // Some rounds more once the folder is listed, for the details of every entry to come in.
      if ((!texture.isValid() || ++polls < 20) && ++polls < 1200) return;
      for (const char* name : {"/pipe", "/kmsg", "/texture.c"}) {
        const QModelIndex row = model ? model->index(folder + QLatin1String(name)) : QModelIndex();
        model->data(row, Qt::DecorationRole);
        model->data(row.siblingAtColumn(2), Qt::DisplayRole);
      }
      dialog->grab();
      listed = texture.isValid();
      dialog->reject();
    });
    poll.start(50);
    const auto script = TFileDialog::Script;
    TFileDialog::Script = nullptr;
    MForm->OpenDialog.FileName = folder + QStringLiteral("/texture.c");
    const bool confirmed = MForm->OpenDialog.Execute(MForm);
    TFileDialog::Script = script;
    poll.stop();
    done = true;
    watchdog.join();

    QStringList opened;
    alignas(inotify_event) char events[4096];
    for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;) {
      for (char* at = events; at < events + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0 && !(event->mask & IN_ISDIR)) opened << QString::fromLocal8Bit(event->name);
        at += sizeof(inotify_event) + event->len;
      }
    }
    close(watch);
    QVERIFY2(!fired, "the listing opened the pipe and waited for a writer");
    QVERIFY(listed);
    QVERIFY(!confirmed);
    opened.removeDuplicates();
    QCOMPARE(opened, QStringList());
  }

  void bitmapSaveThatFailsKeepsTheOldFile() {
    GuiFixture::SetSource(QStringLiteral("0x10, 0x20, 0x30,"));
    Click(MForm->BtnVerifyCheck);
    const QString bmp = GuiFixture::TempDir() + QStringLiteral("/old.bmp");
    WriteFile(bmp, "precious");
    AnswerNextDialog(bmp);
    WithFileSizeLimit(100000, [] { Click(MForm->BtnSaveBitmap); });  // the 256 x 256 file is 262198 bytes
    QCOMPARE(GuiFixture::errorBoxes.size(), std::size_t(1));
    QCOMPARE(GuiFixture::errorBoxes[0].text, QStringLiteral("Stream write error."));
    QCOMPARE(ReadFile(bmp), QByteArray("precious"));
    QCOMPARE(Temporaries(GuiFixture::TempDir()), QStringList());
    // The next save, without the limit, replaces it.
    AnswerNextDialog(bmp);
    Click(MForm->BtnSaveBitmap);
    QCOMPARE(ReadFile(bmp).size(), 54 + 256 * 256 * 4);
  }

  void textureSaveThatFailsKeepsWhatWasWrittenAndLogsIt() {
    // As the texture save is documented: the two "[!]" lines, and the file holds the header
    // and the blocks written before the failure.
    GuiFixture::SetSource(QStringLiteral("0x10, 0x20, 0x30,"));
    Click(MForm->BtnVerifyCheck);
    const QString tex = GuiFixture::TempDir() + QStringLiteral("/old.tex");
    WriteFile(tex, "precious");
    AnswerNextDialog(tex);
    WithFileSizeLimit(100000, [] { Click(MForm->BtnSaveToTXTR); });  // 8 + 196608 bytes
    QVERIFY(GuiFixture::errorBoxes.empty());
    QCOMPARE(GuiFixture::LogLines().mid(GuiFixture::LogLines().size() - 3),
             QStringList({"[i] Saving Texture binary file ...", "[!] ERROR : Can not write data to disk ! ",
                          "[!] ERROR = 0x00000065"}));
    const QByteArray written = ReadFile(tex);
    QCOMPARE(written.size(), 100000);
    QCOMPARE(written.left(11), QByteArray("\x00\x01\x00\x00\x00\x01\x00\x00\x10\x20\x30", 11));
    QCOMPARE(Temporaries(GuiFixture::TempDir()), QStringList());
  }

  void loadingAGiantSparseFileIsRefusedAtOnce() {
    const QString path = GuiFixture::TempDir() + QStringLiteral("/sparse.c");
    {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      if (!file.resize(qint64{5} << 30)) QSKIP("no sparse 5 GB file on this file system");
    }
    GuiFixture::SetSource(QStringLiteral("before"));
    AnswerNextDialog(path);
    MForm->BtnLoadFromFile->click();
    QCOMPARE(GuiFixture::errorBoxes.size(), std::size_t(1));
    QCOMPARE(GuiFixture::errorBoxes[0].text, QStringLiteral("Failed to Load Stream."));
    QCOMPARE(MForm->RGB16rawData->text(), QString());
  }

  void loadingLargeSources_data() {
    // Sources of a few megabytes, which the editor takes in pieces as they are read.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");
    QByteArray lines;
    for (int i = 0; lines.size() < 2'500'000; ++i) lines += i % 3 ? "  0x12, 0x34, 0x56,\n" : "  0x78, 0x9a, 0xbc,\r\n";
    const QByteArray head = "const unsigned char big[] = {\n";
    QTest::newRow("ascii") << head + lines + "};\n" << false;
    QTest::newRow("utf-8 throughout") << "/* caf\xC3\xA9 */\n" + head + lines + "/* \xE2\x82\xAC */};\n" << false;
    // UTF-8 at the start, then a byte that is no UTF-8 two megabytes on: all of it Windows-1252.
    QTest::newRow("windows-1252 found late") << "/* caf\xC3\xA9 */\n" + head + lines + "/* \x80 */};\n" << false;
    QTest::newRow("byte order mark, windows-1252 found late") << "\xEF\xBB\xBF" + head + lines + "\xE9};\n" << false;
    QTest::newRow("NUL after two megabytes") << head + lines + QByteArray(1, '\0') + "};\n" << true;
  }
  void loadingLargeSources() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    const QString path = WriteFile(GuiFixture::TempDir() + QStringLiteral("/large.c"), bytes);
    // Before: a text with the caret at its end and something to undo.
    GuiFixture::SetSource(QStringLiteral("0x1,\n0x2,\n"));
    MForm->RGB16rawData->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    MForm->RGB16rawData->SendScintilla(QsciScintillaBase::SCI_ADDTEXT, 1UL, "x");
    QVERIFY(MForm->RGB16rawData->isUndoAvailable());
    // The editor's length at each change notice: whoever listens learns of the whole new text.
    std::vector<int> noticed;
    const QMetaObject::Connection listener = connect(MForm->RGB16rawData, &QsciScintilla::textChanged, this,
                                                     [&noticed] { noticed.push_back(MForm->RGB16rawData->length()); });
    AnswerNextDialog(path);
    MForm->BtnLoadFromFile->click();
    disconnect(listener);
    QVERIFY(!noticed.empty());
    QCOMPARE(noticed.back(), MForm->RGB16rawData->length());
    if (refused) {
      QCOMPARE(GuiFixture::errorBoxes.size(), std::size_t(1));
      QCOMPARE(GuiFixture::errorBoxes[0].text, QStringLiteral("Failed to Load Stream."));
      QCOMPARE(MForm->RGB16rawData->length(), 0);  // nothing of the part read before the NUL
      return;
    }
    QVERIFY(GuiFixture::errorBoxes.empty());
    const std::optional<std::u16string> decoded = DecodeSourceBytes(std::string_view(bytes.constData(), bytes.size()));
    QVERIFY(decoded);
    QVERIFY(MForm->RGB16rawData->text() == QString::fromStdU16String(*decoded));  // QCOMPARE would print megabytes
    // As a text set whole leaves it: caret and view at the start, nothing to undo.
    QCOMPARE(MForm->RGB16rawData->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 0L);
    QCOMPARE(MForm->RGB16rawData->firstVisibleLine(), 0);
    QVERIFY(!MForm->RGB16rawData->isUndoAvailable());
    QCOMPARE(MForm->RGB16rawData->lines(), QString::fromStdU16String(*decoded).count(QLatin1Char('\n')) + 1);
  }

  void loadingUtf16_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");  // the editor's text; null: refused
    const QString text = QString::fromUtf8("/* caf\u00e9 \u20ac \U0001F600 */ {0x01, 0x02, 0x03}\r\n");
    QTest::newRow("little-endian") << Utf16Bytes(text, false) << text;
    QTest::newRow("big-endian") << Utf16Bytes(text, true) << text;
    QTest::newRow("lone surrogate") << Utf16Bytes(QString(QChar(0xD800)) + QStringLiteral("0x1,"), false)
                                    << QString::fromUtf8("\uFFFD0x1,");
    QTest::newRow("zero unit") << Utf16Bytes(QStringLiteral("0x1,") + QChar(0), false) << QString();
    QTest::newRow("no mark") << Utf16Bytes(QStringLiteral("0x1,"), false).mid(2) << QString();
  }
  void loadingUtf16() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    const QString path = WriteFile(GuiFixture::TempDir() + QStringLiteral("/wide.c"), bytes);
    GuiFixture::SetSource(QStringLiteral("0x1,"));
    Click(MForm->BtnVerifyCheck);
    AnswerNextDialog(path);
    MForm->BtnLoadFromFile->click();
    if (expected.isNull()) {
      QCOMPARE(GuiFixture::errorBoxes.size(), std::size_t(1));
      QCOMPARE(GuiFixture::errorBoxes[0].text, QStringLiteral("Failed to Load Stream."));
      QVERIFY(MForm->BtnSaveBitmap->isEnabled());
      return;
    }
    QVERIFY(GuiFixture::errorBoxes.empty());
    QCOMPARE(MForm->RGB16rawData->text(), expected);
    QVERIFY(!MForm->BtnSaveBitmap->isEnabled());
    // What the converter decodes is what the editor holds.
    const std::optional<std::u16string> decoded = DecodeSourceBytes(std::string_view(bytes.constData(), bytes.size()));
    QVERIFY(decoded);
    QCOMPARE(QString::fromStdU16String(*decoded), MForm->RGB16rawData->text());
    Click(MForm->BtnVerifyCheck);
    QVERIFY(Store().IsParsed);
  }
};

QTEST_MAIN(FileSafetyTest)
#include "FileSafetyTest.moc"
