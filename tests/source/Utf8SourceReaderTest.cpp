// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Errors.h"
#include "SourceLoader.h"
#include "Utf8SourceReader.h"

using namespace quorvel;
using namespace std::string_literals;

namespace {

// Collects what the reader gives, and holds it to the sink's promises: whole characters per
// piece, never a cut back past what it holds.
class StringSink : public Utf8TextSink {
 public:
  // Keeps the size the reader asked room for, so tests can check whether and what it asked.
  void Expect(std::size_t bytes) override { expected = bytes; }
  // Each piece must be non-empty and made of whole UTF-8 sequences.
  void Append(std::string_view utf8) override {
    EXPECT_FALSE(utf8.empty());
    EXPECT_TRUE(WholeCharacters(utf8)) << "a piece cuts a character: " << ::testing::PrintToString(std::string(utf8));
    text += utf8;
  }
  // A cut may only shorten the text held; each cut is counted.
  void Truncate(std::size_t size) override {
    EXPECT_LE(size, text.size());
    text.resize(size);
    ++truncations;
  }
  std::string text;
  int truncations = 0;
  std::optional<std::size_t> expected;

 private:
  // Checks only lead and continuation structure, not overlong forms or surrogates. A lone
  // continuation byte gives length 0, and "\xE2\x82" declares three bytes but holds two; both
  // return false.
  static bool WholeCharacters(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
      const auto lead = static_cast<unsigned char>(s[i]);
      const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
      if (length == 0 || i + length > s.size()) return false;
      for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
      i += length;
    }
    return true;
  }
};

// The lambda captures `bytes` by reference, so the string must outlive the reader. An offset at or
// past the end reads as 0, the end of input.
SourceReadAt ReadFrom(const std::string& bytes) {
  return [&bytes](char* into, std::size_t size, std::uint64_t offset) -> std::ptrdiff_t {
    if (offset >= bytes.size()) return 0;
    // Short reads too: at most 7 bytes a call.
    const std::size_t n = std::min({size, bytes.size() - static_cast<std::size_t>(offset), std::size_t{7}});
    std::memcpy(into, bytes.data() + offset, n);
    return static_cast<std::ptrdiff_t>(n);
  };
}

// What the editor held when it took DecodeSourceBytes' text whole; nothing when refused.
std::optional<std::string> Expected(const std::string& bytes) {
  // A refusal gives nullopt, so a refused input expects Refused instead of text.
  const std::optional<std::u16string> text = DecodeSourceBytes(bytes);
  if (!text) return std::nullopt;
  return EditorUtf8(*text);
}

struct StreamCase {
  const char* name;
  std::string bytes;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

// Cycles through a to z, so Ascii(28) is the alphabet followed by "ab". Plain bytes of a chosen
// length put the special bytes at exact offsets.
std::string Ascii(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

class StreamedLikeTheWhole : public ::testing::TestWithParam<StreamCase> {};

// Every source gives, whatever the piece size, what the whole decode gives: the pieces cut
// characters, line breaks, marks and signatures at every place the sizes below put them.
TEST_P(StreamedLikeTheWhole, AtEveryPieceSize) {
  const std::string& bytes = GetParam().bytes;
  const std::optional<std::string> expected = Expected(bytes);
  // The sizes from 16 to 23 move every cut point by one byte at a time. The 1 MiB piece holds each
  // input whole, as the base case.
  for (const std::size_t pieceSize : {16, 17, 18, 19, 23, 32, 1 << 20}) {
    StringSink sink;
    // The size given is exact here; other tests give wrong sizes.
    const Utf8ReadOutcome outcome = ReadUtf8SourceText(ReadFrom(bytes), bytes.size(), sink, pieceSize);
    // A refused input must be refused at every piece size.
    if (!expected) {
      EXPECT_EQ(outcome, Utf8ReadOutcome::Refused) << "piece size " << pieceSize;
      continue;
    }
    ASSERT_EQ(outcome, Utf8ReadOutcome::Loaded) << "piece size " << pieceSize;
    EXPECT_EQ(sink.text, *expected) << "piece size " << pieceSize;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, StreamedLikeTheWhole,
    ::testing::Values(
        StreamCase{"Empty", ""}, StreamCase{"ShortAscii", "0x1,"},
        StreamCase{"LineBreaksOfEveryKind", Ascii(15) + "\r\n" + Ascii(14) + "\r\n\n\r" + Ascii(30) + "\r"},
        StreamCase{"Utf8AcrossPieces",
                   Ascii(15) + "\xC3\xA9" + Ascii(14) + "\xE2\x82\xAC" + Ascii(13) + "\xF0\x9F\x98\x80" + Ascii(20)},
        StreamCase{"Utf8WithBom", "\xEF\xBB\xBF" + Ascii(40) + "\xC3\xA9"}, StreamCase{"BomOnly", "\xEF\xBB\xBF"},
        StreamCase{"BomThenAsciiThenInvalid", "\xEF\xBB\xBF" + Ascii(50) + "\xE9"},
        StreamCase{"InvalidInALaterPieceAfterUtf8", "\xC3\xA9" + Ascii(60) + "\xE9" + Ascii(5)},
        StreamCase{"InvalidAfterLongAscii", Ascii(70) + "\x80 euro"},
        StreamCase{"Windows1252Throughout", "caf\xE9 " + Ascii(40) + " \x93quoted\x94 \x81\x8D\x8F\x90\x9D"},
        StreamCase{"CutOffSequenceAtTheEnd", Ascii(31) + "\xE2\x82"},
        StreamCase{"CutOffSequenceAtTheEndOfAPiece", Ascii(14) + "\xF0\x9F"},
        StreamCase{"OverlongAcrossPieces", Ascii(15) + "\xE0\x80\xAF" + Ascii(10)},
        StreamCase{"SurrogateAcrossPieces", Ascii(16) + "\xED\xA0\x80" + Ascii(10)},
        StreamCase{"BomInsideIsKept", Ascii(20) + "\xEF\xBB\xBF" + Ascii(3)},
        StreamCase{"NulInTheFirstPiece", "0x1,\0"s + Ascii(40)}, StreamCase{"NulInALaterPiece", Ascii(50) + "\0"s},
        StreamCase{"NulAfterUtf8", "\xC3\xA9" + Ascii(40) + "\0"s},
        StreamCase{"NulAfterWindows1252", "\xE9" + Ascii(40) + "\0"s},
        StreamCase{"Rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 x;}}0x10,\\par " + Ascii(30) + "\\'e9\\u8364?}"},
        StreamCase{"RtfWithLoneSurrogate", "{\\rtf1 a\\u-10179?b}"},
        StreamCase{"BrokenRtfIsPlainText", "{\\rtf1 {" + Ascii(40) + "\xE9"},
        StreamCase{"RtfSignatureCutShort", "{\\rt"},
        StreamCase{"Utf16LittleEndian",
                   "\xFF\xFE"
                   "0\0x\0"
                   "1\0,\0\r\0\n\0\xAC\x20"s +
                       std::string(40, 'a')},
        StreamCase{"Utf16BigEndianLoneSurrogate", "\xFE\xFF\xD8\x3D\0a"s},
        StreamCase{"Utf16ZeroUnit",
                   "\xFF\xFE"
                   "a\0\0\0"s},
        StreamCase{"Utf16OddLengthIsPlainText",
                   "\xFF\xFE"
                   "abc"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadUtf8SourceText, NonAsciiAtEveryOffsetAroundThePieces) {
  // A character, valid or not, at every place against 16-byte pieces and 8-byte blocks.
  for (const std::string& special : {"\xC3\xA9"s, "\xE2\x82\xAC"s, "\xF0\x9F\x98\x80"s, "\xE9"s, "\xE2\x82"s}) {
    for (std::size_t at = 0; at < 40; ++at) {
      // 40 plain bytes surround the special bytes, split as `at` before and `40 - at` after.
      const std::string bytes = Ascii(at) + special + Ascii(40 - at);
      StringSink sink;
      ASSERT_EQ(ReadUtf8SourceText(ReadFrom(bytes), bytes.size(), sink, 16), Utf8ReadOutcome::Loaded);
      EXPECT_EQ(sink.text, Expected(bytes)) << ::testing::PrintToString(special) << " at " << at;
    }
  }
}

TEST(ReadUtf8SourceText, Windows1252FoundLateCutsTheSinkBackToItsFirstNonAsciiCharacter) {
  // Read as UTF-8 up to the fifth piece, then read again from the 'é' on: what came before it
  // stays as it was given.
  const std::string bytes = Ascii(20) + "\xC3\xA9" + Ascii(60) + "\xE9";
  StringSink sink;
  ASSERT_EQ(ReadUtf8SourceText(ReadFrom(bytes), bytes.size(), sink, 16), Utf8ReadOutcome::Loaded);
  EXPECT_EQ(sink.truncations, 1);
  EXPECT_EQ(sink.text, Ascii(20) + "\xC3\x83\xC2\xA9" + Ascii(60) + "\xC3\xA9");
}

TEST(ReadUtf8SourceText, AFailedReadIsReported) {
  const std::string bytes = Ascii(100);
  // A failure at offset 0 hits the first read. At 40, the reads are capped so that those before
  // offset 40 succeed, and the failure comes only later.
  for (const std::uint64_t failAt : {0, 40}) {
    StringSink sink;
    const SourceReadAt failing = [&](char* into, std::size_t size, std::uint64_t offset) -> std::ptrdiff_t {
      if (offset >= failAt) return -EIO;
      return ReadFrom(bytes)(into, std::min<std::size_t>(size, failAt - offset), offset);
    };
    EXPECT_EQ(ReadUtf8SourceText(failing, bytes.size(), sink, 16), Utf8ReadOutcome::ReadFailed) << failAt;
  }
}

TEST(ReadUtf8SourceText, PlainTextIsReadPieceByPieceAndRefusedAtItsFirstNul) {
  // A giant source of zeros costs one piece: the read stops there.
  std::uint64_t furthest = 0;
  // Each call fills the whole buffer with zeros; `furthest` records the end of the furthest read.
  const SourceReadAt zeros = [&](char* into, std::size_t size, std::uint64_t offset) -> std::ptrdiff_t {
    std::memset(into, 0, size);
    furthest = std::max<std::uint64_t>(furthest, offset + size);
    return static_cast<std::ptrdiff_t>(size);
  };
  StringSink sink;
  // The claimed size is 5 GiB, with 64 KiB pieces.
  EXPECT_EQ(ReadUtf8SourceText(zeros, std::uint64_t{5} << 30, sink, 1 << 16), Utf8ReadOutcome::Refused);
  EXPECT_LE(furthest, std::uint64_t{1} << 16);
  EXPECT_EQ(sink.expected, std::nullopt);  // no room asked for the giant's size
}

TEST(ReadUtf8SourceText, AsksForRoomForTheSizeItWasToldOnceTheStartIsJudged) {
  const std::string bytes = Ascii(100);
  StringSink sink;
  // Room is asked for the size given, 4096, not for the 100 bytes actually read.
  ASSERT_EQ(ReadUtf8SourceText(ReadFrom(bytes), 4096, sink, 16), Utf8ReadOutcome::Loaded);
  EXPECT_EQ(sink.expected, 4096u);
  StringSink giant;
  // A 5 GiB size must not reach Expect as it is; the value passed must stay below 2^31.
  ASSERT_EQ(ReadUtf8SourceText(ReadFrom(bytes), std::uint64_t{5} << 30, giant, 16), Utf8ReadOutcome::Loaded);
  ASSERT_TRUE(giant.expected.has_value());
  EXPECT_LT(*giant.expected, std::size_t{1} << 31);  // more than the editor can hold: not passed on
}

TEST(EditorUtf8, SurrogatesWithoutPartnerBecomeQuestionMarks) {
  // A proper surrogate pair becomes one four-byte sequence.
  EXPECT_EQ(EditorUtf8(u"a\U0001F600b"),
            "a\xF0\x9F\x98\x80"
            "b");
  // Each surrogate without its partner, high or low, becomes one '?'.
  EXPECT_EQ(EditorUtf8(std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00), char16_t(0xDBFF)}), "a?b??");
  // U+FFFD is an ordinary character here and is encoded as itself.
  EXPECT_EQ(EditorUtf8(u"\u00E9\u20AC\uFFFD"), "\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD");
}

// Same temporary-directory setup as in the loader tests, but with no permission restore, since
// nothing here runs chmod.
class Utf8Files : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-utf8-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(dir_, error);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(Utf8Files, GiveWhatLoadSourceFileGivesAndRaiseWhatItRaises) {
  const std::string kData = QUORVEL_TEST_DATA;
  // For each fixture, the UTF-8 sink's text must equal LoadSourceFile's text passed through
  // EditorUtf8.
  for (const char* file : {"load-texture.rtf", "load-utf8-comment.c", "load-cp1252.c"}) {
    StringSink sink;
    LoadSourceFileUtf8(kData + "/" + file, sink);
    EXPECT_EQ(sink.text, EditorUtf8(LoadSourceFile(kData + "/" + file))) << file;
  }
  // Larger than one piece, Windows-1252 found in the second megabyte.
  const std::string large = std::string(1500000, 'x') + "\xE9";
  StringSink sink;
  LoadSourceFileUtf8(Write("large.c", large), sink);
  EXPECT_EQ(sink.text, std::string(1500000, 'x') + "\xC3\xA9");

  StringSink refused;
  try {
    // A NUL must raise EStreamError with the same message LoadSourceFile uses, not EFOpenError.
    LoadSourceFileUtf8(Write("nul.c", Ascii(10) + "\0"s), refused);
    ADD_FAILURE() << "a NUL loaded";
  } catch (const EFOpenError& e) {
    ADD_FAILURE() << e.what();
  } catch (const EStreamError& e) {
    EXPECT_STREQ(e.what(), "Failed to Load Stream");
  }
  StringSink missing;
  // A missing path and a folder both raise EFOpenError, as they do with LoadSourceFile.
  EXPECT_THROW(LoadSourceFileUtf8((dir_ / "missing.c").string(), missing), EFOpenError);
  StringSink folder;
  EXPECT_THROW(LoadSourceFileUtf8(dir_.string(), folder), EFOpenError);
}

TEST_F(Utf8Files, APipeIsReadOnceWithoutWaitingForAWriter) {
  const std::string pipe = (dir_ / "pipe.c").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  StringSink sink;
  // With no writer, the FIFO must load as empty text and not block.
  LoadSourceFileUtf8(pipe, sink);
  EXPECT_EQ(sink.text, "");
}

}  // namespace
