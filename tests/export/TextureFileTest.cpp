// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ChildProcess.h"
#include "Errors.h"
#include "RecordingLog.h"
#include "FileBytes.h"
#include "TextureFile.h"

using namespace quorvel;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

#if defined(__SANITIZE_ADDRESS__)
// Set when AddressSanitizer is on, by GCC's macro or Clang's feature test, so the address-space
// limit below is not applied.
#define QUORVEL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEL_TEST_ASAN 1
#endif
#endif

namespace {

// Logged first by every save that gets past the parse check.
const std::string SavingLine = "[i] Saving Texture binary file ...";

// a is taken by value so it can be appended to and returned.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each test gets a fresh store holding the fixture pixels, a log that records its lines, and a
// count of page callbacks.
class TextureFileTest : public ::testing::Test {
protected:
  /// Five pixels (0x10 + k, 0x20 + k, 0x30 + k) stored with junk in the high bits, and a
  /// stale sixth triple (-1, 0x1AA, 0) left by an earlier pass: ValueCount 15 makes the
  /// pixel view 6 pixels long, so the stale one is part of it.
  void SetUp() override {
    store = std::make_unique<ValueStore>();
    for (int k = 0; k < 5; ++k) {
      // Only the low byte counts in the body: 0x12345610 + k gives 0x10 + k.
      store->ValueBuffer[3 * k] = 0x12345610 + k;
      // -0x100 + 0x20 + k is negative, but its low byte is still 0x20 + k.
      store->ValueBuffer[3 * k + 1] = -0x100 + 0x20 + k;
      store->ValueBuffer[3 * k + 2] = 0x30 + k;
    }
    // The stale triple reads as FF AA 00, since only the low byte of each entry is kept.
    store->ValueBuffer[15] = -1;
    store->ValueBuffer[16] = 0x1AA;
    store->ValueBuffer[17] = 0;
    store->ValueBuffer[18] = 0x55;  // beyond the pixel view: never read
    // The cases here expect six pixels from 15 values: five full triples plus the stale one.
    store->ValueCount = 15;
    store->IsParsed = true;
  }

  void Save(const std::string& path, std::string_view width, std::string_view height) {
    // The callback only counts how often the page would be shown.
    SaveTextureFile(path, *store, width, height, log, [this] { ++pageShown; });
  }

  std::unique_ptr<ValueStore> store;
  RecordingLog log;
  int pageShown = 0;
  TempFolder dir;
};

}  // namespace

TEST_F(TextureFileTest, BodyPlacesPixelsByWidthAndDropsRowsFromHeightOn) {
  const Bytes p0 = {0x10, 0x20, 0x30}, p1 = {0x11, 0x21, 0x31}, p2 = {0x12, 0x22, 0x32}, p3 = {0x13, 0x23, 0x33},
              p4 = {0x14, 0x24, 0x34}, stale = {0xFF, 0xAA, 0x00}, none = {0, 0, 0};
  struct Case {
    std::int32_t width, height;
    std::vector<Bytes> pixels;
  };
  // Pixel k goes to column k % width and row k / width, and rows at or past height are dropped: at
  // 2 x 2, p4 would land in row 2.
  const Case cases[] = {
      {4, 2, {p0, p1, p2, p3, p4, stale, none, none}},  // wraps after 4; unfilled pixels stay 0
      {4, 1, {p0, p1, p2, p3}},                          // row 1 dropped
      {2, 2, {p0, p1, p2, p3}},                          // rows 2 and 3 dropped
      {7, 1, {p0, p1, p2, p3, p4, stale, none}},
      {1, 3, {p0, p1, p2}},
      {0, 5, {}},  // a side below 1: no body
      {4, 0, {}},
      {-3, 2, {}},
      {INT32_MIN, INT32_MIN, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Bytes expected;
    for (const Bytes& p : c.pixels) expected = Concat(expected, p);
    EXPECT_EQ(BuildTextureBody(*store, c.width, c.height), expected);
  }
}

TEST_F(TextureFileTest, BodyMadeInBlocksIsTheWalkedBodyWhateverTheBlockEdges) {
  // The reference places every pixel of the walk by its column and row, as the save is
  // specified; the saves make the body in blocks whose edges cut pixels anywhere.
  store->ValueCount = 3 * 40 + 1;
  // Low bytes differ from entry to entry: entry 2 holds 0x20F, so its byte is 0x0F.
  for (int i = 0; i < 3 * 41; ++i) store->ValueBuffer[i] = 0x100 * i + 7 * i + 1;
  for (const auto& [width, height] : {std::pair{7, 5}, std::pair{5, 9}, std::pair{64, 1}, std::pair{1, 64}}) {
    Bytes walked(TextureBodyBytes(width, height));
    WalkPixels(*store, width, [&](std::int32_t, std::int32_t x, std::int32_t y, Rgb rgb) {
      if (y >= height) return;
      // At width 7, x 3 and y 2 land at byte (2 * 7 + 3) * 3 = 51.
      const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
      walked[at] = rgb.r;
      walked[at + 1] = rgb.g;
      walked[at + 2] = rgb.b;
    });
    // Block sizes that are not multiples of 3 cut pixels mid-triple; 1000 covers the whole body in
    // one block.
    for (std::size_t blockBytes : {1, 2, 4, 5, 16, 1000}) {
      Bytes made(walked.size(), 0xEE);  // every byte must be written, zeros included
      for (std::size_t at = 0; at < made.size(); at += blockBytes)
        FillTextureBody(*store, width, height, at, made.data() + at, std::min(blockBytes, made.size() - at));
      EXPECT_EQ(made, walked) << width << " x " << height << " in blocks of " << blockBytes;
    }
  }
}

TEST_F(TextureFileTest, BodyReadsTheLastPixelOfAFullStorePastItsEnd) {
  // ValueCount = MaxValues: the last pixel takes entry 4194303 and two entries beyond the
  // store, which read as 0.
  store->ValueCount = MaxValues;
  store->ValueBuffer[MaxValues - 2] = 0x66;
  store->ValueBuffer[MaxValues - 1] = 0x77;
  // 2048 x 2048 needs 12582912 body bytes, far more than the store holds, so everything past the
  // store's pixels stays zero.
  const Bytes body = BuildTextureBody(*store, 2048, 2048);
  ASSERT_EQ(body.size(), 2048u * 2048 * 3);
  // The nine bytes from 4194300 hold two zero entries, 0x66 and 0x77, the two entries past the
  // store read as 0, and the first unfilled pixel.
  EXPECT_EQ(Bytes(body.begin() + 4194300, body.begin() + 4194309), (Bytes{0, 0, 0x66, 0x77, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(body.begin(), body.begin() + 3), (Bytes{0x10, 0x20, 0x30}));
}

TEST(TextureFileSizes, BodyLengthFollowsWidthAndHeightWithoutOverflow) {
  struct Case {
    std::int32_t width, height;
    std::uint64_t bytes;
  };
  // A side below 1 gives 0. 715827882 * 3 = 2147483646 is the last length that fits a signed
  // 32-bit int, and INT32_MAX squared times 3 still fits 64 bits.
  const Case cases[] = {
      {256, 128, 98304},
      {0, 5, 0},
      {5, -1, 0},
      {INT32_MIN, 1, 0},
      {715827882, 1, 2147483646},  // the largest body allowed
      {715827883, 1, 2147483649},  // the smallest refused
      {30000, 30000, 2700000000},
      {INT32_MAX, INT32_MAX, 13835058042397261827u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextureBodyBytes(c.width, c.height), c.bytes) << c.width << " x " << c.height;
  }
}

TEST(TextureFileSizes, HeaderIsWidthThenHeightLittleEndianSigned) {
  const auto bytes = [](std::int32_t w, std::int32_t h) {
    const auto a = TextureHeader(w, h);
    return Bytes(a.begin(), a.end());
  };
  // 256 is 00 01 00 00 in little-endian order, and -5 is FB FF FF FF in two's complement.
  EXPECT_EQ(bytes(256, 128), (Bytes{0x00, 0x01, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00}));
  EXPECT_EQ(bytes(-5, 0x01020304), (Bytes{0xFB, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01}));
}

TEST_F(TextureFileTest, BodyOverTheLimitIsNotBuilt) {
  // Both lengths exceed 2147483647 bytes: 2147483649 and 2700000000.
  EXPECT_THROW(BuildTextureBody(*store, 715827883, 1), std::length_error);
  EXPECT_THROW(BuildTextureBody(*store, 30000, 30000), std::length_error);
}

TEST_F(TextureFileTest, NothingParsedLogsOneLineAndLeavesTheFile) {
  store->IsParsed = false;
  const std::string existing = dir.Path("old.tex"), absent = dir.Path("new.tex");
  const Bytes old = {1, 2, 3, 4};
  WriteFileBytes(existing, old);
  Save(existing, "256", "128");
  Save(absent, "256", "128");
  // No saving line is logged: the parse check comes before it, and it logs once for each save.
  EXPECT_EQ(log.Lines, (Lines{"[!] Can not save texture before parsing .", "[!] Can not save texture before parsing ."}));
  EXPECT_EQ(pageShown, 2);
  EXPECT_EQ(ReadFileBytes(existing), old);
  // The refusal creates no file where none existed.
  EXPECT_FALSE(std::filesystem::exists(absent));
}

TEST_F(TextureFileTest, EditTextThatIsNoNumberRaisesAfterTheSavingLineAndLeavesTheFile) {
  struct Case {
    const char *width, *height, *message;
  };
  const Case cases[] = {
      {"abc", "128", "'abc' is not a valid integer value"},
      {"", "128", "'' is not a valid integer value"},  // no "256" for an empty text here
      {"256", "12x", "'12x' is not a valid integer value"},
      {"256", "", "'' is not a valid integer value"},
      {"", "bad", "'' is not a valid integer value"},  // the width is read first
  };
  const std::string path = dir.Path("old.tex");
  const Bytes old = {9, 9, 9};
  WriteFileBytes(path, old);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.width) + " / " + c.height);
    log.Lines.clear();
    pageShown = 0;
    // The texts are converted only after the saving line is logged, and the first bad text raises;
    // an empty width yields no default.
    EXPECT_EQ(RaisedBy([&] { Save(path, c.width, c.height); }), std::string("EConvertError: ") + c.message);
    EXPECT_EQ(log.Lines, Lines{SavingLine});
    // The page is shown even when the save raises.
    EXPECT_EQ(pageShown, 1);
    EXPECT_EQ(ReadFileBytes(path), old);
  }
}

TEST_F(TextureFileTest, BodyOverTwoGigabytesIsRefusedBeforeOpeningWithoutAllocatingIt) {
  const std::string path = dir.Path("old.tex");
  const Bytes old = {7, 7};
  WriteFileBytes(path, old);
  struct Case {
    const char *width, *height;
  };
  for (const Case& c : {Case{"30000", "30000"}, Case{"715827883", "1"}, Case{"2147483647", "2147483647"}}) {
    SCOPED_TRACE(std::string(c.width) + " x " + c.height);
    // An address space limit in a child turns an attempt to allocate the body into bad_alloc.
    const ChildResult result = RunInChild(
        [] {
#if defined(QUORVEL_TEST_ASAN)
          return std::string();  // the sanitizer's shadow memory does not fit under a limit
#else
          // 1 GiB of address space cannot hold the 2.7 GB body, so these cases pass only when the
          // length check comes before any allocation.
          const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
          return setrlimit(RLIMIT_AS, &limit) == 0 ? std::string() : std::string("setrlimit failed");
#endif
        },
        [&] {
          const std::string raised = RaisedBy([&] { Save(path, c.width, c.height); });
          std::string lines;
          for (const std::string& line : log.Lines) lines += line + "\n";
          // Log lines come first, then the raised text, which is empty when the refusal is only
          // logged.
          return lines + raised;
        });
    ASSERT_TRUE(result.Completed) << result.Text;
    // The refusal ends in a logged line and nothing raised, and the file is never opened.
    EXPECT_EQ(result.Text, SavingLine + "\n[!] Can not save texture : " + c.width + " x " + c.height +
                               " pixels need more than 2147483647 bytes .\n");
    EXPECT_EQ(ReadFileBytes(path), old);
  }
}

TEST_F(TextureFileTest, CompletedSaveNamesTheFileWithoutItsFolder) {
  std::filesystem::create_directories(dir.Path("textures/wood"));
  const std::string path = dir.Path("textures/wood/wood.tex");
  // An empty callback: the save must still complete when there is no page to show.
  SaveTextureFile(path, *store, "256", "256", log, {});  // the converter has no page to show
  EXPECT_EQ(log.Lines, (Lines{SavingLine, "[i] Completed writing to wood.tex"}));
  const auto file = ReadFileBytes(path);
  ASSERT_TRUE(file);
  // The 196608-byte body spans several write blocks.
  EXPECT_EQ(*file, Concat({0, 1, 0, 0, 0, 1, 0, 0}, BuildTextureBody(*store, 256, 256)));
}

TEST_F(TextureFileTest, FileIsHeaderAndBodyForTheEditTexts) {
  struct Case {
    const char *width, *height;
    Bytes file;
  };
  const Case cases[] = {
      {"4", "2", {4, 0, 0, 0, 2, 0, 0, 0, 0x10, 0x20, 0x30, 0x11, 0x21, 0x31, 0x12, 0x22, 0x32, 0x13, 0x23, 0x33,
                  0x14, 0x24, 0x34, 0xFF, 0xAA, 0x00, 0, 0, 0, 0, 0, 0}},
      {"$2", " 0x1", {2, 0, 0, 0, 1, 0, 0, 0, 0x10, 0x20, 0x30, 0x11, 0x21, 0x31}},
      {"0", "128", {0, 0, 0, 0, 0x80, 0, 0, 0}},  // header only
      {"-5", "3", {0xFB, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0}},
  };
  const std::string path = dir.Path("t.tex");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.width) + " x " + c.height);
    log.Lines.clear();
    Save(path, c.width, c.height);
    EXPECT_EQ(log.Lines, (Lines{SavingLine, "[i] Completed writing to t.tex"}));
    EXPECT_EQ(ReadFileBytes(path), c.file);
  }
}

TEST_F(TextureFileTest, SecondSaveReplacesTheFirst) {
  const std::string path = dir.Path("twice.tex");
  Save(path, "256", "128");
  Save(path, "1", "1");
  // Eleven bytes, not the 98312 of the first save: the second save leaves nothing of the first
  // behind.
  EXPECT_EQ(ReadFileBytes(path), (Bytes{1, 0, 0, 0, 1, 0, 0, 0, 0x10, 0x20, 0x30}));
  EXPECT_EQ(log.Lines, (Lines{SavingLine, "[i] Completed writing to twice.tex", SavingLine,
                              "[i] Completed writing to twice.tex"}));
  // The page is shown once for each save.
  EXPECT_EQ(pageShown, 2);
}
