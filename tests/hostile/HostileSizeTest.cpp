// SPDX-License-Identifier: GPL-3.0-or-later
// Widths and heights at the ends of int32, as typed into the edits, for View Texture and both
// saves: the view draws what lands on the surface, the bitmap refuses what no BMP holds before
// touching the file, the texture writes only its header for a side below 1 and refuses bodies
// over 2147483647 bytes in the log. Nothing allocates in proportion to the size asked for.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <tuple>

#include "AllocationWatch.h"
#include "BitmapFile.h"
#include "ByteSink.h"
#include "Errors.h"
#include "FileText.h"
#include "Surface.h"
#include "TextureFile.h"
#include "TextureView.h"
#include "ValueStore.h"

using namespace quorvel;

namespace {

/// Far below any image-sized buffer, far above the writers' fixed chunks.
constexpr std::size_t SmallAllocation = 1 << 20;

class RecordedLog : public OperationLog {
public:
  void LogLine(std::string text) override { Lines.push_back(std::move(text)); }
  std::vector<std::string> Lines;
};

std::string Le32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16), static_cast<char>(u >> 24)};
}

// The memory checks below mean something only if the watch sees requests at all.
TEST(AllocationWatch, SeesTheLargestRequestWhileAlive) {
  std::vector<char> before(3 << 20);
  AllocationWatch watch;
  EXPECT_EQ(watch.LargestRequest(), 0u);
  std::vector<char> small(1000), large(5 << 20), medium(2 << 20);
  EXPECT_EQ(watch.LargestRequest(), std::size_t{5} << 20);
}

using Size = std::tuple<std::int32_t, std::int32_t>;

class ExtremeSizes : public ::testing::TestWithParam<Size> {
protected:
  void SetUp() override {
    std::tie(width, height) = GetParam();
    store = std::make_unique<ValueStore>();
    // Four pixels: (1, 2, 3), (4, 5, 6), (7, 8, 9), (10, 0, 0).
    for (int i = 0; i < 10; ++i) store->ValueBuffer[i] = i + 1;
    store->ValueCount = 10;
    store->IsParsed = true;
    surface.EnsureCreated();
    WriteText(dir.Path("old.bmp"), "precious");
    WriteText(dir.Path("old.tex"), "precious");
  }

  bool Positive() const { return width >= 1 && height >= 1; }

  std::int32_t width = 0, height = 0;
  std::unique_ptr<ValueStore> store;
  Surface surface;
  TempFolder dir;
};

TEST_P(ExtremeSizes, ViewDrawsThePixelsThatLandOnTheSurface) {
  AllocationWatch watch;
  DrawTextureView(surface, *store, width, 1920, 1080);
  EXPECT_EQ(watch.LargestRequest(), 0u) << "the view draws on the existing surface";
  for (std::int32_t k = 0; k < store->PixelCount(); ++k) {
    const std::int64_t column = width >= 1 ? k % width : 0;
    const std::int64_t row = width >= 1 ? k / width : k;
    EXPECT_EQ(surface.Pixel(column, row), store->Pixel(k).Color()) << "pixel " << k;
  }
  EXPECT_EQ(surface.Pixel(1919, 1079), clBlack);
  EXPECT_EQ(surface.Pixel(2047, 2047), clWhite) << "outside the display rectangle";
}

TEST_P(ExtremeSizes, BitmapRefusesWhatNoBmpHoldsBeforeTheFileIsTouched) {
  const std::uint64_t fileBytes = 54 + 4 * static_cast<std::uint64_t>(std::max(width, 0)) * std::max(height, 0);
  const bool writable = Positive() && fileBytes <= UINT32_MAX;
  AllocationWatch watch;
  try {
    SaveBitmapFile(dir.Path("old.bmp"), surface, width, height);
    EXPECT_TRUE(writable);
    EXPECT_EQ(FileText(dir.Path("old.bmp")).size(), fileBytes);
  } catch (const EStreamError& e) {
    FAIL() << "a stream error instead of a refusal: " << e.Message();
  } catch (const Exception& e) {
    EXPECT_FALSE(writable);
    EXPECT_FALSE(e.Message().empty());
    EXPECT_EQ(FileText(dir.Path("old.bmp")), "precious") << "a refused export leaves the file alone";
  }
  EXPECT_LE(watch.LargestRequest(), SmallAllocation);
}

TEST_P(ExtremeSizes, TextureWritesTheHeaderAloneOrRefusesInTheLog) {
  RecordedLog log;
  int pageShown = 0;
  AllocationWatch watch;
  const TextureSaveResult result = SaveTextureFile(dir.Path("old.tex"), *store, std::to_string(width),
                                                   std::to_string(height), log, [&] { ++pageShown; });
  EXPECT_LE(watch.LargestRequest(), SmallAllocation);
  EXPECT_EQ(pageShown, 1);
  const std::uint64_t body = Positive() ? static_cast<std::uint64_t>(width) * height * 3 : 0;
  if (body > MaxTextureBodyBytes) {
    EXPECT_EQ(result.Outcome, TextureSaveOutcome::TooLarge);
    ASSERT_EQ(log.Lines.size(), 2u);
    EXPECT_EQ(log.Lines[1].substr(0, 4), "[!] ");
    EXPECT_EQ(FileText(dir.Path("old.tex")), "precious") << "a refused save leaves the file alone";
  } else {
    EXPECT_EQ(result.Outcome, TextureSaveOutcome::Completed);
    EXPECT_EQ(log.Lines.back(), "[i] Completed writing to old.tex");
    const std::string file = FileText(dir.Path("old.tex"));
    ASSERT_EQ(file.size(), 8 + body);
    EXPECT_EQ(file.substr(0, 8), Le32(width) + Le32(height));
  }
}

INSTANTIATE_TEST_SUITE_P(Int32Ends, ExtremeSizes,
                         ::testing::Combine(::testing::Values(INT_MIN, -1, 0, 1, INT_MAX),
                                            ::testing::Values(INT_MIN, -1, 0, 1, INT_MAX)),
                         [](const auto& info) {
                           const auto name = [](std::int32_t v) {
                             return v == INT_MIN ? std::string("Min") : v == INT_MAX ? std::string("Max")
                                    : v < 0 ? "Minus" + std::to_string(-v) : std::to_string(v);
                           };
                           return "W" + name(std::get<0>(info.param)) + "H" + name(std::get<1>(info.param));
                         });

/// Counts what it is given and refuses everything past a limit, like a disk that fills up.
class FillingSink : public ByteSink {
public:
  explicit FillingSink(std::uint64_t limit) : limit_(limit) {}
  bool Write(const void*, std::size_t n) override {
    if (n > limit_ - Taken) return false;
    Taken += n;
    return true;
  }
  int LastError() const override { return 28; }
  std::uint64_t Taken = 0;

private:
  std::uint64_t limit_;
};

// The largest bitmaps a BMP describes are accepted and streamed: the writer's memory stays at
// one chunk however large the file is. One pixel more is refused before the first byte.
TEST(BitmapAtTheFormatLimit, StreamsTheLargestAndRefusesOneMore) {
  Surface surface;
  const std::int32_t largest = (UINT32_MAX - BitmapHeaderSize) / 4;
  for (auto [w, h] : {std::pair{largest, 1}, std::pair{1, largest}, std::pair{32768, 32767}}) {
    FillingSink sink(8 << 20);
    AllocationWatch watch;
    EXPECT_THROW(WriteBitmap(sink, surface, w, h), EWriteError) << w << " x " << h << " is accepted, so the disk fills";
    EXPECT_GT(sink.Taken, 4u << 20) << w << " x " << h << ": written until the disk was full";
    EXPECT_LE(watch.LargestRequest(), SmallAllocation);
  }
  for (auto [w, h] : {std::pair{largest + 1, 1}, std::pair{1, largest + 1}, std::pair{65536, 65536}}) {
    FillingSink sink(8 << 20);
    EXPECT_THROW(WriteBitmap(sink, surface, w, h), Exception);
    EXPECT_EQ(sink.Taken, 0u) << w << " x " << h;
  }
}

TEST(TextureAtTheFormatLimit, BodyLengthIsExactAroundTheLimit) {
  EXPECT_EQ(TextureBodyBytes(715827882, 1), 2147483646u);
  EXPECT_EQ(TextureBodyBytes(715827883, 1), 2147483649u);
  EXPECT_EQ(TextureBodyBytes(INT_MAX, INT_MAX), std::uint64_t{INT_MAX} * INT_MAX * 3);
  auto store = std::make_unique<ValueStore>();
  store->IsParsed = true;
  TempFolder dir;
  RecordedLog log;
  AllocationWatch watch;
  EXPECT_EQ(SaveTextureFile(dir.Path("x.tex"), *store, "715827883", "1", log, {}).Outcome, TextureSaveOutcome::TooLarge);
  EXPECT_EQ(SaveTextureFile(dir.Path("x.tex"), *store, "$7FFFFFFF", "$7FFFFFFF", log, {}).Outcome,
            TextureSaveOutcome::TooLarge);
  EXPECT_LE(watch.LargestRequest(), SmallAllocation);
  EXPECT_EQ(FileText(dir.Path("x.tex")), "<missing>");
}

}  // namespace

namespace {

// The largest body the save writes, just under 2 GiB, goes out block by block: the save's
// memory stays one block (it once built the whole body first).
TEST(TextureAtTheFormatLimit, TheLargestBodyIsStreamedInOneBlockOfMemory) {
  auto store = std::make_unique<ValueStore>();
  for (int i = 0; i < 9; ++i) store->ValueBuffer[i] = 0x41 + i;
  store->ValueCount = 9;
  store->IsParsed = true;
  RecordedLog log;
  AllocationWatch watch;
  const TextureSaveResult result = SaveTextureFile("/dev/null", *store, "715827882", "1", log, {});
  EXPECT_LE(watch.LargestRequest(), SmallAllocation);
  EXPECT_EQ(result.Outcome, TextureSaveOutcome::Completed);
  EXPECT_EQ(log.Lines.back(), "[i] Completed writing to null");
}

}  // namespace
