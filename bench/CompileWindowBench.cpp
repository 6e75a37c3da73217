// Drives the real main window offscreen: Load From File of a generated 4,194,304-literal
// source, then [ Compile ] (which draws), from click to drawn pixels.
//   QT_QPA_PLATFORM=offscreen build/test/bench/compile_window_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <Qsci/qsciscintilla.h>
#include <sys/resource.h>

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

QString SourceFile(int perLine) {
  const QString path = tempDir->path() + QStringLiteral("/texture-%1.c").arg(perLine);
  if (!QFile::exists(path)) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const std::string text = bench::GenerateCSource(MaxValues, perLine);
    file.write(text.data(), static_cast<qint64>(text.size()));
  }
  return path;
}

void LoadFromFile(const QString& path) {
  TFileDialog::Script = [path](const TFileDialog&) { return std::optional(TFileDialog::Answer{path, 3}); };
  MForm->BtnLoadFromFile->click();
  TFileDialog::Script = nullptr;
}

void ReportMemory(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_RSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// range(0): literals per line, 0 = all on one line.
void BM_LoadFromFile(benchmark::State& state) {
  const QString path = SourceFile(static_cast<int>(state.range(0)));
  for (auto _ : state) LoadFromFile(path);
  state.counters["editor_MB"] = MForm->RGB16rawData->length() / 1e6;
  ReportMemory(state);
}

void BM_CompileAndDraw(benchmark::State& state) {
  LoadFromFile(SourceFile(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    MForm->BtnVerifyCheck->click();
    if (Store().ValueCount != MaxValues || !MForm->BtnSaveBitmap->isEnabled()) state.SkipWithError("no drawing");
  }
  ReportMemory(state);
}

BENCHMARK(BM_LoadFromFile)->Arg(16)->Arg(0)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompileAndDraw)->Arg(16)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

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
