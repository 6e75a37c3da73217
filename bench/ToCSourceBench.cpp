// SPDX-License-Identifier: GPL-3.0-or-later
// A 2048 x 2048 picture to C source (rgb888, the plain layout) against the baseline of writing
// the same bytes as `xxd -i` writes them, with a plain loop, in the same run. The goal is a
// ratio below 3.
//   build/test/bench/to_c_source_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PictureSource.h"
#include "PixelImage.h"

using namespace quorvel;

namespace {

constexpr int kSide = 2048;

const pixels::PixelImage& Picture() {
  static const pixels::PixelImage picture = [] {
    pixels::PixelImage p;
    p.Width = p.Height = kSide;
    p.Pixels.reserve(static_cast<std::size_t>(kSide) * kSide);
    // Every channel varies, as in a photograph: no run of equal bytes for anything to exploit.
    std::uint32_t state = 12345;
    for (int i = 0; i < kSide * kSide; ++i) {
      state = state * 1664525u + 1013904223u;
      p.Pixels.push_back((state >> 8) | 0xFF000000u);
    }
    return p;
  }();
  return picture;
}

const std::vector<std::uint8_t>& PictureBytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> b;
    b.reserve(3 * Picture().Pixels.size());
    for (const pixels::Rgba c : Picture().Pixels) {
      b.push_back(static_cast<std::uint8_t>(c));
      b.push_back(static_cast<std::uint8_t>(c >> 8));
      b.push_back(static_cast<std::uint8_t>(c >> 16));
    }
    return b;
  }();
  return bytes;
}

/// What xxd -i writes for these bytes, the way xxd writes it: a value at a time.
std::string XxdInclude(const std::vector<std::uint8_t>& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out = "unsigned char picture_rgb[] = {\n  ";
  out.reserve(6 * bytes.size() + 64);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out += '0';
    out += 'x';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
    if (i + 1 < bytes.size()) out += (i + 1) % 12 == 0 ? ",\n  " : ", ";
  }
  out += "\n};\nunsigned int picture_rgb_len = " + std::to_string(bytes.size()) + ";\n";
  return out;
}

void Report(benchmark::State& state, std::size_t textBytes) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(PictureBytes().size()));
  state.counters["text_MB"] = static_cast<double>(textBytes) / 1e6;
}

void BM_Baseline_XxdLoop(benchmark::State& state) {
  const std::vector<std::uint8_t>& bytes = PictureBytes();
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string text = XxdInclude(bytes);
    size = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  Report(state, size);
}
BENCHMARK(BM_Baseline_XxdLoop)->Unit(benchmark::kMillisecond);

void BM_PictureToPlainSource(benchmark::State& state) {
  csource::PictureSourceRequest request;
  request.Style.Name = "picture";
  std::size_t size = 0;
  for (auto _ : state) {
    const csource::PictureSource source = csource::WritePictureSource(Picture(), request);
    size = source.Text.size();
    benchmark::DoNotOptimize(source.Text.data());
  }
  Report(state, size);
}
BENCHMARK(BM_PictureToPlainSource)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
