// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>

#include "TextureView.h"

using namespace quorvel;

namespace {

// Each test starts from a gray surface and a store of nine pixels whose colours follow from the
// pixel number, so a colour found on the surface tells which pixel landed there.
class TextureViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    store = std::make_unique<ValueStore>();
    // 9 pixels: pixel k = (k, 2k, 3k + 1).
    for (int k = 0; k < 9; ++k) {
      store->ValueBuffer[3 * k] = k;
      store->ValueBuffer[3 * k + 1] = 2 * k;
      store->ValueBuffer[3 * k + 2] = 3 * k + 1;
    }
    // 26 values still make nine pixels, rounded up, and the checks expect pixel 8 with its full
    // colour from the buffer.
    store->ValueCount = 26;
    surface.EnsureCreated();
    // Gray marks every place the drawing did not touch.
    FillDisplayRect(surface, clGray, SurfaceSize, SurfaceSize);
  }
  // This is the colour pixel k gets from the values SetUp writes.
  static std::uint32_t ColorOfPixel(int k) { return Rgb{std::uint8_t(k), std::uint8_t(2 * k), std::uint8_t(3 * k + 1)}.Color(); }

  std::unique_ptr<ValueStore> store;
  Surface surface;
};

// A surface that does not yet exist is made at its first drawing, SurfaceSize wide and white
// everywhere the fill did not reach.
TEST_F(TextureViewTest, SurfaceIsCreatedWhiteAtItsFirstDrawing) {
  Surface fresh;
  EXPECT_FALSE(fresh.Exists());
  fresh.BrushColor = clGray;
  fresh.FillRect(0, 0, 1024, 768);
  EXPECT_EQ(fresh.Width(), SurfaceSize);
  EXPECT_EQ(fresh.Pixel(1023, 767), clGray);
  EXPECT_EQ(fresh.Pixel(1024, 0), clWhite);
  EXPECT_EQ(fresh.Pixel(0, 768), clWhite);
  EXPECT_EQ(fresh.Pixel(2047, 2047), clWhite);
}

// FillRect takes corners with the right and bottom edges excluded. The rectangle from -100 to 1
// covers only pixel (0,0) inside the surface, and the widest possible range fills everything
// without wrapping.
TEST_F(TextureViewTest, DrawingOutsideIsIgnored) {
  surface.SetPixel(-1, 0, clBlack);
  surface.SetPixel(0, SurfaceSize, clBlack);
  surface.BrushColor = clWhite;
  surface.FillRect(-100, -100, 1, 1);
  EXPECT_EQ(surface.Pixel(0, 0), clWhite);
  EXPECT_EQ(surface.Pixel(1, 1), clGray);
  surface.FillRect(INT64_MIN, INT64_MIN, INT64_MAX, INT64_MAX);
  EXPECT_EQ(surface.Pixel(2047, 2047), clWhite);
}

// Pixels run left to right in rows of the given width. A width of 1 or less puts one pixel per
// row, so 0 and -3 act as 1, and width 9 puts all nine pixels in row 0.
TEST_F(TextureViewTest, PixelsLandByWidth) {
  struct Case {
    std::int32_t width;
    int columnOf8, rowOf8;
  };
  for (const Case& c : {Case{4, 0, 2}, Case{1, 0, 8}, Case{0, 0, 8}, Case{-3, 0, 8}, Case{9, 8, 0}}) {
    // SetUp is called again for each case so that every case starts from a fresh store and a gray
    // surface.
    SetUp();
    DrawTextureView(surface, *store, c.width, 1280, 1024);
    EXPECT_EQ(surface.Pixel(c.columnOf8, c.rowOf8), ColorOfPixel(8)) << "W " << c.width;
    EXPECT_EQ(surface.Pixel(0, 0), ColorOfPixel(0));
    if (c.width == 4) {
      EXPECT_EQ(surface.Pixel(3, 0), ColorOfPixel(3));
      EXPECT_EQ(surface.Pixel(0, 1), ColorOfPixel(4));
      EXPECT_EQ(surface.Pixel(1, 2), clBlack) << "past the last pixel the black fill shows";
    }
    EXPECT_EQ(surface.Pixel(1279, 1023), clBlack);
    EXPECT_EQ(surface.Pixel(1280, 0), clGray) << "outside the display rectangle nothing changes";
    EXPECT_EQ(surface.Pixel(0, 1024), clGray);
  }
}

// Columns past the surface edge are not drawn but still count toward the width, so row 1 starts at
// pixel 3000.
TEST_F(TextureViewTest, WidthBeyondTheSurfaceDrawsOnlyItsColumns) {
  std::fill_n(store->ValueBuffer, MaxValues, 0x11);
  store->ValueCount = MaxValues;  // 1398102 pixels
  DrawTextureView(surface, *store, 3000, SurfaceSize, SurfaceSize);
  EXPECT_EQ(surface.Pixel(2047, 0), 0x111111u);
  // Row 1 starts with pixel 3000.
  EXPECT_EQ(surface.Pixel(0, 1), 0x111111u);
  const std::int32_t rows = (1398102 + 2999) / 3000;  // 467 rows, the last one partial
  EXPECT_EQ(surface.Pixel(0, rows - 1), 0x111111u);
  // Rows after the last pixel are filled black inside the display rectangle.
  EXPECT_EQ(surface.Pixel(0, rows), clBlack);
  // Here 1398102 - 3000 * 466 = 102, so columns 0 to 101 of the last row are drawn.
  const std::int32_t lastColumn = 1398102 - 3000 * (rows - 1);  // pixels in the last row
  EXPECT_EQ(surface.Pixel(lastColumn - 2, rows - 1), 0x111111u);
  EXPECT_EQ(surface.Pixel(lastColumn - 1, rows - 1), 0x11u) << "the last pixel's green and blue lie past the store";
  EXPECT_EQ(surface.Pixel(lastColumn, rows - 1), clBlack);
}

// With width 1, the 3000 pixels would run past row 2047. Drawing stops at the surface bottom, and
// column 1 stays black.
TEST_F(TextureViewTest, ColumnWidthStopsAtTheSurfaceBottom) {
  std::fill_n(store->ValueBuffer, 3 * 3000, 0x22);
  store->ValueCount = 3 * 3000;
  DrawTextureView(surface, *store, 1, SurfaceSize, SurfaceSize);
  EXPECT_EQ(surface.Pixel(0, 2047), 0x222222u);
  EXPECT_EQ(surface.Pixel(1, 0), clBlack);
}

}  // namespace
