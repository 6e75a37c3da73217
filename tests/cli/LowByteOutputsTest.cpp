// SPDX-License-Identifier: GPL-3.0-or-later
// The converter keeps the low byte of each value alone: its BMP, PNG and texture bytes from
// such a store must be those of a whole-value store holding the same low bytes, wherever the
// pixels lie (inside the store, past it, past the surface, below the picture).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "BitmapFile.h"
#include "ConvertRun.h"
#include "FileContents.h"
#include "LowByteStore.h"
#include "MemorySink.h"
#include "PngFile.h"
#include "TextureFile.h"
#include "TextureView.h"
#include "ValueStore.h"

using namespace quorvel;

namespace {

struct OutputCase {
  const char* name;
  std::int32_t values;  // stored values: entry i holds i * 2654435761 (a byte and more)
  std::int32_t width, height;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class LowByteOutputs : public ::testing::TestWithParam<OutputCase> {
 protected:
  void SetUp() override {
    const OutputCase& c = GetParam();
    // Entries past the count hold what an earlier pass left: the view reads two of them.
    for (std::int32_t i = 0; i < MaxValues; ++i) {
      wide->ValueBuffer[i] = static_cast<std::int32_t>((i < c.values ? i : ~i) * 2654435761u);
      low->ValueBuffer[i] = static_cast<std::uint8_t>(wide->ValueBuffer[i]);
    }
    wide->ValueCount = low->ValueCount = c.values;
    wide->IsParsed = low->IsParsed = true;
  }

  std::unique_ptr<ValueStore> wide = std::make_unique<ValueStore>();
  std::unique_ptr<LowByteStore> low = std::make_unique<LowByteStore>();
};

TEST_P(LowByteOutputs, BitmapIsTheWholeValuesBitmap) {
  const OutputCase& c = GetParam();
  MemorySink fromWide, fromLow;
  WriteBitmapColors(fromWide, c.width, c.height,
                    [&](std::int32_t y, std::int64_t x, std::int64_t n, std::uint32_t* colors) {
                      ViewColors(*wide, c.width, y, x, n, colors);
                    });
  WriteBitmapRows(fromLow, c.width, c.height, [&](std::int32_t y, std::int64_t x, std::int64_t n, std::uint8_t* bgr0) {
    ViewBitmapBytes(*low, c.width, y, x, n, bgr0);
  });
  ASSERT_EQ(fromLow.Bytes.size(), fromWide.Bytes.size());
  EXPECT_TRUE(fromLow.Bytes == fromWide.Bytes);
}

TEST_P(LowByteOutputs, PngIsTheWholeValuesPng) {
  const OutputCase& c = GetParam();
  MemorySink fromWide, fromLow;
  WritePngColors(fromWide, c.width, c.height,
                 [&](std::int32_t y, std::int64_t x, std::int64_t n, std::uint32_t* colors) {
                   ViewColors(*wide, c.width, y, x, n, colors);
                 });
  WritePngColors(fromLow, c.width, c.height,
                 [&](std::int32_t y, std::int64_t x, std::int64_t n, std::uint32_t* colors) {
                   ViewColors(*low, c.width, y, x, n, colors);
                 });
  EXPECT_TRUE(fromLow.Bytes == fromWide.Bytes);
}

TEST_P(LowByteOutputs, TextureBodyIsTheWholeValuesBody) {
  const OutputCase& c = GetParam();
  const std::uint64_t size = TextureBodyBytes(c.width, c.height);
  // Whole, then in blocks that start inside a pixel, as a save makes it.
  std::vector<std::uint8_t> fromWide(size), fromLow(size, 0xEE);
  FillTextureBody(*wide, c.width, c.height, 0, fromWide.data(), fromWide.size());
  FillTextureBody(*low, c.width, c.height, 0, fromLow.data(), fromLow.size());
  EXPECT_TRUE(fromLow == fromWide) << "whole";
  constexpr std::size_t kBlock = 65537;
  std::vector<std::uint8_t> blocks(size, 0xEE);
  for (std::uint64_t at = 0; at < size; at += kBlock)
    FillTextureBody(*low, c.width, c.height, at, blocks.data() + at, std::min<std::uint64_t>(kBlock, size - at));
  EXPECT_TRUE(blocks == fromWide) << "in blocks";
}

INSTANTIATE_TEST_SUITE_P(Cases, LowByteOutputs,
                         ::testing::Values(OutputCase{"FewPixels", 10, 4, 3}, OutputCase{"OneColumn", 300, 1, 120},
                                           OutputCase{"MorePixelsThanThePicture", 30000, 64, 32},
                                           OutputCase{"WiderThanTheSurface", 3 * 2100 * 3, 2100, 5},
                                           OutputCase{"RowsStraddleWrites", 3 * 3000 * 30, 3000, 31},
                                           OutputCase{"PartialLastPixel", 3 * 50 + 2, 10, 10},
                                           OutputCase{"FullStore", MaxValues, 2048, 2050},
                                           OutputCase{"NothingStored", 0, 7, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LowByteStoreRuns, FollowEachOtherAsCompilesInOneWindowDo) {
  // The first source stores past the entries a pass clears; the second stores one entry past
  // them, so its last pixel reads an entry only the first one wrote, as the windows' store
  // would still hold it.
  TempFolder temp;
  std::string first, second;
  for (std::int32_t i = 0; i < ClearedValues + 10; ++i) first += "0x377,";
  for (std::int32_t i = 0; i < ClearedValues + 1; ++i) second += "0x11,";
  const std::int32_t pixels = (ClearedValues + 1) / 3 + 1;
  const std::int32_t height = (pixels + 1023) / 1024;
  const auto texture = [&](const std::string& name, const std::string& source) {
    return RunConvert({"-q", "--width", "1024", "--height", std::to_string(height), "--tex", temp.Path(name + ".tex"),
                       temp.Write(name + ".c", source)});
  };
  ASSERT_EQ(texture("first", first).Code, 0);
  ASSERT_EQ(texture("second", second).Code, 0);
  const std::string saved = ReadOrEmpty(temp.Path("second.tex"));
  const std::size_t last = 8 + 3 * static_cast<std::size_t>(pixels - 1);
  ASSERT_GE(saved.size(), last + 6);
  EXPECT_EQ(saved.substr(last, 3), std::string("\x11\x11\x77")) << "the last pixel";
  EXPECT_EQ(saved.substr(last + 3, 3), std::string(3, '\0')) << "no pixel after it";
}

}  // namespace
