// SPDX-License-Identifier: GPL-3.0-or-later
// The array viewer's redraw after a control change, through the real windows offscreen: a
// 2048 x 2048 rgb565 array (4,194,304 word literals, a 34 MB source), from the change on the
// Arrays page to the painted viewer. The goal is 100 ms. The baseline is the render window's
// own redraw, [ View Texture ] of a full value store at width 2048, in the same run. Then
// typing into that source while the Arrays page follows it.
//   QT_QPA_PLATFORM=offscreen build/test/bench/array_viewer_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <Qsci/qsciscintilla.h>
#include <cstdio>
#include <map>
#include <string>

#include "Startup.h"
#include "TApplication.h"
#include "TArraysPage.h"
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
  Page()->ArrayViewer->resize(800, 800);
  QApplication::processEvents();
  return Page()->ArrayViewer->Picture() != nullptr;
}

void Painted(benchmark::State& state, int width) {
  TArrayViewer* viewer = Page()->ArrayViewer;
  viewer->PixelView->repaint();
  if (!viewer->Picture() || viewer->Picture()->Image.Width != width) state.SkipWithError("no picture");
}

// range(0): the zoom, 0 for fit.
void BM_Viewer_SwapBytes(benchmark::State& state) {
  Page()->ArrayViewer->SetZoom(static_cast<int>(state.range(0)));
  QApplication::processEvents();
  for (auto _ : state) {
    Page()->BtnSwapBytes->click();  // rgb565 <-> rgb565be: every pixel changes
    Painted(state, Side);
  }
}

void BM_Viewer_Width(benchmark::State& state) {
  Page()->ArrayViewer->SetZoom(static_cast<int>(state.range(0)));
  QApplication::processEvents();
  int width = Side;
  for (auto _ : state) {
    width = width == Side ? Side - 1 : Side;
    Page()->SpinArrayWidth->setValue(width);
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
  Page()->ArrayViewer->hide();
  MForm->PageControl->setCurrentIndex(state.range(0) ? 3 : 1);
  QApplication::processEvents();
  for (auto _ : state) {
    MForm->RGB16rawData->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, 1UL, " ");
    QApplication::processEvents();
  }
}

// One keystroke, then the pause: real time runs until the page has read the source again in
// the background; CPU time is the GUI thread's share (the keystroke, the copy of the text for
// the reading, the new list, and with the viewer open, range(0) = 1, its redraw).
void BM_KeystrokeThenRead(benchmark::State& state) {
  MForm->PageControl->setCurrentIndex(3);
  if (state.range(0)) Page()->ArrayViewer->show();
  else Page()->ArrayViewer->hide();
  QApplication::processEvents();
  for (auto _ : state) {
    MForm->RGB16rawData->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, 1UL, " ");
    WaitForList();
  }
  if (Page()->ArrayList->topLevelItemCount() != 1) state.SkipWithError("the array was lost");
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
  CreateForms();
  ShowMainForm();
  while (MForm->FirstActivationPending()) QApplication::processEvents();
  if (!PrepareViewer()) qFatal("the viewer shows no picture");
  benchmark::Initialize(&argc, argv);
  quorvel::bench::TimesReporter reporter(PrintRatios);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  DestroyForms();
  return 0;
}
