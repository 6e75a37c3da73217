// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a source of many small arrays whose size nothing states (--list, --decode and the
// Arrays page all read and judge every array): read the declarations and find format and size
// for each, from 10,000 arrays up to a million (41 MB). The time per array is the figure
// to watch: it stays flat when the work grows linearly with the arrays.
//   build/test/bench/many_arrays_bench
// BM_ManySmallArraysInOrder makes the findings as --list does, a block at a time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "CSourceReader.h"
#include "ImageFinder.h"

using namespace quorvel;

namespace {

// `uint8_t a0000001[]={0x12,0x34,0x56,0x78};` lines: 41 bytes an array, no size stated.
std::string ManyArrays(std::size_t count) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  s.reserve(count * 44);
  char name[32];
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "a%07zu", i);
    s += "uint8_t ";
    s += name;
    s += "[]={";
    for (int k = 0; k < 4; ++k) {
      seed = seed * 1103515245u + 12345u;
      const unsigned v = seed >> 24;
      s += "0x";
      s += kHex[v >> 4];
      s += kHex[v & 15];
      if (k < 3) s += ',';
    }
    s += "};\n";
  }
  return s;
}

double CpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_ManySmallArrays(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  const std::string text = ManyArrays(count);
  double cpu = 0, reading = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    const double t0 = CpuNow();
    const csource::SourceDeclarations decls = csource::ReadCSource(text);
    const double t1 = CpuNow();
    const pixels::FindResult result = pixels::FindImages(decls, text, {});
    cpu += CpuNow() - t0;
    reading += t1 - t0;
    found = result.Arrays.size();
    benchmark::DoNotOptimize(found);
  }
  if (found != count) state.SkipWithError("not every array was found");
  const double n = static_cast<double>(state.iterations());
  state.counters["source_MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["cpu_s"] = cpu / n;
  state.counters["read_s"] = reading / n;
  state.counters["us_per_array"] = cpu / n / static_cast<double>(count) * 1e6;
}
BENCHMARK(BM_ManySmallArrays)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The same findings as --list makes them: a block of arrays at a time, each block handed on
// and dropped, so that memory holds the declarations and one block rather than every finding.
void BM_ManySmallArraysInOrder(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  const std::string text = ManyArrays(count);
  double cpu = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    const double t0 = CpuNow();
    const csource::SourceDeclarations decls = csource::ReadCSource(text);
    const pixels::FindingsInOrder findings(decls, text, {});
    found = 0;
    findings.ForEach([&](std::size_t, const pixels::ArrayFinding& f) { found += !f.Candidates.empty(); });
    cpu += CpuNow() - t0;
    benchmark::DoNotOptimize(found);
  }
  if (found != count) state.SkipWithError("not every array was found");
  const double n = static_cast<double>(state.iterations());
  state.counters["cpu_s"] = cpu / n;
  state.counters["us_per_array"] = cpu / n / static_cast<double>(count) * 1e6;
}
BENCHMARK(BM_ManySmallArraysInOrder)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
