// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CompilePass.h"
#include "Errors.h"

using namespace quorvel;

namespace {

// It keeps every logged line so that whole logs can be compared.
class RecordingLog : public OperationLog {
public:
  void LogLine(std::string text) override { lines.push_back(std::move(text)); }
  std::vector<std::string> lines;
};

// Every pass logs these lines first, whatever the source, including an empty one.
const std::vector<std::string> kBanner = {"",
                                          "---------------------------------------------------- ",
                                          "- Quorvel hex literal parser v0.6.0 ",
                                          "- Written by the Quorvel developers ",
                                          "",
                                          "- Initializing Engine ... ",
                                          "- Checked buffer 1048576 bytes was cleared.",
                                          "- Checking source code .. "};

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Two commas and the closing '}' give ValueCount 3. The merged size 21 equals the length of the
// source, which has no line breaks.
TEST(CompilePass, CompletedPassLogsAndCounts) {
  auto store = std::make_unique<ValueStore>();
  RecordingLog log;
  ASSERT_TRUE(RunCompilePass(*store, u"{ 0x10, 0x20, 0x30 };", log));
  EXPECT_EQ(log.lines, Concat(kBanner, {"- Parsed code loads on memory ... ",
                                        "- It may be takes long time if data size is large ! ", "",
                                        "- Merged data size is 21 bytes.", "- It will be do parsing for image data. ",
                                        "- It also may be takes long time if data size is large !!",
                                        "- Parsing progress succefuly finished .", "- Total Data size is 3bytes.", ""}));
  EXPECT_EQ(store->ValueCount, 3);
  EXPECT_EQ(store->SourceText, u"{ 0x10, 0x20, 0x30 };");
  EXPECT_FALSE(store->IsParsed) << "IsParsed is the caller's to set";
}

// The consuming form must log and store the same as the viewing form. In both, each lone LF
// becomes CRLF in SourceText.
TEST(CompilePass, ConsumingTheTextLogsAndStoresTheSame) {
  auto byView = std::make_unique<ValueStore>();
  auto consuming = std::make_unique<ValueStore>();
  RecordingLog viewLog, consumingLog;
  const std::u16string text = u"{ 0x10, 0x20,\n 0x30 };\n";
  ASSERT_TRUE(RunCompilePass(*byView, text, viewLog));
  std::u16string owned;
  owned.reserve(64);
  owned = text;
  ASSERT_TRUE(RunCompilePassConsuming(*consuming, std::move(owned), consumingLog));
  EXPECT_EQ(consumingLog.lines, viewLog.lines);
  EXPECT_EQ(consuming->SourceText, u"{ 0x10, 0x20,\r\n 0x30 };\r\n");
  EXPECT_EQ(consuming->SourceText, byView->SourceText);
  EXPECT_EQ(consuming->ValueCount, 3);
  EXPECT_TRUE(std::equal(consuming->ValueBuffer, consuming->ValueBuffer + 3, byView->ValueBuffer));
}

// An empty source makes the pass return false after the emergency line. It clears entries, so
// index 5 becomes 0, and empties SourceText but keeps ValueCount.
TEST(CompilePass, EmptySourceResetsAndKeepsTheCount) {
  auto store = std::make_unique<ValueStore>();
  store->ValueBuffer[5] = 9;
  store->ValueCount = 6;
  store->SourceText = u"old";
  RecordingLog log;
  EXPECT_FALSE(RunCompilePass(*store, u"", log));
  EXPECT_EQ(log.lines, Concat(kBanner, {"", "[EMERGENCY ERROR] : There is no source availed to do check.", ""}));
  EXPECT_EQ(store->ValueBuffer[5], 0);
  EXPECT_EQ(store->ValueCount, 6);
  EXPECT_TRUE(store->SourceText.empty());
}

// A single "\n" is not an empty source. The merged size is 2, and with no separators the count
// becomes 0.
TEST(CompilePass, LoneLineBreakIsText) {
  auto store = std::make_unique<ValueStore>();
  store->ValueCount = 4;
  RecordingLog log;
  EXPECT_TRUE(RunCompilePass(*store, u"\n", log));
  EXPECT_EQ(store->ValueCount, 0);
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "- Merged data size is 2 bytes."), log.lines.end());
}

// A non-hex character after 0x raises EConvertError. The entries stored before it stay, the third
// reads 0, and ValueCount is left at 42.
TEST(CompilePass, ConversionErrorKeepsCountAndStoredEntries) {
  auto store = std::make_unique<ValueStore>();
  store->ValueCount = 42;
  RecordingLog log;
  EXPECT_THROW(RunCompilePass(*store, u"0x1, 0x2, 0x\u2030, 0x4,", log), EConvertError);
  EXPECT_EQ(store->ValueCount, 42);
  EXPECT_EQ(store->ValueBuffer[0], 1);
  EXPECT_EQ(store->ValueBuffer[1], 2);
  EXPECT_EQ(store->ValueBuffer[2], 0);
  EXPECT_EQ(log.lines.back(), "- It also may be takes long time if data size is large !!") << "no line after the error";
}

// Two more commas than MaxValues are all counted, but only MaxValues entries are stored. The
// notice comes just before the finish lines, and the total reports 4194304.
TEST(CompilePass, DroppedValuesAreNoticed) {
  auto store = std::make_unique<ValueStore>();
  RecordingLog log;
  const std::u16string text(MaxValues + 2, u',');
  ASSERT_TRUE(RunCompilePass(*store, text, log));
  EXPECT_EQ(store->ValueCount, MaxValues);
  const auto tail = std::vector<std::string>(log.lines.end() - 4, log.lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{DroppedValuesNotice(MaxValues + 2), "- Parsing progress succefuly finished .",
                                            "- Total Data size is 4194304bytes.", ""}));
  EXPECT_EQ(DroppedValuesNotice(4194306), "[!] Source has 4194306 values : only the first 4194304 were stored .");
}

// Each known severity is framed by blank lines with its own prefix. An unknown severity such as 7
// logs only the two blank lines and drops its text.
TEST(OperationLog, LogMessageFramesThePrefix) {
  struct Case {
    TLogSeverity severity;
    const char* text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {lsWarning, "w", {"", "[WARNNING] : w", ""}},
      {lsError, "", {"", "[ERROR] : ", ""}},
      {lsFatalError, "f", {"", "[FATAL ERROR] : f", ""}},
      {lsEmergency, "There is no source availed to do check.",
       {"", "[EMERGENCY ERROR] : There is no source availed to do check.", ""}},
      {static_cast<TLogSeverity>(7), "lost", {"", ""}},
  };
  // A fresh log for each case keeps the expected lines to that case alone.
  for (const Case& c : cases) {
    RecordingLog log;
    log.LogMessage(c.severity, c.text);
    EXPECT_EQ(log.lines, c.lines) << int(c.severity);
  }
}

}  // namespace
