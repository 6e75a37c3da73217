// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <vector>

#include "BitmapFile.h"
#include "Errors.h"
#include "MemorySink.h"
#include "FileBytes.h"
#include "TextureView.h"

using namespace quorvel;
using Bytes = std::vector<std::uint8_t>;

namespace {

/// The four file bytes of pixel (x, y) of a width x height BMP, y counted from the top.
Bytes FilePixel(const Bytes& file, std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y) {
  // Rows are stored bottom-up after the 54 header bytes, 4 bytes per pixel with no row padding: in
  // a 2 x 2 file pixel (0, 0) starts at 54 + (1 * 2 + 0) * 4 = 62.
  const std::size_t at = 54 + (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
  return Bytes(file.begin() + at, file.begin() + at + 4);
}

// Writes into memory so a test can compare bytes without a file.
Bytes Bitmap(const Surface& surface, std::int32_t width, std::int32_t height) {
  MemorySink sink;
  WriteBitmap(sink, surface, width, height);
  return sink.Bytes;
}

/// Keeps what the writer tried to write first, then refuses it.
class RefusingSink : public ByteSink {
public:
  // Returns false on every call and records only the first call's bytes, showing what the writer
  // sent before its first failure.
  bool Write(const void* data, std::size_t n) override {
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (FirstAttempt.empty()) FirstAttempt.assign(p, p + n);
    return false;
  }
  int LastError() const override { return 28; }
  Bytes FirstAttempt;
};

}  // namespace

TEST(BitmapFileTest, HeadersOfASmallRegion) {
  Surface surface;
  surface.EnsureCreated();
  // A 3 x 2 region gives 54 + 24 = 78 bytes, matching the size field 0x4E in the header.
  const Bytes file = Bitmap(surface, 3, 2);
  const Bytes header = {
      'B', 'M', 0x4E, 0, 0, 0,  // type, file size 54 + 3 * 2 * 4 = 78
      0, 0, 0, 0,               // reserved
      54, 0, 0, 0,              // pixel offset
      40, 0, 0, 0,              // info header size
      3, 0, 0, 0,               // width
      2, 0, 0, 0,               // height, positive: bottom-up
      1, 0, 32, 0,              // planes, bits per pixel
      0, 0, 0, 0,               // no compression
      24, 0, 0, 0,              // image size
      0, 0, 0, 0, 0, 0, 0, 0,   // resolution
      0, 0, 0, 0, 0, 0, 0, 0,   // colours used, important
  };
  ASSERT_EQ(file.size(), 78u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 54), header);
}

TEST(BitmapFileTest, RowsBottomUpAsBlueGreenRedZero) {
  Surface surface;
  surface.EnsureCreated();  // white
  // Each colour is written top byte first and then a zero, so 0x332211 appears as 33 22 11 00.
  surface.SetPixel(0, 0, 0x332211);
  surface.SetPixel(1, 0, 0xABCDEF);
  surface.SetPixel(0, 1, 0x000080);
  const Bytes file = Bitmap(surface, 2, 2);
  const Bytes pixels(file.begin() + 54, file.end());
  EXPECT_EQ(pixels, (Bytes{0x00, 0x00, 0x80, 0x00, 0xFF, 0xFF, 0xFF, 0x00,     // row y = 1 first
                           0x33, 0x22, 0x11, 0x00, 0xAB, 0xCD, 0xEF, 0x00}));  // then row y = 0
}

// The region is cut at SurfaceSize, taken here as 2048: column 2047 is the last one inside, and
// every pixel beyond is the brush colour rather than the grey fill.
TEST(BitmapFileTest, RegionBeyondTheSurfaceHasTheBrushColour) {
  Surface surface;
  FillDisplayRect(surface, clGray, SurfaceSize, SurfaceSize);
  surface.BrushColor = clBlack;  // as a drawing leaves it
  surface.SetPixel(SurfaceSize - 1, 0, 0x0000FF);
  surface.SetPixel(0, SurfaceSize - 1, 0x00FF00);
  const Bytes gray = {0x80, 0x80, 0x80, 0}, black = {0, 0, 0, 0};

  const Bytes wide = Bitmap(surface, 2100, 1);
  ASSERT_EQ(wide.size(), 54u + 2100 * 4);
  EXPECT_EQ(FilePixel(wide, 2100, 1, 0, 0), gray);
  // The pixel set at SurfaceSize - 1 appears in the last column inside the surface.
  EXPECT_EQ(FilePixel(wide, 2100, 1, 2047, 0), (Bytes{0, 0, 0xFF, 0}));
  for (int x = 2048; x < 2100; ++x) ASSERT_EQ(FilePixel(wide, 2100, 1, x, 0), black) << "x = " << x;

  const Bytes high = Bitmap(surface, 1, 2050);
  ASSERT_EQ(high.size(), 54u + 2050 * 4);
  // Rows 2048 and 2049 lie beyond the surface; row 2047 holds the pixel set at SurfaceSize - 1.
  EXPECT_EQ(FilePixel(high, 1, 2050, 0, 2049), black);
  EXPECT_EQ(FilePixel(high, 1, 2050, 0, 2048), black);
  EXPECT_EQ(FilePixel(high, 1, 2050, 0, 2047), (Bytes{0, 0xFF, 0, 0}));
  EXPECT_EQ(FilePixel(high, 1, 2050, 0, 0), gray);
}

TEST(BitmapFileTest, SurfaceNotCreatedYetGivesBrushColourEverywhere) {
  Surface surface;
  surface.BrushColor = 0x102030;
  const Bytes file = Bitmap(surface, 2, 3);
  ASSERT_EQ(file.size(), 54u + 2 * 3 * 4);
  for (std::size_t at = 54; at < file.size(); at += 4)
    ASSERT_EQ(Bytes(file.begin() + at, file.begin() + at + 4), (Bytes{0x10, 0x20, 0x30, 0})) << "offset " << at;
  // Writing from a surface never created must not create it.
  EXPECT_FALSE(surface.Exists());
}

TEST(BitmapFileTest, RefusesSidesBelowOneAndSizesTheHeaderCannotHold) {
  struct Case {
    std::int32_t width, height;
  };
  // Sides below 1, plus sizes whose byte count overflows 32 bits: 32768 x 32768 x 4 is 2^32, and
  // 54 + 1073741811 * 4 = 4294967298.
  const Case refused[] = {{0, 5}, {5, 0}, {-1, 7}, {INT32_MIN, INT32_MIN}, {32768, 32768},
                          {1073741811, 1}, {1, 1073741811}, {INT32_MAX, INT32_MAX}};
  Surface surface;
  surface.EnsureCreated();
  for (const Case& c : refused) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    MemorySink sink;
    try {
      WriteBitmap(sink, surface, c.width, c.height);
      ADD_FAILURE() << "not refused";
    } catch (const EStreamError& e) {
      // EStreamError is caught first, so a refusal reported as a stream error fails the test; any
      // other Exception passes if it has a message.
      ADD_FAILURE() << "refused as a stream error: " << e.what();
    } catch (const Exception& e) {
      EXPECT_FALSE(e.Message().empty());
    }
    // A refused size must be rejected before any byte reaches the sink.
    EXPECT_TRUE(sink.Bytes.empty());
  }
}

TEST(BitmapFileTest, LargestFileTheSizeFieldsHoldIsAccepted) {
  // 54 + 1073741810 * 4 = 4294967294, one pixel short of overflowing the 32-bit file size.
  Surface surface;
  RefusingSink sink;
  // The sink refuses the first write, so the call ends with EWriteError while the header shows the
  // sizes the writer accepted.
  EXPECT_THROW(WriteBitmap(sink, surface, 1073741810, 1), EWriteError);
  // The 54-byte header is the writer's first write, separate from the pixels.
  ASSERT_EQ(sink.FirstAttempt.size(), 54u);
  EXPECT_EQ(Bytes(sink.FirstAttempt.begin() + 2, sink.FirstAttempt.begin() + 6), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
  // The image size field holds 1073741810 * 4 = 4294967240, little-endian C8 FF FF FF.
  EXPECT_EQ(Bytes(sink.FirstAttempt.begin() + 34, sink.FirstAttempt.begin() + 38), (Bytes{0xC8, 0xFF, 0xFF, 0xFF}));
}

class BitmapFileSaveTest : public ::testing::Test {
protected:
  // The 256 x 256 corner gets red x, green y and blue x ^ y, so every pixel there is distinct.
  void SetUp() override {
    FillDisplayRect(surface, clGray, SurfaceSize, SurfaceSize);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) surface.SetPixel(x, y, static_cast<std::uint32_t>(x | (y << 8) | ((x ^ y) << 16)));
  }
  Surface surface;
  TempFolder dir;
};

TEST_F(BitmapFileSaveTest, FileHoldsExactlyTheWrittenBitmap) {
  const std::string path = dir.Path("picture.bmp");
  SaveBitmapFile(path, surface, 256, 256);
  const auto file = ReadFileBytes(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size(), 54u + 256 * 256 * 4);
  EXPECT_EQ(*file, Bitmap(surface, 256, 256));
  // Pixel (7, 200) is stored top byte first as 7 ^ 200, 200, 7, then zero.
  EXPECT_EQ(FilePixel(*file, 256, 256, 7, 200), (Bytes{7 ^ 200, 200, 7, 0}));
}

TEST_F(BitmapFileSaveTest, ReplacesAnExistingLargerFile) {
  const std::string path = dir.Path("picture.bmp");
  SaveBitmapFile(path, surface, 256, 256);
  // The second, smaller save must leave only the small bitmap, with no tail left from the first
  // file.
  SaveBitmapFile(path, surface, 2, 2);
  const auto file = ReadFileBytes(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, Bitmap(surface, 2, 2));
}

TEST_F(BitmapFileSaveTest, RefusedSizeNeitherCreatesNorCutsTheFile) {
  const std::string existing = dir.Path("existing.bmp"), absent = dir.Path("absent.bmp");
  const Bytes old = {'o', 'l', 'd'};
  WriteFileBytes(existing, old);
  // A refused size must leave an existing file's bytes untouched.
  EXPECT_THROW(SaveBitmapFile(existing, surface, 0, 128), Exception);
  // 40000 x 40000 is too large to hold, and the missing file must not be created.
  EXPECT_THROW(SaveBitmapFile(absent, surface, 40000, 40000), Exception);
  EXPECT_EQ(ReadFileBytes(existing), old);
  EXPECT_FALSE(std::filesystem::exists(absent));
}
