// SPDX-License-Identifier: GPL-3.0-or-later
// What the Compile mode's note about stated pictures costs on a source that has none: RGB888
// textures as `xxd -i` writes them, 512 x 512 (4.8 MB: its first and last 64 KiB are searched)
// and 1024 x 1024 (19 MB: past the size the reader runs on), converted with the note's check (the
// run without -q) against the same run with -q (no check), in the same process.
//   build/test/bench/compile_note_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "CompileNote.h"
#include "Converter.h"

using namespace quorvel;

namespace {

struct Files {
  std::string Folder, Source, Bitmap;
  explicit Files(int kSide) {
    char pattern[] = "/tmp/quorvel-note-bench-XXXXXX";
    Folder = ::mkdtemp(pattern);
    Source = Folder + "/texture.c";
    Bitmap = Folder + "/texture.bmp";
    static const char kHex[] = "0123456789abcdef";
    std::string text = "unsigned char texture_c[] = {\n";
    const std::size_t n = std::size_t{kSide} * kSide * 3;
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned v = static_cast<unsigned>((i * 7 + i / (3 * kSide)) & 0xFF);
      text += i % 12 == 0 ? "  0x" : " 0x";
      text += kHex[v >> 4];
      text += kHex[v & 15];
      text += i + 1 < n ? (i % 12 == 11 ? ",\n" : ",") : "\n";
    }
    text += "};\nunsigned int texture_c_len = " + std::to_string(n) + ";\n";
    std::ofstream(Source, std::ios::binary) << text;
  }
  ~Files() {
    std::remove(Source.c_str());
    std::remove(Bitmap.c_str());
    ::rmdir(Folder.c_str());
  }
};

const Files& TheFiles(int side) {
  static const Files small(512), large(1024);
  return side == 512 ? small : large;
}

void Convert(benchmark::State& state, bool quiet) {
  const int side = static_cast<int>(state.range(0));
  const Files& files = TheFiles(side);
  std::vector<std::string> args = {"--width", std::to_string(side), "--height",  std::to_string(side),
                                   "--bmp",   files.Bitmap,         files.Source};
  if (quiet) args.insert(args.begin(), "-q");
  for (auto _ : state) {
    std::ostringstream out, err;
    std::istringstream in;
    if (RunConverter(args, in, out, err) != 0) state.SkipWithError("the conversion failed");
    benchmark::DoNotOptimize(err.str().size());
  }
}

void BM_Baseline_CompileQuiet(benchmark::State& state) { Convert(state, true); }
BENCHMARK(BM_Baseline_CompileQuiet)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompileWithNoteCheck(benchmark::State& state) { Convert(state, false); }
BENCHMARK(BM_CompileWithNoteCheck)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NoteCheckAlone(benchmark::State& state) {
  const Files& files = TheFiles(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(StatedPictureNote(files.Source));
}
BENCHMARK(BM_NoteCheckAlone)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
