// The scanner against a baseline that only counts "," units of the same text.
//   build/test/bench/scanner_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "AnsiCodePage.h"
#include "BenchSources.h"
#include "HexScanner.h"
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

}  // namespace

BENCHMARK_MAIN();
