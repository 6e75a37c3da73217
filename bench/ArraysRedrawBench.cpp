// SPDX-License-Identifier: GPL-3.0-or-later
// The Arrays workspace's redraw after a control change, through the real windows offscreen: a
// 2048 x 2048 rgb565 array (4,194,304 word literals, a 34 MB source) in the main window's
// editor, opened in the workspace by the Arrays page's [ View Array ]; from the change of a
// reading control to the painted picture pane. The goal is 100 ms. The baseline is the render
// window's own redraw, [ View Texture ] of a full value store at width 2048, in the same run.
// Then typing into that source while the Arrays page follows it, and into the workspace's
// editor while the picture of its text is shown.
//   QT_QPA_PLATFORM=offscreen build/test/bench/arrays_redraw_bench
#include <benchmark/benchmark.h>

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <map>
#include <string>

#include "Startup.h"
#include "TApplication.h"
#include "TArraysPage.h"
#include "TPixelView.h"
#include "TReadingControls.h"
#include "TWorkspace.h"
#include "TimesReporter.h"
#include "Unit1.h"
#include "Unit2.h"
#include "ValueStore.h"

using namespace quorvel;

namespace {

constexpr int Side = 2048;

/// A uint16_t array of Side x Side words, 16 to a line, a smooth pattern with some noise.
std::string WordSource() {
  std::string text = "const uint16_t big[" + std::to_string(Side * Side) + "] = {\n";
  text.reserve(static_cast<std::size_t>(Side) * Side * 8 + 4096);
  char literal[16];
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) {
      const unsigned v = ((x >> 6) << 11) | ((y >> 5) << 5) | ((x ^ y) & 31);
      std::snprintf(literal, sizeof literal, "0x%04X,%c", v & 0xFFFFu, (x % 16 == 15) ? '\n' : ' ');
      text += literal;
    }
  text += "};\n";
  return text;
}

TArraysPage* Page() { return MForm->TabSheet4; }

/// Runs the event loop until the list is of the editor's current text, without spinning.
void WaitForList() {
  while (!Page()->IsCurrent()) {
    QEventLoop loop;
    QObject::connect(Page(), &TArraysPage::Refreshed, &loop, &QEventLoop::quit);
    loop.exec();
  }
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

bool PrepareViewer() {
  const std::string source = WordSource();
  MForm->RGB16rawData->setText(QString::fromLatin1(source.data(), static_cast<qsizetype>(source.size())));
  MForm->PageControl->setCurrentIndex(3);
  WaitForList();
  if (Page()->ArrayList->topLevelItemCount() != 1) return false;
  Page()->ArrayList->setCurrentItem(Page()->ArrayList->topLevelItem(0));
  Page()->ComboArrayFormat->setCurrentText(QStringLiteral("rgb565"));
  Page()->SpinArrayWidth->setValue(Side);
  Page()->SpinArrayHeight->setValue(Side);
  Page()->SpinArrayStride->setValue(0);
  Page()->BtnViewArray->click();
  if (!Workspace) return false;
  Workspace->resize(1180, 800);
  WaitForWorkspace(Workspace);
  QApplication::processEvents();
  return Workspace->PixelView->PictureSize() == QSize(Side, Side);
}

void Painted(benchmark::State& state, int width) {
  WaitForWorkspace(Workspace);
  Workspace->PixelView->repaint();
  if (Workspace->PixelView->PictureSize().width() != width) state.SkipWithError("no picture");
}

// range(0): the zoom, 0 for fit.
void BM_Viewer_SwapBytes(benchmark::State& state) {
  Workspace->show();
  Workspace->PixelView->SetZoom(static_cast<int>(state.range(0)));
  QApplication::processEvents();
  for (auto _ : state) {
    Workspace->Controls->CheckSwapBytes->click();  // rgb565 <-> rgb565be: every pixel changes
    Painted(state, Side);
  }
}

void BM_Viewer_Width(benchmark::State& state) {
  Workspace->show();
  Workspace->PixelView->SetZoom(static_cast<int>(state.range(0)));
  QApplication::processEvents();
  int width = Side;
  for (auto _ : state) {
    width = width == Side ? Side - 1 : Side;
    Workspace->Controls->SpinWidth->setValue(width);
    Painted(state, width);
  }
}

void BM_Baseline_ViewTexture(benchmark::State& state) {
  ValueStore& store = Store();
  for (std::int64_t i = 0; i < MaxValues; ++i) store.ValueBuffer[i] = static_cast<std::int32_t>(i * 2654435761u);
  store.ValueCount = MaxValues;
  store.IsParsed = true;
  MForm->SCREEN_WIDTH_EDIT->setText(QString::number(Side));
  MForm->SCREEN_HEIGHT_EDIT->setText(QString::number(Side));
  for (auto _ : state) MForm->BtnShowData->click();
}

// A keystroke at the end of the source; range(0): 1 with the Arrays page in front, 0 with the
// editor's page. Typing only restarts the pause timer: the page reads nothing while keys come.
void BM_Keystroke(benchmark::State& state) {
  Workspace->hide();
  MForm->PageControl->setCurrentIndex(state.range(0) ? 3 : 1);
  QApplication::processEvents();
  for (auto _ : state) {
    MForm->RGB16rawData->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, 1UL, " ");
    QApplication::processEvents();
  }
}

// One keystroke, then the pause: real time runs until the text has been read again in the
// background; CPU time is the GUI thread's share (the keystroke, the copy of the text for the
// reading, the new list). range(0): 0 the main window's editor with the Arrays page in front,
// 1 the workspace's editor with the picture of its text shown (and redrawn).
void BM_KeystrokeThenRead(benchmark::State& state) {
  const bool inWorkspace = state.range(0) == 1;
  MForm->PageControl->setCurrentIndex(3);
  if (inWorkspace)
    Workspace->show();
  else
    Workspace->hide();
  QApplication::processEvents();
  for (auto _ : state) {
    if (inWorkspace) {
      Workspace->Editor->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, 1UL, " ");
      WaitForWorkspace(Workspace);
      Workspace->PixelView->repaint();
    } else {
      MForm->RGB16rawData->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, 1UL, " ");
      WaitForList();
    }
  }
  if (Page()->ArrayList->topLevelItemCount() != 1 || Workspace->ArrayList->topLevelItemCount() != 1)
    state.SkipWithError("the array was lost");
}

BENCHMARK(BM_Baseline_ViewTexture)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Viewer_SwapBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Viewer_Width)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Keystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_KeystrokeThenRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

/// Each benchmark's time over the baseline's.
void PrintRatios(const quorvel::bench::RunTimes& times) {
  auto baseline = times.begin();
  while (baseline != times.end() && baseline->first.rfind("BM_Baseline_ViewTexture", 0) != 0) ++baseline;
  if (baseline == times.end()) return;
  const auto [realBase, cpuBase] = baseline->second;
  std::printf("\nOver the baseline ([ View Texture ] at width %d: %.1f ms real, %.1f ms CPU); goal: 100 ms\n", Side,
              realBase, cpuBase);
  for (const auto& [name, time] : times)
    std::printf("  %-32s %7.1f ms  %5.2fx real %5.2fx CPU\n", name.c_str(), time.first, time.first / realBase,
                time.second / cpuBase);
}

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
  if (!PrepareViewer()) qFatal("the workspace shows no picture");
  benchmark::Initialize(&argc, argv);
  quorvel::bench::TimesReporter reporter(PrintRatios);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  DestroyForms();
  return 0;
}
