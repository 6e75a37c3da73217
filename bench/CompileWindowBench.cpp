// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the real main window offscreen: Load From File of a large source, then [ Compile ]
// (which draws), from click to drawn pixels, with the memory each takes.
//   QT_QPA_PLATFORM=offscreen build/test/bench/compile_window_bench
// Sources (the first argument): 0 = `xxd -i` of a 2048 x 2048 RGB888 texture (77.6 MB, twelve
// literals a line), 1 = 4,194,304 literals on one line (25 MB). Counters: the GUI thread's
// processor time, how far the resident memory rose above where it stood before the click, and
// that rise over the file's size.
#include <benchmark/benchmark.h>

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <ctime>
#include <fstream>
#include <string>

#include "BenchSources.h"
#include "Startup.h"
#include "TApplication.h"
#include "TFileDialog.h"
#include "Unit1.h"
#include "Unit2.h"
#include "ValueStore.h"

using namespace quorvel;

namespace {

QTemporaryDir* tempDir = nullptr;

struct Source {
  QString path;
  double bytes;
};

Source SourceFile(std::int64_t kind) {
  const QString path = tempDir->path() + QStringLiteral("/texture-%1.c").arg(kind);
  if (!QFile::exists(path)) {
    const std::string text =
        kind == 0 ? bench::GenerateXxdSource("texture_rgb", 2048, 2048) : bench::GenerateCSource(MaxValues, 0);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.data(), static_cast<qint64>(text.size()));
  }
  return {path, static_cast<double>(QFile(path).size())};
}

void LoadFromFile(const QString& path) {
  TFileDialog::Script = [path](const TFileDialog&) { return std::optional(TFileDialog::Answer{path, 3}); };
  MForm->BtnLoadFromFile->click();
  TFileDialog::Script = nullptr;
}

// This process's resident memory now (VmRSS) or at its peak (VmHWM), in bytes.
double StatusBytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) * 1024.0;
  return 0;
}

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Starts the peak over from the memory resident now (Linux 4.0 on).
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Times `action` and records how far the resident memory rose above where it started, after
// `prepare` (neither timed nor measured).
template <class Prepare, class Action>
void Measure(benchmark::State& state, double fileBytes, Prepare prepare, Action action) {
  double growth = 0;
  double cpu = 0;
  for (auto _ : state) {
    prepare();
    ResetPeak();
    const double before = StatusBytes("VmRSS");
    const double cpuBefore = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    action();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    cpu += ThreadCpuSeconds() - cpuBefore;
    growth = std::max(growth, StatusBytes("VmHWM") - before);
  }
  // The GUI thread's processor time: on a busy machine the wall clock also counts other
  // programs' turns.
  state.counters["cpu_ms"] = cpu * 1e3 / static_cast<double>(state.iterations());
  state.counters["file_MB"] = fileBytes / 1e6;
  state.counters["peak_rise_MB"] = growth / 1e6;
  state.counters["rise_over_file"] = growth / fileBytes;
  state.counters["process_peak_MB"] = StatusBytes("VmHWM") / 1e6;
}

void BM_LoadFromFile(benchmark::State& state) {
  const Source source = SourceFile(state.range(0));
  // range(1): 0 = into an empty editor (emptied outside the time and the memory measured),
  // 1 = over the same text, already in the editor.
  Measure(
      state, source.bytes,
      [&] {
        if (state.range(1) == 0) MForm->RGB16rawData->clear();
      },
      [&] { LoadFromFile(source.path); });
  if (MForm->RGB16rawData->length() < source.bytes * 0.99) state.SkipWithError("the editor holds less than the file");
}

void BM_CompileAndDraw(benchmark::State& state) {
  const Source source = SourceFile(state.range(0));
  LoadFromFile(source.path);
  // Drawn at the texture's size: 2048 x 2048 (the xxd source holds more values than the store).
  MForm->SCREEN_WIDTH_EDIT->setText(QStringLiteral("2048"));
  MForm->SCREEN_HEIGHT_EDIT->setText(QStringLiteral("2048"));
  Measure(
      state, source.bytes, [] {},
      [&] {
        MForm->BtnVerifyCheck->click();
        if (Store().ValueCount != MaxValues || !MForm->BtnSaveBitmap->isEnabled()) state.SkipWithError("no drawing");
      });
}

BENCHMARK(BM_LoadFromFile)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_CompileAndDraw)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InitializeApplication();
  Application->ErrorBox = [](const QString&, const QString& text) { qFatal("error box: %s", qPrintable(text)); };
  CreateForms();
  ShowMainForm();
  while (MForm->FirstActivationPending()) QApplication::processEvents();
  QTemporaryDir dir;
  tempDir = &dir;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  DestroyForms();
  return 0;
}
