// SPDX-License-Identifier: GPL-3.0-or-later
// Typing into the sources the windows read, offscreen, through the real windows.
//
// BM_EditToPicture/BYTES: an rgb565 source of about BYTES bytes (its size stated) in the Arrays
// workspace; one keystroke that changes a literal, then real time until the new picture is in
// the picture pane. Goal: 150 ms for sources up to 2 MB. The coalescing pause is part of it.
//
// BM_TypingRoundTrip/WINDOW: a 96 MB rgb565 source; 40 keys typed at a person's uneven pace
// (90 to 420 ms apart) into a comment at the top of the source, with WINDOW 0 the main window's
// editor, its Arrays page in front and the workspace opened from it by [ View Array ] showing
// the picture, 1 the workspace's own editor while its picture pane shows the picture of it. A round trip is the time
// from a key's arrival to the program answering the next request (a queued call after the key); the counters give the
// longest and how many took over 50 ms, by the wall clock and by the GUI thread's CPU time (the difference is time
// spent waiting for a core). Goal: none over 50 ms.
//   QT_QPA_PLATFORM=offscreen build/test/bench/workspace_bench
#include <benchmark/benchmark.h>

#include <Qsci/qsciscintilla.h>
#include <time.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Startup.h"
#include "TApplication.h"
#include "TArraysPage.h"
#include "TPixelView.h"
#include "TWorkspace.h"
#include "Unit1.h"

using namespace quorvel;

namespace {

/// "// typing here\n" and a width x height rgb565 array with its size stated, 16 words a line.
std::string WordSource(int width, int height) {
  std::string text = "// typing here: \n#define BIG_WIDTH " + std::to_string(width) + "\n#define BIG_HEIGHT " +
                     std::to_string(height) + "\n/* RGB565 */\nconst uint16_t big[] = {\n";
  text.reserve(static_cast<std::size_t>(width) * height * 8 + 4096);
  char literal[16];
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned v = ((x >> 6) << 11) | ((y >> 5) << 5) | ((x ^ y) & 31);
      std::snprintf(literal, sizeof literal, "0x%04X,%c", v & 0xFFFFu, (x % 16 == 15) ? '\n' : ' ');
      text += literal;
    }
  text += "};\n";
  return text;
}

/// CPU time of the calling thread, in milliseconds.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void RunFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

/// Runs the event loop until the workspace's picture is of its editor's current text.
void WaitForWorkspace(TWorkspace* ws) {
  while (!ws->IsCurrent()) {
    QEventLoop loop;
    QObject::connect(ws, &TWorkspace::Refreshed, &loop, &QEventLoop::quit);
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
  }
}

void BM_EditToPicture(benchmark::State& state) {
  // 8 bytes a word: a square of words close to the asked size.
  const int side = static_cast<int>(std::sqrt(static_cast<double>(state.range(0)) / 8));
  TWorkspace* ws = ShowWorkspace();
  const std::string source = WordSource(side, side);
  ws->SetSource(QByteArray(source.data(), static_cast<qsizetype>(source.size())), QString());
  WaitForWorkspace(ws);
  if (ws->PixelView->PictureSize() != QSize(side, side)) state.SkipWithError("no picture");
  // The first literal's last digit, typed over and over with another digit.
  const long at = static_cast<long>(source.find("0x") + 5);
  int digit = 0;
  for (auto _ : state) {
    ws->Editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, at, at + 1);
    const char key = static_cast<char>('0' + (digit++ % 10));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (key - '0'), Qt::NoModifier, QString(QLatin1Char(key)));
    QApplication::sendEvent(ws->Editor, &press);
    WaitForWorkspace(ws);
    ws->PixelView->repaint();
  }
  state.counters["source_MB"] = static_cast<double>(source.size()) / 1e6;
  ws->Editor->setModified(false);
  ws->hide();
}

void BM_TypingRoundTrip(benchmark::State& state) {
  static const std::string source = WordSource(4096, 2944);  // 12 million words, 96 MB
  const bool inWorkspace = state.range(0) == 1;
  QsciScintilla* editor = nullptr;
  if (inWorkspace) {
    TWorkspace* ws = ShowWorkspace();
    ws->SetSource(QByteArray(source.data(), static_cast<qsizetype>(source.size())), QString());
    WaitForWorkspace(ws);
    editor = ws->Editor;
  } else {
    editor = MForm->RGB16rawData;
    editor->setText(QString::fromLatin1(source.data(), static_cast<qsizetype>(source.size())));
    MForm->PageControl->setCurrentIndex(3);
    TArraysPage* page = MForm->TabSheet4;
    while (!page->IsCurrent()) RunFor(50);
    page->BtnViewArray->click();
    if (!Workspace) state.SkipWithError("no workspace");
    WaitForWorkspace(Workspace);
    if (!Workspace->PixelView->HasPicture()) state.SkipWithError("no picture");
    MForm->activateWindow();
  }
  editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 16L);
  static const int pauses[] = {90, 140, 350, 110, 420, 180, 95, 300};
  double longest = 0, longestCpu = 0;
  int over = 0, overCpu = 0, keys = 0;
  for (auto _ : state) {
    for (int k = 0; k < 40; ++k, ++keys) {
      RunFor(pauses[k % std::size(pauses)]);
      QElapsedTimer clock;
      clock.start();
      const double cpuBefore = ThreadCpuMs();
      QApplication::postEvent(editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
      QApplication::postEvent(editor,
                              new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
      bool answered = false;
      QMetaObject::invokeMethod(
          editor, [&answered] { answered = true; }, Qt::QueuedConnection);
      while (!answered) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
      const double cpu = ThreadCpuMs() - cpuBefore;
      if (ms > longest) longest = ms, longestCpu = cpu;
      over += ms > 50;
      overCpu += cpu > 50;
    }
  }
  state.counters["keys"] = keys;
  state.counters["longest_ms"] = longest;
  state.counters["over_50ms"] = over;
  // The GUI thread's own work in those round trips: on a loaded machine the wall clock also
  // counts the time the thread waited for a core.
  state.counters["longest_cpu_ms"] = longestCpu;
  state.counters["cpu_over_50ms"] = overCpu;
  editor->setModified(false);
}

BENCHMARK(BM_EditToPicture)->Arg(500000)->Arg(2000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_TypingRoundTrip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InitializeApplication();
  Application->ErrorBox = [](const QString&, const QString& text) { qFatal("error box: %s", qPrintable(text)); };
  TWorkspace::AskDrop = [](const QString&) { return TWorkspace::DropAnswer::Discard; };
  CreateForms();
  ShowMainForm();
  while (MForm->FirstActivationPending()) QApplication::processEvents();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  DestroyForms();
  return 0;
}
