// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "BitmapFile.h"
#include "Errors.h"
#include "MemorySink.h"
#include "PictureBitmap.h"

using namespace quorvel;

namespace {

// A sink that refuses every write, so a save through it has to turn the refusal into an exception.
class FailingSink : public ByteSink {
public:
  bool Write(const void*, std::size_t) override { return false; }
  int LastError() const override { return 28; }
};

}  // namespace

TEST(PictureBitmapTest, SameFileAsTheRenderWindowsSaveOfTheSameColours) {
  // Alpha plays no part: the format has none.
  pixels::PixelImage image{3, 2,
                           {pixels::PackRgba(1, 2, 3), pixels::PackRgba(255, 0, 0, 0), pixels::PackRgba(0, 255, 0, 128),
                            pixels::PackRgba(0, 0, 255), pixels::PackRgba(9, 8, 7), pixels::PackRgba(200, 100, 50)}};
  Surface surface;
  surface.EnsureCreated();
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) surface.SetPixel(x, y, image.Pixels[static_cast<std::size_t>(y * 3 + x)] & 0xFFFFFFu);
  MemorySink fromSurface;
  WriteBitmap(fromSurface, surface, 3, 2);
  MemorySink fromPicture;
  WritePictureBitmap(fromPicture, image);
  EXPECT_EQ(fromPicture.Bytes, fromSurface.Bytes);
}

TEST(PictureBitmapTest, RefusesBeforeWriting) {
  struct Case {
    const char* what;
    pixels::PixelImage image;
  } cases[] = {{"no width", {0, 2, {}}},
               {"fewer pixels than the size", {2, 2, {1, 2, 3}}},
               {"more than a BMP holds", {65535, 65535, {}}}};
  // Each case must throw and leave the sink empty, so the size and pixel-count checks have to come
  // before the first byte is written.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySink sink;
    EXPECT_THROW(WritePictureBitmap(sink, c.image), Exception);
    EXPECT_TRUE(sink.Bytes.empty());
  }
}

// The sink's refusal has to come out as EWriteError, whatever code the sink reports.
TEST(PictureBitmapTest, RefusedWriteRaisesStreamWriteError) {
  FailingSink sink;
  const pixels::PixelImage image{1, 1, {pixels::PackRgba(1, 2, 3)}};
  EXPECT_THROW(WritePictureBitmap(sink, image), EWriteError);
}
