// SPDX-License-Identifier: GPL-3.0-or-later
// 100 MB of random bytes through what a Load From File and a Compile do with them, and through
// the RTF reader, against a baseline that only counts the "," bytes of the same data. The
// ratios show that hostile input costs time in proportion to its size, like any other.
//   build/test/bench/hostile_input_bench --benchmark_min_time=1
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "CompilePass.h"
#include "Errors.h"
#include "RtfReader.h"
#include "SourceLoader.h"
#include "ValueStore.h"

using namespace quorvel;

namespace {

constexpr std::size_t Size = 100'000'000;

/// Size random bytes, each passing `keep` (fixed seed: every run sees the same data).
template <class Keep>
std::string RandomBytes(Keep keep) {
  std::mt19937_64 random(20240229);
  std::string bytes;
  bytes.reserve(Size);
  while (bytes.size() < Size) {
    std::uint64_t word = random();
    for (int i = 0; i < 8 && bytes.size() < Size; ++i, word >>= 8) {
      const auto c = static_cast<unsigned char>(word);
      if (keep(c)) bytes.push_back(static_cast<char>(c));
    }
  }
  return bytes;
}

// Any byte but NUL: not UTF-8, so read as Windows-1252; the Compile ends at the first
// non-ASCII character whose low byte is a hex digit inside a literal.
const std::string& AnsiNoise() {
  static const std::string bytes = RandomBytes([](unsigned char c) { return c != 0; });
  return bytes;
}
// ASCII without NUL: no conversion error is possible, so the Compile scans all of it.
const std::string& AsciiNoise() {
  static const std::string bytes = RandomBytes([](unsigned char c) { return c != 0 && c < 0x80; });
  return bytes;
}
// Every byte: holds NULs, which the loader refuses.
const std::string& RawNoise() {
  static const std::string bytes = RandomBytes([](unsigned char) { return true; });
  return bytes;
}
// RTF noise: the signature, then bytes without braces, so that the outer group never closes and
// the reader has to go through all of it, control words and all, before refusing.
const std::string& RtfNoise() {
  static const std::string bytes = "{\\rtf1 " + RandomBytes([](unsigned char c) { return c != '{' && c != '}'; });
  return bytes;
}

class LogSink : public OperationLog {
public:
  void LogLine(std::string) override {}
};

std::string TempFile(const std::string& bytes, const char* name) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("quorvel-bench-" + std::to_string(getpid()) + "-" + name)).string();
  if (!std::filesystem::exists(path)) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    std::fwrite(bytes.data(), 1, bytes.size(), file.get());
  }
  return path;
}

void SetBytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void BM_Baseline_CountCommas(benchmark::State& state) {
  const std::string& bytes = AnsiNoise();
  for (auto _ : state) benchmark::DoNotOptimize(std::count(bytes.begin(), bytes.end(), ','));
  SetBytes(state, Size);
}
BENCHMARK(BM_Baseline_CountCommas)->Unit(benchmark::kMillisecond);

void BM_LoadFile_AnsiNoise(benchmark::State& state) {
  const std::string path = TempFile(AnsiNoise(), "ansi.c");
  for (auto _ : state) benchmark::DoNotOptimize(LoadSourceFile(path).size());
  std::filesystem::remove(path);
  SetBytes(state, Size);
}
BENCHMARK(BM_LoadFile_AnsiNoise)->Unit(benchmark::kMillisecond);

void BM_LoadFile_RawNoiseRefused(benchmark::State& state) {
  const std::string path = TempFile(RawNoise(), "raw.c");
  for (auto _ : state) {
    try {
      LoadSourceFile(path);
      state.SkipWithError("a file with NULs was accepted");
    } catch (const EStreamError&) {
    }
  }
  std::filesystem::remove(path);
  SetBytes(state, Size);
}
BENCHMARK(BM_LoadFile_RawNoiseRefused)->Unit(benchmark::kMillisecond);

void BM_Decode_RtfNoiseRefused(benchmark::State& state) {
  const std::string& bytes = RtfNoise();
  for (auto _ : state) {
    if (RtfToText(bytes)) state.SkipWithError("an unclosed document was read");
  }
  SetBytes(state, bytes.size());
}
BENCHMARK(BM_Decode_RtfNoiseRefused)->Unit(benchmark::kMillisecond);

void CompileNoise(benchmark::State& state, const std::string& bytes) {
  const std::u16string text = *DecodeSourceBytes(bytes);
  auto store = std::make_unique<ValueStore>();
  LogSink log;
  std::int64_t failed = 0;
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(RunCompilePass(*store, text, log));
    } catch (const EConvertError&) {
      ++failed;
    }
  }
  state.counters["conversion_errors"] = static_cast<double>(failed);
  state.counters["values"] = store->ValueCount;
  SetBytes(state, bytes.size());
}

void BM_Compile_AsciiNoise(benchmark::State& state) { CompileNoise(state, AsciiNoise()); }
BENCHMARK(BM_Compile_AsciiNoise)->Unit(benchmark::kMillisecond);

void BM_Compile_AnsiNoise(benchmark::State& state) { CompileNoise(state, AnsiNoise()); }
BENCHMARK(BM_Compile_AnsiNoise)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
