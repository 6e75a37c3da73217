// SPDX-License-Identifier: GPL-3.0-or-later
// The Compile pass over a source's bytes against the pass over the editor's text: for every
// ASCII source, in pieces cut anywhere, the same entries, counts, return value and log lines;
// every other source refused without a trace, and a refused or failed streamed pass undone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "AsciiSourceCheck.h"
#include "ByteCompilePass.h"
#include "ByteTailScan.h"
#include "CompilePass.h"
#include "HexByteScanner.h"
#include "HexScanKernels.h"
#include "HexScanner.h"
#include "SourceLoader.h"

using namespace quorvel;

namespace {

// This marker shows which watched entries a pass wrote or cleared and which it left alone.
constexpr std::int32_t kOld = 0x5A5A5A5A;  // what an earlier pass left in the store
constexpr std::size_t kWatched = 600;      // entries compared after each pass

// It keeps every logged line so that the logs of two passes can be compared whole.
class RecordingLog : public OperationLog {
public:
  void LogLine(std::string text) override { lines.push_back(std::move(text)); }
  std::vector<std::string> lines;
};

struct Outcome {
  bool completed = false;
  std::int32_t valueCount = 0;
  std::vector<std::int32_t> entries;
  std::vector<std::string> log;
};

// Both routes start from the same leftovers, so the comparison also checks what each route clears
// or keeps.
void Prime(ValueStore& store) {
  std::fill_n(store.ValueBuffer, kWatched, kOld);
  store.ValueCount = 7;
}

// The lines are moved out of the log, so a log is not reused after capture. Only the first
// kWatched entries are copied.
Outcome Capture(const ValueStore& store, bool completed, RecordingLog& log) {
  return {completed, store.ValueCount, std::vector<std::int32_t>(store.ValueBuffer, store.ValueBuffer + kWatched),
          std::move(log.lines)};
}

// Today's way: the editor's text, then the pass over it.
Outcome ThroughText(ValueStore& store, const std::string& bytes) {
  Prime(store);
  // value_or keeps the pass running after a failed decode, which the EXPECT has already reported.
  const std::optional<std::u16string> text = DecodeSourceBytes(bytes);
  EXPECT_TRUE(text.has_value());
  RecordingLog log;
  const bool completed = RunCompilePass(store, text.value_or(u""), log);
  return Capture(store, completed, log);
}

// The streamed byte pass, the source cut at the given places.
Outcome ThroughPieces(ValueStore& store, const std::string& bytes, const std::vector<std::size_t>& cuts) {
  // Cuts must be ascending and no larger than the size. A repeated cut, or a cut at 0 or at the
  // end, feeds an empty piece, which must also be accepted.
  Prime(store);
  ByteCompilePass pass(store);
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    EXPECT_TRUE(pass.Feed(std::string_view(bytes).substr(at, cut - at)));
    at = cut;
  }
  EXPECT_TRUE(pass.Feed(std::string_view(bytes).substr(at)));
  RecordingLog log;
  const bool completed = pass.Finish(log);
  // The byte pass must leave SourceText empty, unlike the text pass, so Outcome leaves SourceText
  // out of the comparison.
  EXPECT_TRUE(store.SourceText.empty());
  return Capture(store, completed, log);
}

// The how argument names the way the bytes were split, so a failure shows which split broke.
void ExpectSame(const Outcome& expected, const Outcome& actual, const std::string& how) {
  EXPECT_EQ(actual.completed, expected.completed) << how;
  EXPECT_EQ(actual.valueCount, expected.valueCount) << how;
  EXPECT_EQ(actual.log, expected.log) << how;
  EXPECT_EQ(actual.entries, expected.entries) << how;
}

struct EligibleCase {
  const char* name;
  std::string bytes;
};

// Test output then shows the case name instead of the raw bytes.
void PrintTo(const EligibleCase& c, std::ostream* os) { *os << c.name; }

// Padding places the tail at a chosen offset. For example, 58 blanks make "0x12345678" run from
// byte 58 to byte 67, across byte 64.
std::string Padded(std::size_t fill, const std::string& tail) { return std::string(fill, ' ') + tail; }

// Every route must treat these sources alike. They are chosen around 64-byte block edges, line
// breaks, doubled or missing marks and digits outside literals.
const EligibleCase kEligible[] = {
    {"Empty", ""},
    {"OnlyBlanks", "   \t  "},
    {"XxdRows", "unsigned char t[] = {\n  0x00, 0x1f, 0xAB, 0xff,\n  0x10\n};\nunsigned int t_len = 5;\n"},
    {"TokenAcrossTheFirstBlockEdge", Padded(58, "0x12345678, 0x9,")},
    {"ZeroAndXOnEitherSideOfABlockEdge", Padded(63, "0x7f, 0X80}")},
    {"XAtTheStartHasNoZeroBefore", "x12, 0x34,"},
    {"NineDigitsStoreZero", "0x123456789, 0x12345678, 0x000000001,"},
    {"DigitsAfterASecondMarkStillCount", "0x0x12, 0xx3, 00x4,"},
    {"DigitsOutsideALiteralAreSkipped", "12 ab 0x1 cd, ef 0x2 3,"},
    {"SeparatorsWithoutLiterals", ",,}},0x,"},
    {"LoneCrAndLf", "0x1,\r0x2,\n0x3,\r\n0x4,\n\r0x5,\r\r\n"},
    {"CrLfAcrossABlockEdge", Padded(63, "\r\n0x1,\r") + Padded(62, "\n\n0x2}")},
    {"TrailingCr", "0x1, 0x2\r"},
    {"ShortRtfLookalike", "{\\rt"},
    {"RtfSignatureNotAtTheStart", " {\\rtf1 0x10,}"},
    {"LongRunOfDigitsAcrossBlocks", "0x" + std::string(150, 'a') + ", 0xb,"},
};

// The two stores live on the heap and are made once for the whole suite. Each pass primes them
// first, so the watched entries never carry one case's leftovers into another.
class EligibleSource : public ::testing::TestWithParam<EligibleCase> {
protected:
  static void SetUpTestSuite() {
    // release hands ownership to the raw pointer, and TearDownTestSuite deletes it.
    text_ = std::make_unique<ValueStore>().release();
    bytes_ = std::make_unique<ValueStore>().release();
  }
  static void TearDownTestSuite() {
    delete text_;
    delete bytes_;
  }
  static ValueStore* text_;
  static ValueStore* bytes_;
};

ValueStore* EligibleSource::text_ = nullptr;
ValueStore* EligibleSource::bytes_ = nullptr;

TEST_P(EligibleSource, BytesInOneBufferGiveWhatTheTextGives) {
  const std::string& bytes = GetParam().bytes;
  const Outcome expected = ThroughText(*text_, bytes);
  Prime(*bytes_);
  RecordingLog log;
  // nullopt means the source was refused, so an eligible source must yield a value.
  const std::optional<bool> completed = RunCompilePassOnBytes(*bytes_, bytes, log);
  ASSERT_TRUE(completed.has_value());
  EXPECT_TRUE(bytes_->SourceText.empty());
  ExpectSame(expected, Capture(*bytes_, *completed, log), "one buffer");
}

// Every single cut is tried, including 0 and the full size, and then every byte is fed as its own
// piece.
TEST_P(EligibleSource, BytesCutAnywhereGiveWhatTheTextGives) {
  const std::string& bytes = GetParam().bytes;
  const Outcome expected = ThroughText(*text_, bytes);
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut)
    ExpectSame(expected, ThroughPieces(*bytes_, bytes, {cut}), "cut at " + std::to_string(cut));
  std::vector<std::size_t> everyByte;
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) everyByte.push_back(cut);
  ExpectSame(expected, ThroughPieces(*bytes_, bytes, everyByte), "one byte a piece");
}

TEST_P(EligibleSource, PartsSplitAfterAnySeparatorGiveWhatTheTextGives) {
  // The part up to and with a separator through the pass, the rest scanned apart and appended.
  const std::string& bytes = GetParam().bytes;
  const Outcome expected = ThroughText(*text_, bytes);
  // Only the positions just after a ',' or '}' are tried as split points.
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] != ',' && bytes[at] != '}') continue;
    Prime(*bytes_);
    ByteCompilePass pass(*bytes_);
    ASSERT_TRUE(pass.Feed(std::string_view(bytes).substr(0, at + 1)));
    ByteTailScan tail;
    ASSERT_TRUE(tail.Feed(std::string_view(bytes).substr(at + 1)));
    tail.Finish();
    // Append must accept the separately scanned tail, and Finish then logs as a single pass would.
    ASSERT_TRUE(pass.Append(tail));
    RecordingLog log;
    const bool completed = pass.Finish(log);
    ExpectSame(expected, Capture(*bytes_, completed, log), "split after " + std::to_string(at));
  }
}

// Each case's name field becomes its test name.
INSTANTIATE_TEST_SUITE_P(ByteCompilePass, EligibleSource, ::testing::ValuesIn(kEligible),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  std::string bytes;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// These sources are not plain ASCII: an RTF start, byte order marks, UTF-8, a code-page byte above
// 0x7F, or a NUL.
const RefusedCase kRefused[] = {
    {"RtfDocument", "{\\rtf1\\ansi 0x10, 0x20,}"},
    {"Utf8ByteOrderMark", "\xEF\xBB\xBF" "0x10,"},
    {"Utf16ByteOrderMark", std::string("\xFF\xFE" "0\0x\0" "1\0,\0", 10)},
    {"Utf8Letter", "0x10, /* caf\xC3\xA9 */ 0x20,"},
    {"CodePageByteAtTheEnd", "0x10, 0x20,\x85"},
    {"NulInTheMiddle", std::string("0x10,\0 0x20,", 12)},
};

class RefusedSource : public ::testing::TestWithParam<RefusedCase> {};

// A refused one-buffer call must leave the store and the log as they were: no lines, SourceText
// kept, count 7 and every watched entry still kOld.
TEST_P(RefusedSource, OneBufferLeavesStoreAndLogAlone) {
  auto store = std::make_unique<ValueStore>();
  Prime(*store);
  store->SourceText = u"kept";
  RecordingLog log;
  EXPECT_FALSE(RunCompilePassOnBytes(*store, GetParam().bytes, log).has_value());
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(store->SourceText, u"kept");
  EXPECT_EQ(store->ValueCount, 7);
  EXPECT_TRUE(std::all_of(store->ValueBuffer, store->ValueBuffer + kWatched, [](std::int32_t v) { return v == kOld; }));
}

TEST_P(RefusedSource, PiecesAreRefusedAtTheOneThatDisqualifies) {
  // An eligible start of 100 literals, then the case: the start's piece is taken, the case's
  // piece refused (an RTF or byte-order-mark start is refused at once).
  const std::string& bytes = GetParam().bytes;
  // Cases whose first byte is not '0' start with an RTF or byte-order-mark signature. The others
  // start with a literal.
  const bool refusedAtStart = bytes[0] != '0';
  std::string start;
  // This builds 100 copies of "0x11, ", which is 600 bytes.
  for (int i = 0; i < 100; ++i) start += "0x11, ";
  auto store = std::make_unique<ValueStore>();
  Prime(*store);
  ByteCompilePass pass(*store);
  if (refusedAtStart) {
    EXPECT_FALSE(pass.Feed(bytes));
  } else {
    EXPECT_TRUE(pass.Feed(start));
    EXPECT_FALSE(pass.Feed(bytes));
    EXPECT_FALSE(pass.Feed("0x1,")) << "refused for good";
  }
  // Abandon must also undo the 100 entries the accepted start wrote, bringing them back to kOld.
  pass.Abandon();
  EXPECT_TRUE(std::all_of(store->ValueBuffer, store->ValueBuffer + kWatched, [](std::int32_t v) { return v == kOld; }));
}

INSTANTIATE_TEST_SUITE_P(ByteCompilePass, RefusedSource, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ByteCompilePass, AbandonPutsBackTheWholeStore) {
  // More separators than the reset clears, over a store that an earlier pass filled: the
  // entries past the cleared ones are written by the scan and must come back too.
  auto store = std::make_unique<ValueStore>();
  // The pattern differs from entry to entry, so restoring any entry from the wrong place would
  // show.
  for (std::int32_t i = 0; i < MaxValues; ++i) store->ValueBuffer[i] = (i % 3 == 0) ? 0 : i ^ 0x1234;
  const auto before = std::make_unique<ValueStore>();
  std::copy_n(store->ValueBuffer, MaxValues, before->ValueBuffer);
  // ClearedValues + 5000 commas give separators beyond the cleared range, and each of them writes
  // an entry.
  std::string commas(ClearedValues + 5000, ',');
  ByteCompilePass pass(*store);
  ASSERT_TRUE(pass.Feed(commas));
  ASSERT_TRUE(pass.Feed("0x1," + std::string(64, ' ')));  // whole blocks: scanned, not waiting
  EXPECT_EQ(store->ValueBuffer[ClearedValues + 4999], 0) << "the scan wrote past the cleared entries";
  // The NUL disqualifies the source, so this piece is refused.
  ASSERT_FALSE(pass.Feed(std::string("0x2,\0", 5)));
  pass.Abandon();
  // All MaxValues entries must match the copy, not only the watched ones.
  EXPECT_TRUE(std::equal(store->ValueBuffer, store->ValueBuffer + MaxValues, before->ValueBuffer));
}

// Past MaxValues: the first part fills all but two entries; the dropped-values notice, the
// last stored entry, nothing beyond, however the bytes reach the pass.
struct PastStoreCase {
  const char* name;
  // Compiles first + rest into the store; whether the pass completed.
  std::function<bool(ValueStore&, const std::string& first, const std::string& rest, OperationLog&)> compile;
};

void PrintTo(const PastStoreCase& c, std::ostream* os) { *os << c.name; }

// These are three routes by which the bytes reach the pass.
const PastStoreCase kPastStore[] = {
    {"OneBuffer",
     [](ValueStore& store, const std::string& first, const std::string& rest, OperationLog& log) {
       const std::optional<bool> completed = RunCompilePassOnBytes(store, first + rest, log);
       return completed.value_or(false);
     }},
    {"Pieces",
     [](ValueStore& store, const std::string& first, const std::string& rest, OperationLog& log) {
       const std::string bytes = first + rest;
       ByteCompilePass pass(store);
       // 100003 is not a multiple of 64, so most cuts fall inside a block.
       for (std::size_t at = 0; at < bytes.size(); at += 100003)
         if (!pass.Feed(std::string_view(bytes).substr(at, 100003))) return false;
       return pass.Finish(log);
     }},
    {"AppendedPart",
     [](ValueStore& store, const std::string& first, const std::string& rest, OperationLog& log) {
       ByteCompilePass pass(store);
       ByteTailScan tail;
       // Any refused piece ends the compile as not completed, which the test's ASSERT then
       // reports.
       if (!pass.Feed(first) || !tail.Feed(rest)) return false;
       tail.Finish();
       return pass.Append(tail) && pass.Finish(log);
     }},
};

class SeparatorsPastTheStore : public ::testing::TestWithParam<PastStoreCase> {};

TEST_P(SeparatorsPastTheStore, AreCountedNotStored) {
  // There are MaxValues - 2 commas, and rest adds five separators (four commas and '}'), for
  // MaxValues + 3 in all. Only 0x7 and 0x8 still fit in the store.
  const std::string first(MaxValues - 2, ',');
  const std::string rest = "0x7,0x8,0x9,0xa,}";
  auto text = std::make_unique<ValueStore>();
  auto bytes = std::make_unique<ValueStore>();
  RecordingLog textLog, bytesLog;
  // The text pass provides the expected log, and each byte route must log exactly the same lines.
  ASSERT_TRUE(RunCompilePass(*text, *DecodeSourceBytes(first + rest), textLog));
  ASSERT_TRUE(GetParam().compile(*bytes, first, rest, bytesLog));
  EXPECT_EQ(bytesLog.lines, textLog.lines);
  EXPECT_NE(std::find(bytesLog.lines.begin(), bytesLog.lines.end(), DroppedValuesNotice(MaxValues + 3)),
            bytesLog.lines.end());
  // The count stops at MaxValues even though MaxValues + 3 separators were counted.
  EXPECT_EQ(bytes->ValueCount, MaxValues);
  EXPECT_EQ(bytes->ValueBuffer[MaxValues - 2], 7);
  EXPECT_EQ(bytes->ValueBuffer[MaxValues - 1], 8);
}

INSTANTIATE_TEST_SUITE_P(ByteCompilePass, SeparatorsPastTheStore, ::testing::ValuesIn(kPastStore),
                         [](const auto& info) { return std::string(info.param.name); });

// A tail accepts an RTF signature in its middle but refuses bytes that are not ASCII.
TEST(ByteCompilePass, AppendRefusesARestThatIsNotAscii) {
  ByteTailScan tail;
  EXPECT_TRUE(tail.Feed("0x1, {\\rtf1 0x2,"));  // a signature inside a source is text
  EXPECT_FALSE(tail.Feed(" 0x3, caf\xC3\xA9"));
  tail.Finish();
  auto store = std::make_unique<ValueStore>();
  ByteCompilePass pass(*store);
  ASSERT_TRUE(pass.Feed("0x10,"));
  // Once any piece of a tail has been refused, Append refuses the whole tail.
  EXPECT_FALSE(pass.Append(tail));
}

struct LengthCase {
  const char* name;
  std::string bytes;
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

const LengthCase kLengths[] = {
    {"Empty", ""},
    {"LoneCr", "\r"},
    {"LoneLf", "\n"},
    {"CrLf", "\r\n"},
    {"LfCr", "\n\r"},
    {"CrCrLf", "\r\r\n"},
    {"Mixed", "a\nb\rc\r\nd\n\n\r\r"},
    {"PairOnABlockEdge", Padded(63, "\r\n") + Padded(127, "\r\n\r")},
    {"LongLines", Padded(300, "\n") + Padded(200, "\r\n") + Padded(90, "\r")},
};

class ScannedLength : public ::testing::TestWithParam<LengthCase> {};

// Lone CRs, lone LFs and pairs split at the cut must count exactly as the prepared text counts
// them.
TEST_P(ScannedLength, IsThePreparedTextsLengthWhereverTheCut) {
  const std::string& bytes = GetParam().bytes;
  const std::size_t expected = PrepareSourceText(*DecodeSourceBytes(bytes)).size();
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    AsciiSourceCheck check;
    // Both halves must be accepted, including an empty one.
    ASSERT_TRUE(check.Feed(std::string_view(bytes).substr(0, cut)));
    ASSERT_TRUE(check.Feed(std::string_view(bytes).substr(cut)));
    EXPECT_EQ(check.ScannedLength(), expected) << "cut at " << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(AsciiSourceCheck, ScannedLength, ::testing::ValuesIn(kLengths),
                         [](const auto& info) { return std::string(info.param.name); });

// The check keeps its state across pieces, so "{\rtf" spread over three pieces is refused at the
// piece that completes it.
TEST(AsciiSourceCheck, RtfSignatureSplitOverPiecesIsRefused) {
  AsciiSourceCheck check;
  EXPECT_TRUE(check.Feed("{\\"));
  EXPECT_TRUE(check.Feed("rt"));
  EXPECT_FALSE(check.Feed("f1 0x10,}"));
  EXPECT_FALSE(check.Feed(" 0x20,")) << "a refused source stays refused";
}

TEST(AsciiSourceCheck, DisqualifyingByteLateInALongPieceIsFound) {
  // Far into the blocks the vector code judges, and in the bytes after the last whole block.
  for (const std::size_t at : {std::size_t{64 * 40 + 17}, std::size_t{64 * 40 + 70}}) {
    for (const char bad : {'\0', '\x80', '\xFF'}) {
      // The buffer is 64 * 41 + 30 = 2654 bytes. Byte 2577 lies inside block 40, and byte 2630
      // lies in the 30 bytes after the last whole block.
      std::string bytes(64 * 41 + 30, 'a');
      bytes[at] = bad;
      AsciiSourceCheck check;
      EXPECT_FALSE(check.Feed(bytes)) << "byte " << int(static_cast<unsigned char>(bad)) << " at " << at;
    }
  }
}

// An unknown classifier value gives "?".
const char* Name(hexscan::Classifier classifier) {
  switch (classifier) {
    case hexscan::Classifier::Portable: return "Portable";
    case hexscan::Classifier::Sse2: return "Sse2";
    case hexscan::Classifier::Avx2: return "Avx2";
  }
  return "?";
}

class ByteClassifier : public ::testing::TestWithParam<hexscan::Classifier> {};

TEST_P(ByteClassifier, PiecesOfRandomLiteralsScanAsTheUnitScan) {
  // Vector classifiers the CPU lacks are skipped rather than failed.
  if (!hexscan::Available(GetParam())) GTEST_SKIP() << Name(GetParam()) << " is not available here";
  // Literals of 0 to 10 digits, with marks, zeros and separators in every arrangement.
  std::mt19937 random(20261213);
  // Repeated zeros, marks, commas and braces make those characters likelier than the other digits.
  const std::string alphabet = "0000xxX123456789abcdefABCDEFg,,,}} \r\n";
  auto byUnits = std::make_unique<ValueStore>();
  auto byBytes = std::make_unique<ValueStore>();
  for (int round = 0; round < 200; ++round) {
    std::string bytes(random() % 1500, ' ');
    for (char& c : bytes) c = alphabet[random() % alphabet.size()];
    // Each ASCII byte widens to the same character as a UTF-16 unit.
    const std::u16string units(bytes.begin(), bytes.end());
    const ScanResult expected = hexscan::ScanByUnits(units, *byUnits);
    HexByteScanner scanner(*byBytes, GetParam());
    for (std::size_t at = 0; at < bytes.size();) {
      // Pieces are 0 to 199 bytes long, so empty pieces are fed too.
      const std::size_t size = std::min<std::size_t>(random() % 200, bytes.size() - at);
      scanner.Feed(std::string_view(bytes).substr(at, size));
      at += size;
    }
    const ScanResult actual = scanner.Finish();
    // Separator totals must match, and only the first Count entries are compared.
    ASSERT_EQ(actual.Separators, expected.Separators) << "round " << round;
    ASSERT_TRUE(std::equal(byBytes->ValueBuffer, byBytes->ValueBuffer + expected.Count, byUnits->ValueBuffer))
        << "round " << round;
  }
}

// The test runs once for each classifier, named by Name.
INSTANTIATE_TEST_SUITE_P(HexByteScanner, ByteClassifier,
                         ::testing::Values(hexscan::Classifier::Portable, hexscan::Classifier::Sse2,
                                           hexscan::Classifier::Avx2),
                         [](const auto& info) { return std::string(Name(info.param)); });

}  // namespace
