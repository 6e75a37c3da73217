// SPDX-License-Identifier: GPL-3.0-or-later
// The BMP writer with any width and height, any brush and surface contents, into a memory
// sink that refuses to take more than a fuzzed number of bytes. Every byte the writer gets out
// is compared with the file layout; a refusal must come before the first byte.
//
// Input, little-endian fields: W int32, H int32, brush colour uint32 (low 24 bits), flags
// uint8 (bit 0: the surface exists), the sink's capacity uint32 (mod MaxCapacity + 1), then up
// to 64 pixels to set: x uint16, y uint16 (mod SurfaceSize), colour uint32.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "BitmapFile.h"
#include "ByteSink.h"
#include "Errors.h"
#include "FuzzCheck.h"
#include "InputReader.h"
#include "Surface.h"

using namespace quorvel;
using quorvel::fuzz::Require;

namespace {

/// Room for the header and two of the writer's 64 KiB chunks, and a few bytes more: enough to
/// reach every way a write can fail, small enough to keep runs fast.
constexpr std::size_t MaxCapacity = 136 * 1024;

/// Takes whole writes while they fit its capacity, refuses the first one that does not.
class BoundedSink : public ByteSink {
public:
  explicit BoundedSink(std::size_t capacity) : capacity_(capacity) {}
  bool Write(const void* data, std::size_t n) override {
    if (n > capacity_ - Bytes.size()) {
      refused_ = true;
      return false;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    Bytes.insert(Bytes.end(), bytes, bytes + n);
    return true;
  }
  int LastError() const override { return refused_ ? 28 : 0; }
  std::vector<std::uint8_t> Bytes;

private:
  std::size_t capacity_;
  bool refused_ = false;
};

std::uint32_t Le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

/// Pixel `index` of the file's pixel data as its four bytes B, G, R, 0: rows bottom-up, the
/// brush colour beyond the surface.
std::array<std::uint8_t, 4> ExpectedPixel(const Surface& surface, std::int32_t width, std::int32_t height, std::uint64_t index) {
  const auto column = static_cast<std::int64_t>(index % static_cast<std::uint64_t>(width));
  const auto row = static_cast<std::int64_t>(height) - 1 - static_cast<std::int64_t>(index / static_cast<std::uint64_t>(width));
  const std::uint32_t color = surface.Pixel(column, row);
  return {static_cast<std::uint8_t>(color >> 16), static_cast<std::uint8_t>(color >> 8), static_cast<std::uint8_t>(color), 0};
}

Surface& CreatedSurface() {
  static Surface surface;
  surface.EnsureCreated();
  return surface;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader in(data, size);
  const auto width = in.Take<std::int32_t>();
  const auto height = in.Take<std::int32_t>();
  const auto brush = in.Take<std::uint32_t>() & 0xFFFFFFu;
  const bool exists = (in.Take<std::uint8_t>() & 1) != 0;
  const std::size_t capacity = in.Take<std::uint32_t>() % (MaxCapacity + 1);

  Surface unborn;
  Surface& surface = exists ? CreatedSurface() : unborn;
  surface.BrushColor = brush;
  std::vector<std::pair<std::int32_t, std::int32_t>> touched;
  while (exists && in.Remaining() > 0 && touched.size() < 64) {
    const std::int32_t x = in.Take<std::uint16_t>() % SurfaceSize;
    const std::int32_t y = in.Take<std::uint16_t>() % SurfaceSize;
    surface.SetPixel(x, y, in.Take<std::uint32_t>() & 0xFFFFFFu);
    touched.emplace_back(x, y);
  }

  const bool valid = width >= 1 && height >= 1;
  const std::uint64_t pixels = valid ? static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) : 0;
  const std::uint64_t fileBytes = BitmapHeaderSize + 4 * pixels;
  const bool describable = valid && fileBytes <= UINT32_MAX;

  BoundedSink sink(capacity);
  enum { Wrote, Refused, WriteFailed } outcome = Wrote;
  try {
    WriteBitmap(sink, surface, width, height);
  } catch (const EWriteError& e) {
    outcome = WriteFailed;
    Require(e.Message() == "Stream write error", "a refused write raises the stream write error");
  } catch (const Exception&) {
    outcome = Refused;
  }

  if (!describable) {
    Require(outcome == Refused && sink.Bytes.empty(), "a size no BMP can hold is refused before any byte");
  } else if (fileBytes <= capacity) {
    Require(outcome == Wrote && sink.Bytes.size() == fileBytes, "a file that fits is written whole");
  } else {
    Require(outcome == WriteFailed && sink.Bytes.size() < fileBytes, "a refused write ends the file early");
  }

  const std::vector<std::uint8_t>& bytes = sink.Bytes;
  if (bytes.size() >= BitmapHeaderSize) {
    Require(bytes[0] == 'B' && bytes[1] == 'M', "bfType");
    Require(Le32(bytes, 2) == fileBytes, "bfSize is the whole file");
    Require(Le32(bytes, 6) == 0 && Le32(bytes, 10) == BitmapHeaderSize, "reserved words and pixel offset");
    Require(Le32(bytes, 14) == 40, "biSize");
    Require(static_cast<std::int32_t>(Le32(bytes, 18)) == width && static_cast<std::int32_t>(Le32(bytes, 22)) == height,
            "biWidth and biHeight");
    Require(Le32(bytes, 26) == (1u | 32u << 16), "one plane, 32 bits per pixel");
    Require(Le32(bytes, 30) == 0 && Le32(bytes, 34) == fileBytes - BitmapHeaderSize, "no compression, image size");
    for (std::size_t at = 38; at < BitmapHeaderSize; ++at) Require(bytes[at] == 0, "resolution and colour counts are 0");
    for (std::size_t at = BitmapHeaderSize; at < bytes.size(); at += 4) {
      const auto expected = ExpectedPixel(surface, width, height, (at - BitmapHeaderSize) / 4);
      for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i) Require(bytes[at + i] == expected[i], "pixel bytes");
    }
  } else {
    Require(bytes.empty(), "the header goes out in one piece");
  }

  for (auto [x, y] : touched) surface.SetPixel(x, y, clWhite);  // the next run starts from a white surface
  return 0;
}
