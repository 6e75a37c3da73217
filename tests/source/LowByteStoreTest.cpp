// SPDX-License-Identifier: GPL-3.0-or-later
// The byte pass into a store of low bytes against the same pass into a whole-value store:
// over stores that earlier passes filled alike (values above a byte too), every way the bytes
// reach the pass must leave the low bytes of the whole values, the same count, return value
// and log lines; an abandoned pass must put every entry back.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ByteCompilePass.h"
#include "ByteTailScan.h"
#include "LowByteStore.h"
#include "ValueStore.h"

using namespace quorvel;

namespace {

class RecordingLog : public OperationLog {
 public:
  void LogLine(std::string text) override { lines.push_back(std::move(text)); }
  std::vector<std::string> lines;
};

/// What an earlier, larger pass left: every entry set, most of them above a byte, low bytes
/// that vary from entry to entry.
std::int32_t Earlier(std::int32_t i) {
  return static_cast<std::int32_t>(0x01000000u + 0x10001u * static_cast<std::uint32_t>(i) + 7u);
}

void Prime(ValueStore& wide, LowByteStore& low) {
  for (std::int32_t i = 0; i < MaxValues; ++i) {
    wide.ValueBuffer[i] = Earlier(i);
    low.ValueBuffer[i] = static_cast<std::uint8_t>(Earlier(i));
  }
  wide.ValueCount = low.ValueCount = 11;
}

/// The ways bytes reach the pass; each returns whether the pass completed (nothing: refused).
template <class Store>
using Compile = std::function<std::optional<bool>(Store&, const std::string&, OperationLog&)>;

template <class Store>
std::optional<bool> OneBuffer(Store& store, const std::string& bytes, OperationLog& log) {
  return RunCompilePassOnBytes(store, bytes, log);
}

template <class Store>
std::optional<bool> Pieces(Store& store, const std::string& bytes, OperationLog& log) {
  BasicByteCompilePass<Store> pass(store);
  // An odd piece size, so that literals and blocks straddle pieces.
  for (std::size_t at = 0; at < bytes.size(); at += 100003)
    if (!pass.Feed(std::string_view(bytes).substr(at, 100003))) return std::nullopt;
  return pass.Finish(log);
}

template <class Store>
std::optional<bool> AppendedHalf(Store& store, const std::string& bytes, OperationLog& log) {
  // Split after the first separator from the middle on, the rest scanned apart.
  const std::size_t at = bytes.find_first_of(",}", bytes.size() / 2);
  if (at == std::string::npos) return Pieces(store, bytes, log);
  BasicByteCompilePass<Store> pass(store);
  BasicByteTailScan<Store> tail;
  if (!pass.Feed(std::string_view(bytes).substr(0, at + 1)) || !tail.Feed(std::string_view(bytes).substr(at + 1)))
    return std::nullopt;
  tail.Finish();
  if (!pass.Append(tail)) return std::nullopt;
  return pass.Finish(log);
}

struct Way {
  const char* name;
  Compile<ValueStore> wide;
  Compile<LowByteStore> low;
};

const Way kWays[] = {
    {"OneBuffer", OneBuffer<ValueStore>, OneBuffer<LowByteStore>},
    {"Pieces", Pieces<ValueStore>, Pieces<LowByteStore>},
    {"AppendedHalf", AppendedHalf<ValueStore>, AppendedHalf<LowByteStore>},
};

std::string Literals(std::int64_t count, const char* literal) {
  std::string text;
  for (std::int64_t i = 0; i < count; ++i) text += literal;
  return text;
}

struct SourceCase {
  const char* name;
  std::function<std::string()> bytes;
};

const SourceCase kSources[] = {
    {"Empty", [] { return std::string(); }},
    {"XxdRows", [] { return std::string("unsigned char t[] = {\n  0x00, 0x1f, 0xAB, 0xff,\n  0x10\n};\n"); }},
    {"ValuesAboveAByte", [] { return std::string("0x1234, 0xABCDEF12, 0x100, 0x1ff, 0x123456789, 0xFFFFFFFF}"); }},
    // The earlier pass's entries from ClearedValues on stay where the scan does not reach.
    {"FewerThanTheClearedEntries", [] { return Literals(5000, "0x3c1, "); }},
    {"PastTheClearedEntries", [] { return Literals(ClearedValues + 700, "0xa5,"); }},
    {"PastTheStore", [] { return Literals(MaxValues + 3, "0x1e7,"); }},
};

struct PassCase {
  Way way;
  SourceCase source;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.way.name << "_" << c.source.name; }

std::vector<PassCase> AllPassCases() {
  std::vector<PassCase> cases;
  for (const Way& way : kWays)
    for (const SourceCase& source : kSources) cases.push_back({way, source});
  return cases;
}

class LowBytePass : public ::testing::TestWithParam<PassCase> {
 protected:
  static void SetUpTestSuite() {
    wide_ = new ValueStore;
    low_ = new LowByteStore;
  }
  static void TearDownTestSuite() {
    delete wide_;
    delete low_;
  }
  static ValueStore* wide_;
  static LowByteStore* low_;
};

ValueStore* LowBytePass::wide_ = nullptr;
LowByteStore* LowBytePass::low_ = nullptr;

TEST_P(LowBytePass, LeavesTheLowBytesOfTheWholeValues) {
  const PassCase& c = GetParam();
  const std::string bytes = c.source.bytes();
  Prime(*wide_, *low_);
  RecordingLog wideLog, lowLog;
  const std::optional<bool> wideDone = c.way.wide(*wide_, bytes, wideLog);
  const std::optional<bool> lowDone = c.way.low(*low_, bytes, lowLog);
  ASSERT_TRUE(wideDone.has_value());
  EXPECT_EQ(lowDone, wideDone);
  EXPECT_EQ(lowLog.lines, wideLog.lines);
  EXPECT_EQ(low_->ValueCount, wide_->ValueCount);
  std::int32_t differing = -1;
  for (std::int32_t i = 0; i < MaxValues && differing < 0; ++i)
    if (low_->ValueBuffer[i] != static_cast<std::uint8_t>(wide_->ValueBuffer[i])) differing = i;
  EXPECT_EQ(differing, -1) << "entry " << differing << ": low byte "
                           << int(low_->ValueBuffer[differing < 0 ? 0 : differing]) << ", whole value "
                           << wide_->ValueBuffer[differing < 0 ? 0 : differing];
}

INSTANTIATE_TEST_SUITE_P(LowByteStore, LowBytePass, ::testing::ValuesIn(AllPassCases()), [](const auto& info) {
  return std::string(info.param.way.name) + "_" + info.param.source.name;
});

TEST(LowByteStore, AnAbandonedPassPutsBackEveryEntry) {
  // More separators than the reset clears, then a byte that disqualifies the source.
  auto wide = std::make_unique<ValueStore>();
  auto store = std::make_unique<LowByteStore>();
  Prime(*wide, *store);
  const auto before = std::make_unique<LowByteStore>();
  std::copy_n(store->ValueBuffer, MaxValues, before->ValueBuffer);
  BasicByteCompilePass<LowByteStore> pass(*store);
  ASSERT_TRUE(pass.Feed(std::string(ClearedValues + 5000, ',')));
  ASSERT_TRUE(pass.Feed("0x1," + std::string(64, ' ')));
  EXPECT_EQ(store->ValueBuffer[ClearedValues + 4999], 0) << "the scan wrote past the cleared entries";
  ASSERT_FALSE(pass.Feed(std::string("0x2,\0", 5)));
  pass.Abandon();
  EXPECT_TRUE(std::equal(store->ValueBuffer, store->ValueBuffer + MaxValues, before->ValueBuffer));
  EXPECT_EQ(store->ValueCount, 11);
}

TEST(LowByteStore, TellsWrittenPagesFromUntouchedOnes) {
  // Fresh from the system, its pages untouched (nothing is read from it here); writing one
  // entry touches its page alone.
  void* const block = ::mmap(nullptr, sizeof(LowByteStore), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(block, MAP_FAILED);
  const std::unique_ptr<LowByteStore, std::function<void(LowByteStore*)>> store(
      new (block) LowByteStore, [](LowByteStore* mapped) { ::munmap(mapped, sizeof(LowByteStore)); });
  constexpr std::int64_t kWritten = 1000, kFar = 3000;  // runs of StorePageEntries entries
  ASSERT_TRUE(store->UntouchedPages(kWritten * StorePageEntries, StorePageEntries)[0]);
  store->ValueBuffer[kWritten * StorePageEntries + 5] = 1;
  const std::vector<bool> after = store->UntouchedPages(0, MaxValues);
  ASSERT_EQ(after.size(), std::size_t{MaxValues / StorePageEntries});
  EXPECT_FALSE(after[kWritten]);
  EXPECT_TRUE(after[kFar]);
  EXPECT_FALSE(store->AllZero(kWritten * StorePageEntries, StorePageEntries));
}

}  // namespace
