// SPDX-License-Identifier: GPL-3.0-or-later
// The Compile mode as a user runs it, a process per conversion, against the streamed floor
// (bmp_floor --stream: one read through a 1 MiB block, a separator count, a write of the BMP's
// size) on the same 1024 x 1024 `xxd -i` source (19.4 MB). Each iteration starts the program
// and waits for it: the wall clock per run, and the CPU time the child took (user + system,
// from getrusage), which on a shared machine is the steadier figure. The ratios converter /
// floor come last.
//   build/test/bench/convert_floor_bench --benchmark_min_time=3
//   QUORVEL_CONVERT=path/to/an/earlier/quorvel-convert build/test/bench/convert_floor_bench
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kSide = 1024;

/// The source as `xxd -i` writes it (12 values a line), of a texture whose every channel
/// varies, and where the outputs go.
struct Files {
  std::string Folder, Source, Converted, Floor;
  Files() {
    char pattern[] = "/tmp/quorvel-floor-bench-XXXXXX";
    Folder = ::mkdtemp(pattern);
    Source = Folder + "/texture.c";
    Converted = Folder + "/converted.bmp";
    Floor = Folder + "/floor.bmp";
    static const char kHex[] = "0123456789abcdef";
    std::string text = "unsigned char texture_rgb[] = {\n";
    const std::size_t n = std::size_t{kSide} * kSide * 3;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t x = i / 3 % kSide, y = i / 3 / kSide;
      const unsigned v = static_cast<unsigned>((i % 3 == 0 ? x : i % 3 == 1 ? y * 7 + x / 3 : x ^ y) & 0xFF);
      text += i % 12 == 0 ? "  0x" : " 0x";
      text += kHex[v >> 4];
      text += kHex[v & 15];
      text += i + 1 < n ? (i % 12 == 11 ? ",\n" : ",") : "\n";
    }
    text += "};\nunsigned int texture_rgb_len = " + std::to_string(n) + ";\n";
    std::ofstream(Source, std::ios::binary) << text;
  }
  ~Files() {
    for (const std::string* file : {&Source, &Converted, &Floor}) std::remove(file->c_str());
    ::rmdir(Folder.c_str());
  }
};

const Files& TheFiles() {
  static const Files files;
  return files;
}

double ChildrenCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

/// Wall and child CPU seconds of every timed run, by command, for the ratios of the medians.
struct Times {
  std::vector<double> wall, cpu;
};
std::map<std::string, Times> times;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void RunProcess(benchmark::State& state, const std::string& name, std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  Times& kept = times[name];
  double cpuSum = 0;
  for (auto _ : state) {
    const double cpuBefore = ChildrenCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError(("cannot start " + args[0]).c_str());
      return;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError((args[0] + " failed").c_str());
      return;
    }
    state.SetIterationTime(wall);
    const double cpu = ChildrenCpuSeconds() - cpuBefore;
    kept.wall.push_back(wall);
    kept.cpu.push_back(cpu);
    cpuSum += cpu;
  }
  state.counters["child_cpu_ms"] = benchmark::Counter(1e3 * cpuSum, benchmark::Counter::kAvgIterations);
}

/// The converter built with the benchmark, or the one QUORVEL_CONVERT names (an earlier build,
/// for a before-and-after comparison).
std::string Converter() {
  const char* chosen = std::getenv("QUORVEL_CONVERT");
  return chosen && *chosen ? chosen : QUORVEL_CONVERT;
}

void BM_Converter(benchmark::State& state) {
  const Files& files = TheFiles();
  RunProcess(state, "converter",
             {Converter(), "-q", "--width", std::to_string(kSide), "--height", std::to_string(kSide), "--bmp",
              files.Converted, files.Source});
}

void BM_FloorStreamed(benchmark::State& state) {
  const Files& files = TheFiles();
  RunProcess(state, "floor",
             {QUORVEL_BMP_FLOOR, files.Source, files.Floor, std::to_string(kSide), std::to_string(kSide), "--stream"});
}

// Interleaved, so that a change in the machine's load falls on both.
BENCHMARK(BM_FloorStreamed)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Converter)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorStreamed)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Converter)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TheFiles();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const Times& converter = times["converter"];
  const Times& floor = times["floor"];
  if (converter.wall.empty() || floor.wall.empty()) return 1;
  const double wall = Median(converter.wall), cpu = Median(converter.cpu);
  const double floorWall = Median(floor.wall), floorCpu = Median(floor.cpu);
  std::printf("medians: converter %.1f ms wall, %.1f ms CPU (%zu runs); floor, streamed: %.1f ms wall, %.1f ms CPU\n",
              1e3 * wall, 1e3 * cpu, converter.wall.size(), 1e3 * floorWall, 1e3 * floorCpu);
  std::printf("converter / floor: %.2fx wall, %.2fx CPU (goal: at most 1.5x)\n", wall / floorWall, cpu / floorCpu);
  return 0;
}
