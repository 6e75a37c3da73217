// SPDX-License-Identifier: GPL-3.0-or-later
// A 1024 x 1024 picture to C source in every layout (and LVGL's formats and compressions)
// against `xxd -i` on the picture's raw bytes: the real program, run in the same benchmark, and
// an in-process loop that writes what it writes. The goal is a third of xxd's time or less.
//   build/test/bench/picture_layouts_bench --benchmark_min_time=1
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PictureSource.h"
#include "PixelImage.h"

using namespace quorvel;

namespace {

constexpr int kSide = 1024;

const pixels::PixelImage& Picture() {
  static const pixels::PixelImage picture = [] {
    pixels::PixelImage p;
    p.Width = p.Height = kSide;
    p.Pixels.reserve(static_cast<std::size_t>(kSide) * kSide);
    // A photograph's noise with an alpha ramp: nothing for the writers to skip, and the formats
    // without alpha lay every pixel over the background.
    std::uint32_t state = 12345;
    for (int i = 0; i < kSide * kSide; ++i) {
      state = state * 1664525u + 1013904223u;
      p.Pixels.push_back((state >> 8 & 0xFFFFFFu) | static_cast<std::uint32_t>(i % kSide / 4) << 24);
    }
    return p;
  }();
  return picture;
}

/// The raw bytes xxd is given: R, G, B, A.
const std::filesystem::path& RawFile() {
  static const std::filesystem::path path = [] {
    const std::filesystem::path p = std::filesystem::temp_directory_path() / "quorvel_picture_layouts_bench.rgba";
    std::ofstream out(p, std::ios::binary);
    for (const pixels::Rgba c : Picture().Pixels) out.write(reinterpret_cast<const char*>(&c), 4);
    return p;
  }();
  return path;
}

void BM_Baseline_XxdProgram(benchmark::State& state) {
  const std::string command = "xxd -i '" + RawFile().string() + "' > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("xxd did not run");
  state.SetBytesProcessed(state.iterations() * 4 * kSide * kSide);
}
BENCHMARK(BM_Baseline_XxdProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Baseline_XxdLoop(benchmark::State& state) {
  static constexpr char digits[] = "0123456789abcdef";
  for (auto _ : state) {
    std::string out = "unsigned char picture[] = {\n  ";
    std::size_t i = 0;
    const std::size_t n = 4 * Picture().Pixels.size();
    for (const pixels::Rgba c : Picture().Pixels)
      for (int shift = 0; shift < 32; shift += 8, ++i) {
        const auto byte = static_cast<std::uint8_t>(c >> shift);
        out += '0';
        out += 'x';
        out += digits[byte >> 4];
        out += digits[byte & 15];
        if (i + 1 < n) out += (i + 1) % 12 == 0 ? ",\n  " : ", ";
      }
    out += "\n};\n";
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * 4 * kSide * kSide);
}
BENCHMARK(BM_Baseline_XxdLoop)->Unit(benchmark::kMillisecond);

void Write(benchmark::State& state, csource::SourceLayout layout, const char* format,
           csource::LvglCompression compression = csource::LvglCompression::None) {
  csource::PictureSourceRequest request;
  request.Layout = layout;
  request.FormatName = format;
  request.Compression = compression;
  request.Style.Name = "picture";
  std::size_t size = 0;
  for (auto _ : state) {
    const csource::PictureSource source = csource::WritePictureSource(Picture(), request);
    if (!source.Error.empty()) {
      state.SkipWithError(source.Error.c_str());
      break;
    }
    size = source.Text.size();
    benchmark::DoNotOptimize(source.Text.data());
  }
  state.SetBytesProcessed(state.iterations() * 4 * kSide * kSide);
  state.counters["text_MB"] = static_cast<double>(size) / 1e6;
}

using csource::LvglCompression;
using csource::SourceLayout;
BENCHMARK_CAPTURE(Write, plain_rgb888, SourceLayout::Plain, "rgb888")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, plain_rgb565, SourceLayout::Plain, "rgb565")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, xxd_rgba8888, SourceLayout::Xxd, "rgba8888")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, xbm_mono_lsb, SourceLayout::Xbm, "mono-lsb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, lvgl_RGB565, SourceLayout::Lvgl, "RGB565")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, lvgl_ARGB8888, SourceLayout::Lvgl, "ARGB8888")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, lvgl_L8, SourceLayout::Lvgl, "L8")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, lvgl_RGB565A8, SourceLayout::Lvgl, "RGB565A8")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, lvgl_ARGB8888_RLE, SourceLayout::Lvgl, "ARGB8888", LvglCompression::Rle)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, lvgl_ARGB8888_LZ4, SourceLayout::Lvgl, "ARGB8888", LvglCompression::Lz4)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
