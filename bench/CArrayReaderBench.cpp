// SPDX-License-Identifier: GPL-3.0-or-later
// The image array reader (read the source, find format and size, decode) against today's
// Compile path (decode the bytes, Compile) on the same 4,194,304-pixel sources, in the same
// run. Reported per source: both processor times, their ratio (goal: 3 or less), and the reader's peak
// memory over the source size (goal: 3 or less, the source included).
//   build/test/bench/c_array_reader_bench --benchmark_min_time=1
#include <benchmark/benchmark.h>

#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "CSourceReader.h"
#include "CompilePass.h"
#include "ImageFinder.h"
#include "OperationLog.h"
#include "SourceLoader.h"
#include "ValueStore.h"

using namespace quorvel;

namespace {

constexpr int kSide = 2048;  // 2048 x 2048 = 4,194,304 pixels

class NoLog : public OperationLog {
 public:
  void LogLine(std::string) override {}
};

// xxd -i of raw RGB888 pixels, with the defines a converter writes beside it.
const std::string& Rgb888Xxd() {
  static const std::string text = [] {
    static const char kHex[] = "0123456789abcdef";
    std::string s = "#define PICTURE_WIDTH 2048\n#define PICTURE_HEIGHT 2048\nunsigned char picture_rgb[] = {\n";
    const std::size_t n = std::size_t{kSide} * kSide * 3;
    s.reserve(n * 6 + n / 12 * 3 + 128);
    for (std::size_t i = 0; i < n; ++i) {
      // A smooth picture: bytes change slowly along the rows.
      const unsigned v = static_cast<unsigned>(((i / 3) % kSide + (i % 3) * 40 + i / (3 * kSide)) & 0xFF);
      s += i % 12 == 0 ? "  0x" : " 0x";
      s += kHex[v >> 4];
      s += kHex[v & 15];
      s += ',';
      if (i % 12 == 11) s += '\n';
    }
    s += "\n};\nunsigned int picture_rgb_len = 12582912;\n";
    return s;
  }();
  return text;
}

// RGB565 as 16-bit words, 16 to a line, with a comment giving the size (image2cpp / UTFT style).
const std::string& Rgb565Words() {
  static const std::string text = [] {
    static const char kHex[] = "0123456789ABCDEF";
    std::string s = "// 'picture', 2048x2048px\nconst uint16_t picture[] PROGMEM = {\n";
    const std::size_t n = std::size_t{kSide} * kSide;
    s.reserve(n * 8 + n / 16 * 3 + 128);
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned x = static_cast<unsigned>(i % kSide), y = static_cast<unsigned>(i / kSide);
      const unsigned v = ((x >> 6) & 31) << 11 | ((y >> 5) & 63) << 5 | ((x + y) >> 7 & 31);
      s += "0x";
      for (int shift = 12; shift >= 0; shift -= 4) s += kHex[(v >> shift) & 15];
      s += i % 16 == 15 ? ",\n" : ", ";
    }
    s += "};\n";
    return s;
  }();
  return text;
}

// Processor time of this process: the machines these run on are shared, and wall time would
// charge one side with the other programs' turns.
double CpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double CompileOnce(const std::string& bytes, ValueStore& store) {
  const double t0 = CpuNow();
  std::optional<std::u16string> text = DecodeSourceBytes(bytes);
  NoLog log;
  benchmark::DoNotOptimize(RunCompilePassConsuming(store, std::move(*text), log));
  return CpuNow() - t0;
}

double ReadDecodeOnce(const std::string& bytes, std::size_t* pixels) {
  const double t0 = CpuNow();
  const csource::SourceDeclarations decls = csource::ReadCSource(bytes);
  const pixels::FindResult found = pixels::FindImages(decls, bytes, {});
  const pixels::ArrayFinding& f = found.Arrays.at(static_cast<std::size_t>(found.Chosen));
  const pixels::DecodeResult r = pixels::DecodeCandidate(decls, f, f.Candidates.at(0));
  *pixels = r.Picture ? r.Picture->Image.Pixels.size() : 0;
  return CpuNow() - t0;
}

// The resident high-water mark, after resetting it (Linux); 0 where it cannot be read.
long PeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}
long CurrentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void RunPair(benchmark::State& state, const std::string& bytes) {
  auto store = std::make_unique<ValueStore>();
  double compile = 0, reader = 0;
  std::size_t pixels = 0;
  for (auto _ : state) {
    compile += CompileOnce(bytes, *store);
    reader += ReadDecodeOnce(bytes, &pixels);
  }
  store.reset();
  // Memory: one more read and decode with the high-water mark reset; the source is counted.
  const long before = CurrentKiB();
  ResetPeak();
  ReadDecodeOnce(bytes, &pixels);
  const long peak = PeakKiB();
  const double sourceKiB = static_cast<double>(bytes.size()) / 1024.0;
  const double n = static_cast<double>(state.iterations());
  state.counters["compile_ms"] = compile / n * 1e3;
  state.counters["reader_ms"] = reader / n * 1e3;
  state.counters["ratio"] = reader / compile;
  state.counters["source_MB"] = static_cast<double>(bytes.size()) / 1e6;
  state.counters["peak_over_source"] = peak > 0 ? (sourceKiB + static_cast<double>(peak - before)) / sourceKiB : 0;
  state.counters["pixels"] = static_cast<double>(pixels);
}

void BM_Rgb888Xxd(benchmark::State& state) { RunPair(state, Rgb888Xxd()); }
BENCHMARK(BM_Rgb888Xxd)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Rgb565Words(benchmark::State& state) { RunPair(state, Rgb565Words()); }
BENCHMARK(BM_Rgb565Words)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
