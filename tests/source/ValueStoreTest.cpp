// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <memory>
#include <new>
#include <tuple>
#include <vector>

#include "ValueStore.h"

using namespace quorvel;

namespace {

// Records one WalkPixels callback (pixel index, column, row, colour); the defaulted == lets whole
// vectors be compared in EXPECT_EQ.
struct Placed {
  std::int32_t k, column, row;
  Rgb rgb;
  bool operator==(const Placed&) const = default;
};

// Collects every callback in the order WalkPixels makes them, so a test can check both the
// placements and their sequence.
std::vector<Placed> Walk(const ValueStore& store, std::int32_t width) {
  std::vector<Placed> out;
  WalkPixels(store, width, [&](std::int32_t k, std::int32_t c, std::int32_t r, Rgb rgb) { out.push_back({k, c, r, rgb}); });
  return out;
}

TEST(ValueStore, StartsEmpty) {
  auto store = std::make_unique<ValueStore>();
  EXPECT_EQ(store->ValueCount, 0);
  EXPECT_FALSE(store->IsParsed);
  EXPECT_TRUE(store->SourceText.empty());
  // Checks the first entries, the ClearedValues boundary and the last entry, which together cover
  // both sides of the range ResetForPass clears.
  for (std::int32_t i : {0, 1, ClearedValues, MaxValues - 1}) EXPECT_EQ(store->ValueBuffer[i], 0);
  const ValueStore& global = Store();
  EXPECT_EQ(global.ValueBuffer[MaxValues - 1], 0);
  EXPECT_FALSE(global.IsParsed);
}

TEST(ValueStore, ResetClearsOnlyTheFirstEntries) {
  auto store = std::make_unique<ValueStore>();
  // Marks entries on both sides of the ClearedValues boundary with 9, so the test shows exactly
  // where the reset stops.
  for (std::int32_t i : {0, ClearedValues - 1, ClearedValues, MaxValues - 1}) store->ValueBuffer[i] = 9;
  store->ResetForPass();
  EXPECT_EQ(store->ValueBuffer[0], 0);
  EXPECT_EQ(store->ValueBuffer[ClearedValues - 1], 0);
  EXPECT_EQ(store->ValueBuffer[ClearedValues], 9) << "stale entries from ClearedValues on stay";
  EXPECT_EQ(store->ValueBuffer[MaxValues - 1], 9);
}

TEST(ValueStore, UntouchedPagesAreThoseNeverReadNorWritten) {
#ifndef __linux__
  GTEST_SKIP() << "only Linux tells which pages were never touched";
#endif
  // A store in fresh anonymous memory, its entries left as the system gives them (zeros).
  void* memory = ::mmap(nullptr, sizeof(ValueStore), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  ::madvise(memory, sizeof(ValueStore), MADV_NOHUGEPAGE);  // a huge page would touch its neighbours too
  // Placement new keeps the entries as mmap gave them, so no page is touched until the test reads
  // or writes it.
  auto* store = new (memory) ValueStore;
  store->ValueBuffer[5 * StorePageEntries + 3] = 7;                                  // written
  volatile std::int32_t read = store->ValueBuffer[9 * StorePageEntries];              // only read
  (void)read;
  // The range covers pages 4 to 11; page 5 (written) is index 1 and page 9 (only read) is index 5,
  // so reading a page counts as touching it just as writing does.
  const std::vector<bool> pages = store->UntouchedPages(4 * StorePageEntries, 8 * StorePageEntries);
  const std::vector<bool> expected = {true, false, true, true, true, false, true, true};
  EXPECT_EQ(pages, expected);
  store->ResetForPass();
  EXPECT_EQ(store->ValueBuffer[5 * StorePageEntries + 3], 0) << "a written page is cleared";
  EXPECT_TRUE(store->UntouchedPages(0, 4 * StorePageEntries) == std::vector<bool>(4, true))
      << "the reset neither reads nor writes untouched pages";
  // The store was built with placement new, so it is destroyed explicitly and its memory goes back
  // through munmap, not delete.
  store->~ValueStore();
  ::munmap(memory, sizeof(ValueStore));
}

TEST(ValueStore, PixelCountIsOneMoreThanWholeTriples) {
  auto store = std::make_unique<ValueStore>();
  // Each case follows pixels = count / 3 + 1; for example, 5 values give 5 / 3 + 1 = 2, so a
  // partial triple still makes a pixel.
  for (auto [count, pixels] : {std::pair{0, 1}, {1, 1}, {2, 1}, {3, 2}, {5, 2}, {6, 3}, {MaxValues, 1398102}}) {
    store->ValueCount = count;
    EXPECT_EQ(store->PixelCount(), pixels) << count;
  }
}

TEST(ValueStore, PixelsTakeTheLowEightBits) {
  auto store = std::make_unique<ValueStore>();
  const std::int32_t values[] = {16, 32, 48, 64, 511, -1};
  // Six values are copied but ValueCount is 4, so entries 4 and 5 stand in for stale data.
  std::copy(std::begin(values), std::end(values), store->ValueBuffer);
  store->ValueCount = 4;
  EXPECT_EQ(store->PixelCount(), 2);
  EXPECT_EQ(store->Pixel(0), (Rgb{16, 32, 48}));
  // Components past ValueCount read what the store holds (here a stale 511 and -1).
  EXPECT_EQ(store->Pixel(1), (Rgb{64, 255, 255}));
  // Color packs r + 256 g + 65536 b; the 511 and the -1 both keep only their low byte, 255.
  EXPECT_EQ(store->Pixel(1).Color(), 64u + 256u * 255 + 65536u * 255);
}

TEST(ValueStore, ComponentsPastTheLastEntryReadZero) {
  auto store = std::make_unique<ValueStore>();
  std::fill_n(store->ValueBuffer, MaxValues, 200);
  store->ValueCount = MaxValues;
  // With every entry set to 200, the last pixel's red is in the buffer while its green and blue
  // lie past the buffer's end and read 0.
  const std::int32_t last = store->PixelCount() - 1;  // entries 3*last = MaxValues - 1, MaxValues, MaxValues + 1
  EXPECT_EQ(store->Pixel(last), (Rgb{200, 0, 0}));
  // One value fewer gives the same pixel count, and entry MaxValues - 1 lies past ValueCount but
  // still in the buffer, so red remains 200.
  store->ValueCount = MaxValues - 1;
  EXPECT_EQ(store->Pixel(store->PixelCount() - 1), (Rgb{200, 0, 0}));
}

TEST(PixelView, NoValuesGiveOneBlackPixel) {
  auto store = std::make_unique<ValueStore>();
  // Zero values still give one pixel, black, at column 0 and row 0.
  EXPECT_EQ(Walk(*store, 256), (std::vector<Placed>{{0, 0, 0, Rgb{}}}));
}

TEST(PixelView, PlacementByWidth) {
  auto store = std::make_unique<ValueStore>();
  // Entry i holds i, so pixel k's red is 3k (the check below); 26 values give 26 / 3 + 1 = 9
  // pixels.
  for (int i = 0; i < 27; ++i) store->ValueBuffer[i] = i;
  store->ValueCount = 26;  // 9 pixels
  struct Case {
    std::int32_t width;
    std::vector<std::pair<std::int32_t, std::int32_t>> places;  // column, row for k = 0..8
  };
  // Width 4 puts k = 5 at column 5 % 4 = 1, row 1; a width of 0 or below acts as one column, and
  // INT32_MAX puts every pixel on row 0.
  const Case cases[] = {
      {4, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {0, 2}}},
      {1, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 8}}},
      {0, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 8}}},
      {-3, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 8}}},
      {INT32_MIN, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 8}}},
      {INT32_MAX, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}}},
  };
  for (const Case& c : cases) {
    const auto placed = Walk(*store, c.width);
    ASSERT_EQ(placed.size(), 9u);
    for (std::int32_t k = 0; k < 9; ++k) {
      EXPECT_EQ(placed[k].k, k);
      EXPECT_EQ(std::pair(placed[k].column, placed[k].row), c.places[k]) << "W " << c.width << " k " << k;
      EXPECT_EQ(placed[k].rgb.r, 3 * k);
    }
  }
}

}  // namespace
