// SPDX-License-Identifier: GPL-3.0-or-later
// The scanner against a baseline that only counts "," units of the same text; and the Compile
// pass over a source's bytes against the pass over its UTF-16 text (the same source, ASCII).
// The last lines give the byte pass's times as ratios of the UTF-16 pass's in the same run.
//   build/test/bench/scanner_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "AnsiCodePage.h"
#include "BenchSources.h"
#include "ByteCompilePass.h"
#include "CompilePass.h"
#include "HexByteScanner.h"
#include "HexScanKernels.h"
#include "HexScanner.h"
#include "SourceLoader.h"
#include "TimesReporter.h"
#include "ValueStore.h"

using namespace quorvel;

namespace {

const std::u16string& Source() {
  // 4,194,304 literals, 16 to a line: about 25 MB of text.
  static const std::u16string text = PrepareSourceText(AnsiToUtf16(bench::GenerateCSource(MaxValues, 16)));
  return text;
}

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Source().size()));
  state.counters["text_MB"] = static_cast<double>(Source().size()) / 1e6;
}

void BM_Baseline_CountCommas(benchmark::State& state) {
  const std::u16string& text = Source();
  for (auto _ : state) {
    auto n = std::count(text.begin(), text.end(), u',');
    benchmark::DoNotOptimize(n);
  }
  SetBytes(state);
}
BENCHMARK(BM_Baseline_CountCommas)->Unit(benchmark::kMillisecond);

void BM_ScanHexLiterals(benchmark::State& state) {
  const std::u16string& text = Source();
  auto store = std::make_unique<ValueStore>();
  for (auto _ : state) {
    const ScanResult r = ScanHexLiterals(text, *store);
    benchmark::DoNotOptimize(r);
  }
  SetBytes(state);
}
BENCHMARK(BM_ScanHexLiterals)->Unit(benchmark::kMillisecond);

void BM_PrepareSourceText(benchmark::State& state) {
  const std::u16string& text = Source();
  for (auto _ : state) {
    std::u16string prepared = PrepareSourceText(text);
    benchmark::DoNotOptimize(prepared.data());
  }
  SetBytes(state);
}
BENCHMARK(BM_PrepareSourceText)->Unit(benchmark::kMillisecond);

// The same source as bytes, as a file holds it (LF line breaks).
const std::string& SourceBytes() {
  static const std::string bytes = bench::GenerateCSource(MaxValues, 16);
  return bytes;
}

class NoLog : public OperationLog {
public:
  void LogLine(std::string) override {}
};

void SetSourceBytes(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(SourceBytes().size()));
}

void BM_Baseline_CountCommaBytes(benchmark::State& state) {
  const std::string& bytes = SourceBytes();
  for (auto _ : state) {
    auto n = std::count(bytes.begin(), bytes.end(), ',');
    benchmark::DoNotOptimize(n);
  }
  SetSourceBytes(state);
}
BENCHMARK(BM_Baseline_CountCommaBytes)->Unit(benchmark::kMillisecond);

// The scan alone over the bytes, in 256 KiB pieces as the converter feeds it, per classifier.
void BM_ScanBytes(benchmark::State& state) {
  const auto classifier = static_cast<hexscan::Classifier>(state.range(0));
  if (!hexscan::Available(classifier)) {
    state.SkipWithError("classifier not available here");
    return;
  }
  const std::string& bytes = SourceBytes();
  auto store = std::make_unique<ValueStore>();
  for (auto _ : state) {
    HexByteScanner scanner(*store, classifier);
    for (std::size_t at = 0; at < bytes.size(); at += 256 << 10) scanner.Feed(std::string_view(bytes).substr(at, 256 << 10));
    const ScanResult r = scanner.Finish();
    benchmark::DoNotOptimize(r);
  }
  SetSourceBytes(state);
}
BENCHMARK(BM_ScanBytes)
    ->Arg(static_cast<int>(hexscan::Classifier::Portable))
    ->Arg(static_cast<int>(hexscan::Classifier::Sse2))
    ->Arg(static_cast<int>(hexscan::Classifier::Avx2))
    ->Unit(benchmark::kMillisecond);

// The whole pass as the converter ran it before: the bytes decoded to the editor's text, which
// the pass then prepares in place and scans.
void BM_Pass_Utf16(benchmark::State& state) {
  const std::string& bytes = SourceBytes();
  auto store = std::make_unique<ValueStore>();
  NoLog log;
  for (auto _ : state) {
    std::optional<std::u16string> text = DecodeSourceBytes(bytes);
    const bool completed = RunCompilePassConsuming(*store, std::move(*text), log);
    benchmark::DoNotOptimize(completed);
  }
  SetSourceBytes(state);
}
BENCHMARK(BM_Pass_Utf16)->Unit(benchmark::kMillisecond);

// The pass over the bytes in one buffer (what the windows can call on the editor's UTF-8).
void BM_Pass_Bytes(benchmark::State& state) {
  const std::string& bytes = SourceBytes();
  auto store = std::make_unique<ValueStore>();
  NoLog log;
  for (auto _ : state) {
    const std::optional<bool> completed = RunCompilePassOnBytes(*store, bytes, log);
    if (!completed.value_or(false)) {
      state.SkipWithError("the byte pass did not take the source");
      break;
    }
  }
  SetSourceBytes(state);
}
BENCHMARK(BM_Pass_Bytes)->Unit(benchmark::kMillisecond);

// The pass over the bytes fed in 256 KiB pieces, with its undoable store, as the converter
// reads a file.
void BM_Pass_BytesInPieces(benchmark::State& state) {
  const std::string& bytes = SourceBytes();
  auto store = std::make_unique<ValueStore>();
  NoLog log;
  for (auto _ : state) {
    ByteCompilePass pass(*store);
    bool fed = true;
    for (std::size_t at = 0; at < bytes.size() && fed; at += 256 << 10)
      fed = pass.Feed(std::string_view(bytes).substr(at, 256 << 10));
    if (!fed) pass.Abandon();
    if (!fed || !pass.Finish(log)) {
      state.SkipWithError("the byte pass did not take the source");
      break;
    }
  }
  SetSourceBytes(state);
}
BENCHMARK(BM_Pass_BytesInPieces)->Unit(benchmark::kMillisecond);

/// The ratios this benchmark is for.
void PrintRatios(const quorvel::bench::RunTimes& times) {
  const auto ratio = [&](const char* name, const char* over) {
    const auto a = times.find(name);
    const auto b = times.find(over);
    if (a == times.end() || b == times.end()) return;
    std::printf("  %-28s over %-28s %5.2fx %5.2fx\n", name, over, a->second.first / b->second.first,
                a->second.second / b->second.second);
  };
  std::printf("\nRatios (real, CPU) in this run:\n");
  ratio("BM_Pass_Bytes", "BM_Pass_Utf16");
  ratio("BM_Pass_BytesInPieces", "BM_Pass_Utf16");
  ratio("BM_ScanBytes/2", "BM_ScanHexLiterals");
  ratio("BM_ScanBytes/1", "BM_ScanHexLiterals");
  ratio("BM_ScanBytes/2", "BM_Baseline_CountCommaBytes");
  ratio("BM_Pass_BytesInPieces", "BM_Baseline_CountCommaBytes");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  quorvel::bench::TimesReporter reporter(PrintRatios);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
