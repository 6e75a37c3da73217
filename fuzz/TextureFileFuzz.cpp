// SPDX-License-Identifier: GPL-3.0-or-later
// The .tex writer with any width and height and any store contents: the body length, the
// refusal of bodies too large for the format, and every byte of header and body (written into a
// memory sink) against a plain placement of the pixel view. Now and then the whole save runs
// into a real file, which is read back.
//
// Input, little-endian fields: W int32, H int32, a mode uint8, then the stored values, int32
// each. The mode picks how many values the store holds: as many as the input gives (mode < 253),
// or MaxValues - 2 .. MaxValues (mode 253 .. 255) with the given values at the end of the store,
// where the last pixel reads past it. Mode mod 16 = 1 also saves to a real file.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "InputReader.h"
#include "LineLog.h"
#include "MemorySink.h"
#include "TextureFile.h"
#include "ValueStore.h"

using namespace quorvel;
using quorvel::fuzz::LineLog;
using quorvel::fuzz::Require;

namespace {

/// Bodies up to this size are built and compared; larger ones only have their length checked.
constexpr std::uint64_t MaxBuiltBody = 256 * 1024;

/// A folder of this run's own, for the saves that go to a file; removed when the run ends.
const std::string& RunFolder() {
  // Never destroyed, so that the removal at exit still finds the name.
  static const std::string& folder = *[] {
    auto* path = new std::string(
        (std::filesystem::temp_directory_path() / ("quorvel-fuzz-" + std::to_string(getpid()))).string());
    std::filesystem::create_directories(*path);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(RunFolder(), ignored);
    });
    return path;
  }();
  return folder;
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

/// The body by the placement rule: pixel k at column k mod W, row k div W, dropped from row H on.
std::vector<std::uint8_t> ExpectedBody(const ValueStore& store, std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1) return {};
  const std::uint64_t cells = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  std::vector<std::uint8_t> body(cells * 3);
  for (std::uint64_t k = 0; k < cells && k < static_cast<std::uint64_t>(store.PixelCount()); ++k) {
    const Rgb rgb = store.Pixel(static_cast<std::int32_t>(k));
    body[3 * k] = rgb.r;
    body[3 * k + 1] = rgb.g;
    body[3 * k + 2] = rgb.b;
  }
  return body;
}

std::vector<std::uint8_t> ExpectedHeader(std::int32_t width, std::int32_t height) {
  std::vector<std::uint8_t> header;
  for (std::int32_t v : {width, height})
    for (int shift = 0; shift < 32; shift += 8) header.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> shift));
  return header;
}

void CheckSaveRefused(const ValueStore& store, std::int32_t width, std::int32_t height) {
  const std::string path = RunFolder() + "/refused.tex";
  LineLog log;
  SaveTextureFile(path, store, std::to_string(width), std::to_string(height), log, {});
  Require(log.Lines.size() == 2 && log.Lines[1].starts_with("[!] "), "a body over 2147483647 bytes is refused in the log");
  Require(!std::filesystem::exists(path), "a refused save creates no file");
}

void CheckSaveToFile(const ValueStore& store, std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& expected) {
  const std::string path = RunFolder() + "/saved.tex";
  LineLog log;
  SaveTextureFile(path, store, std::to_string(width), std::to_string(height), log, {});
  Require(log.Lines.size() == 2 && log.Lines[1] == "[i] Completed writing to saved.tex", "the save's log lines");
  Require(ReadAll(path) == expected, "the saved file is header and body");
  std::filesystem::remove(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader in(data, size);
  const auto width = in.Take<std::int32_t>();
  const auto height = in.Take<std::int32_t>();
  const auto mode = in.Take<std::uint8_t>();

  ValueStore& store = Store();
  std::vector<std::int32_t> values;
  while (in.Remaining() > 0 && values.size() < 4096) values.push_back(in.Take<std::int32_t>());
  const std::int32_t count = mode >= 253 ? MaxValues - (255 - mode) : static_cast<std::int32_t>(values.size());
  const std::int32_t first = mode >= 253 ? count - static_cast<std::int32_t>(values.size()) : 0;
  std::copy(values.begin(), values.end(), store.ValueBuffer + first);
  store.ValueCount = count;
  store.IsParsed = true;

  const std::uint64_t length = TextureBodyBytes(width, height);
  const bool valid = width >= 1 && height >= 1;
  Require(length == (valid ? static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3 : 0),
          "the body is W x H x 3 bytes, none for a side below 1");
  const std::vector<std::uint8_t> header = ExpectedHeader(width, height);
  const auto written = TextureHeader(width, height);
  Require(std::equal(written.begin(), written.end(), header.begin(), header.end()), "W and H little-endian");

  if (length > MaxTextureBodyBytes) {
    bool raised = false;
    try {
      BuildTextureBody(store, width, height);
    } catch (const std::length_error&) {
      raised = true;
    }
    Require(raised, "no body over 2147483647 bytes is built");
    CheckSaveRefused(store, width, height);
  } else if (length <= MaxBuiltBody) {
    MemorySink sink;
    sink.Write(written.data(), written.size());
    const std::vector<std::uint8_t> body = BuildTextureBody(store, width, height);
    sink.Write(body.data(), body.size());
    std::vector<std::uint8_t> expected = header;
    const std::vector<std::uint8_t> expectedBody = ExpectedBody(store, width, height);
    expected.insert(expected.end(), expectedBody.begin(), expectedBody.end());
    Require(sink.Bytes == expected, "header and body as the placement rule puts them");
    if (mode % 16 == 1) CheckSaveToFile(store, width, height, expected);
  }

  std::fill(store.ValueBuffer + first, store.ValueBuffer + first + values.size(), 0);
  return 0;
}
