// SPDX-License-Identifier: GPL-3.0-or-later
// Sources far beyond what a texture needs, through load → Compile → view → texture body: the
// store takes what fits, nothing is written past it, memory grows with the input only.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AllocationWatch.h"
#include "CompilePass.h"
#include "Errors.h"
#include "HexScanner.h"
#include "FileText.h"
#include "SourceLoader.h"
#include "Surface.h"
#include "TextureFile.h"
#include "TextureView.h"
#include "ValueStore.h"

using namespace quorvel;

namespace {

class Lines : public OperationLog {
public:
  void LogLine(std::string text) override { All.push_back(std::move(text)); }
  bool Has(const std::string& line) const { return std::find(All.begin(), All.end(), line) != All.end(); }
  std::vector<std::string> All;
};

std::int32_t Literal(std::int64_t i) { return static_cast<std::int32_t>((i * 7 + 3) & 0xFF); }

/// One line, no break anywhere: a declaration, `literals` literals "0xhh, ", then "}".
std::string OneLineSource(std::int64_t literals) {
  static const char hex[] = "0123456789abcdef";
  std::string text = "const unsigned char t[] = {";
  text.reserve(static_cast<std::size_t>(literals) * 6 + 64);
  for (std::int64_t i = 0; i < literals; ++i) {
    const std::int32_t v = Literal(i);
    text += "0x";
    text += hex[v >> 4];
    text += hex[v & 15];
    text += ", ";
  }
  text += "};";
  return text;
}

/// Separator units of a prepared text, by their low 8 bits, as the scan classes them.
std::int64_t CountSeparators(std::u16string_view text) {
  return std::count_if(text.begin(), text.end(), [](char16_t u) { return (u & 0xFF) == ',' || (u & 0xFF) == '}'; });
}

TEST(GiantSource, TwentyFiveMegabytesOnOneLineFillTheStoreExactly) {
  // MaxValues - 1 literals and the closing brace: exactly MaxValues separators in 25 MB.
  const std::string bytes = OneLineSource(MaxValues - 1);
  ASSERT_GT(bytes.size(), 25'000'000u);
  TempFolder dir;
  WriteText(dir.Path("one-line.c"), bytes);

  auto store = std::make_unique<ValueStore>();
  store->ValueCount = 99;
  Lines log;
  std::u16string text;
  bool completed = false;
  {
    AllocationWatch watch;
    text = LoadSourceFile(dir.Path("one-line.c"));
    completed = RunCompilePass(*store, text, log);
    // The bytes, their UTF-16 text and the prepared copy: nothing bigger than a copy of the text.
    EXPECT_LE(watch.LargestRequest(), 3 * bytes.size());
  }
  ASSERT_TRUE(completed);
  EXPECT_EQ(text.size(), bytes.size());
  EXPECT_TRUE(log.Has("- Merged data size is " + std::to_string(bytes.size()) + " bytes."));
  EXPECT_TRUE(log.Has("- Total Data size is 4194304bytes."));
  EXPECT_FALSE(log.Has(DroppedValuesNotice(MaxValues))) << "nothing was dropped";
  ASSERT_EQ(store->ValueCount, MaxValues);
  std::int64_t wrong = 0;
  for (std::int64_t i = 0; i < MaxValues - 1; ++i) wrong += store->ValueBuffer[i] != Literal(i);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(store->ValueBuffer[MaxValues - 1], 0) << "the brace closes an empty literal";

  // The view at 2048 wide, on a white surface with no display fill, so that every drawn
  // pixel shows. The last pixel is the brace's 0 and two entries past the store, read as 0.
  Surface surface;
  DrawTextureView(surface, *store, SurfaceSize, 0, 0);
  const std::int32_t last = store->PixelCount() - 1;
  ASSERT_EQ(last, MaxValues / 3);
  const auto at = [&](std::int32_t k) { return surface.Pixel(k % SurfaceSize, k / SurfaceSize); };
  EXPECT_EQ(at(0), store->Pixel(0).Color());
  EXPECT_EQ(at(last - 1), store->Pixel(last - 1).Color());
  EXPECT_EQ(at(last), clBlack);
  EXPECT_EQ(at(last + 1), clWhite) << "nothing drawn past the pixel view";

  const std::vector<std::uint8_t> body = BuildTextureBody(*store, SurfaceSize, SurfaceSize);
  ASSERT_EQ(body.size(), 3u * SurfaceSize * SurfaceSize);
  // Pixel k's bytes are entries 3k .. 3k + 2: byte i of the body is entry i's low byte, and
  // past the store there is nothing but zeros.
  EXPECT_TRUE(std::equal(body.begin(), body.begin() + MaxValues, store->ValueBuffer,
                         [](std::uint8_t b, std::int32_t v) { return b == static_cast<std::uint8_t>(v); }));
  EXPECT_TRUE(std::all_of(body.begin() + MaxValues, body.end(), [](std::uint8_t b) { return b == 0; }));
}

struct SeparatorFlood {
  const char* name;
  std::u16string unit;  // repeated; holds one separator
  std::int32_t value;   // what each stored entry holds
};

class MoreSeparatorsThanEntries : public ::testing::TestWithParam<SeparatorFlood> {};

TEST_P(MoreSeparatorsThanEntries, StoreTheFirstAndWriteNothingPastTheStore) {
  const SeparatorFlood& flood = GetParam();
  const std::int64_t separators = std::int64_t{MaxValues} + 1'000'001;
  std::u16string text;
  text.reserve(flood.unit.size() * separators);
  for (std::int64_t i = 0; i < separators; ++i) text += flood.unit;

  auto store = std::make_unique<ValueStore>();
  // The scan alone touches nothing but the entries: the members right after the array show
  // a write one past its end.
  store->ValueCount = 0x13579BDF;
  store->IsParsed = true;
  store->SourceText = u"canary";
  const ScanResult scan = ScanHexLiterals(text, *store);
  EXPECT_EQ(scan.Separators, separators);
  EXPECT_EQ(scan.Count, MaxValues);
  EXPECT_EQ(store->ValueCount, 0x13579BDF);
  EXPECT_TRUE(store->IsParsed);
  EXPECT_EQ(store->SourceText, u"canary");
  EXPECT_EQ(store->ValueBuffer[0], flood.value);
  EXPECT_EQ(store->ValueBuffer[MaxValues - 1], flood.value);

  Lines log;
  ASSERT_TRUE(RunCompilePass(*store, text, log));
  EXPECT_EQ(store->ValueCount, MaxValues);
  EXPECT_TRUE(log.Has(DroppedValuesNotice(separators)));
  EXPECT_TRUE(log.Has("- Total Data size is 4194304bytes."));
}

INSTANTIATE_TEST_SUITE_P(Floods, MoreSeparatorsThanEntries,
                         ::testing::Values(SeparatorFlood{"Literals", u"0x5A,", 0x5A},
                                           SeparatorFlood{"BareBraces", u"}", 0},
                                           SeparatorFlood{"NineDigitLiterals", u"0x123456789 ,", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RandomFile {
  const char* name;
  std::string prefix;
  bool withNul;
};

class RandomBytes : public ::testing::TestWithParam<RandomFile> {};

// 16 MB stands in for the 100 MB of bench/HostileInputBench.cpp: the same paths, in seconds.
TEST_P(RandomBytes, LoadAndCompileEndCleanly) {
  const RandomFile& file = GetParam();
  std::mt19937_64 random(20240229);
  std::string bytes = file.prefix;
  const std::size_t size = 16 << 20;
  bytes.reserve(size);
  while (bytes.size() < size) {
    std::uint64_t word = random();
    for (int i = 0; i < 8; ++i, word >>= 8) {
      const char c = static_cast<char>(word & 0xFF);
      if (file.withNul || c != '\0') bytes.push_back(c);
    }
  }

  auto store = std::make_unique<ValueStore>();
  store->ValueCount = 42;
  AllocationWatch watch;
  const std::optional<std::u16string> text = DecodeSourceBytes(bytes);
  if (file.withNul) {
    EXPECT_FALSE(text) << "a file holding a NUL is refused";
    return;
  }
  ASSERT_TRUE(text);
  EXPECT_LE(text->size(), bytes.size());
  Lines log;
  try {
    ASSERT_TRUE(RunCompilePass(*store, *text, log));
    EXPECT_EQ(store->ValueCount, std::min<std::int64_t>(CountSeparators(store->SourceText), MaxValues));
  } catch (const EConvertError& e) {
    // Random text soon meets a non-ASCII character whose low byte is a digit, inside a literal.
    EXPECT_EQ(store->ValueCount, 42) << "a failed Compile keeps the count";
    EXPECT_TRUE(e.Message().starts_with("'$"));
  }
  EXPECT_LE(watch.LargestRequest(), 3 * bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Files, RandomBytes,
                         ::testing::Values(RandomFile{"AnyBytes", "", true}, RandomFile{"NoNul", "", false},
                                           RandomFile{"RtfHeaderThenNoise", "{\\rtf1\\ansi ", false},
                                           RandomFile{"Utf8BomThenNoise", "\xEF\xBB\xBF", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
