// SPDX-License-Identifier: GPL-3.0-or-later
// DecodePixels on a 2048 x 2048 picture, one format of each family, against a baseline that
// only turns each element into a grey pixel and its source index (the least a decoder writes).
//   build/test/bench/pixel_decode_bench --benchmark_min_time=1
// The last lines give each format's time as a ratio of the baseline's in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "PixelFormat.h"
#include "PixelLayout.h"
#include "TimesReporter.h"

using namespace quorvel::pixels;

namespace {

constexpr int Side = 2048;
constexpr std::int64_t Pixels = std::int64_t{Side} * Side;

/// Elements of elementBits holding the picture in the format: varied values, so that no
/// branch predictor or cache sees a flat image.
std::vector<std::uint32_t> Elements(const PixelLayout& layout, int elementBits) {
  const std::size_t count =
      (NeededBytes(layout) * 8 + static_cast<std::size_t>(elementBits) - 1) / static_cast<std::size_t>(elementBits);
  std::vector<std::uint32_t> values(count);
  std::uint32_t x = 2463534242u;
  const std::uint32_t mask = elementBits == 32 ? 0xFFFFFFFFu : (1u << elementBits) - 1;
  for (std::uint32_t& v : values) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    v = x & mask;
  }
  return values;
}

PixelLayout Layout(const char* format) {
  PixelLayout layout;
  layout.Format = FindPixelFormat(format);
  layout.Width = Side;
  layout.Height = Side;
  if (layout.Format->Indexed) {
    layout.Palette = PaletteSource::Given;
    for (std::uint32_t i = 0; i < (1u << layout.Format->BitsPerPixel); ++i)
      layout.PaletteColours.push_back(i * 0x01030507u);
  }
  return layout;
}

void Report(benchmark::State& state, std::size_t elementBytes) {
  state.SetItemsProcessed(state.iterations() * Pixels);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(elementBytes));
}

void BM_Baseline_ElementToGreyPixel(benchmark::State& state) {
  const std::vector<std::uint32_t> values = Elements(Layout("gray8"), 8);
  for (auto _ : state) {
    DecodedPicture picture;
    picture.Image.Pixels.resize(values.size());
    picture.SourceElement.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::uint32_t g = values[i] & 0xFF;
      picture.Image.Pixels[i] = g * 0x010101u | 0xFF000000u;
      picture.SourceElement[i] = static_cast<std::uint32_t>(i);
    }
    benchmark::DoNotOptimize(picture.Image.Pixels.data());
    benchmark::DoNotOptimize(picture.SourceElement.data());
  }
  Report(state, values.size());
}
BENCHMARK(BM_Baseline_ElementToGreyPixel)->Unit(benchmark::kMillisecond);

void Decode(benchmark::State& state, const char* format, int elementBits) {
  const PixelLayout layout = Layout(format);
  const std::vector<std::uint32_t> values = Elements(layout, elementBits);
  for (auto _ : state) {
    DecodeResult result = DecodePixels({values, elementBits}, layout);
    if (!result.Picture) state.SkipWithError(result.Error.c_str());
    benchmark::DoNotOptimize(result.Picture->Image.Pixels.data());
  }
  Report(state, values.size() * static_cast<std::size_t>(elementBits / 8));
}
BENCHMARK_CAPTURE(Decode, rgb888_bytes, "rgb888", 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, rgb565_words, "rgb565", 16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, rgb565be_bytes, "rgb565be", 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, argb8888_words, "argb8888", 32)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, mono_bytes, "mono", 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, indexed4_bytes, "indexed4", 8)->Unit(benchmark::kMillisecond);

/// Each benchmark's time over the baseline's.
void PrintRatios(const quorvel::bench::RunTimes& times) {
  const auto baseline = times.find("BM_Baseline_ElementToGreyPixel");
  if (baseline == times.end()) return;
  const auto [realBase, cpuBase] = baseline->second;
  std::printf("\nOver the baseline (%.1f ms real, %.1f ms CPU for %lld pixels):   real    CPU\n", realBase, cpuBase,
              static_cast<long long>(Pixels));
  for (const auto& [name, time] : times)
    std::printf("  %-40s %5.2fx %5.2fx\n", name.c_str(), time.first / realBase, time.second / cpuBase);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  quorvel::bench::TimesReporter reporter(PrintRatios);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
