// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "Errors.h"
#include "SourceLoader.h"

using namespace quorvel;

namespace {

namespace fs = std::filesystem;

// Directory of the fixture files, taken from the QUORVEL_TEST_DATA macro; the fixture tests join
// file names to it with a slash.
const std::string kData = QUORVEL_TEST_DATA;

// One input for DecodeSourceBytes and the result it must give; an empty `text` means the bytes
// must be refused, not decoded.
struct DecodeCase {
  const char* name;
  std::string bytes;
  std::optional<std::u16string> text;
};

// Lets googletest print a failing case by its name instead of dumping its raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Decode : public ::testing::TestWithParam<DecodeCase> {};

// The whole optional is compared, so a refusal where text was expected fails just as a wrong text
// does.
TEST_P(Decode, GivesTheEditorText) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(DecodeSourceBytes(c.bytes), c.text);
}

using std::nullopt;
using namespace std::string_literals;

// The last argument names each generated test after its case's `name`, so those names must be
// unique identifiers. The fallback cases show that one rejected sequence costs the whole input its
// UTF-8 reading. In BomThenInvalid, for example, the stray 0xE9 turns the leading mark into three
// Windows-1252 characters rather than dropping it. In OverlongThreeBytes the middle 0x80 comes out
// as U+20AC, because each byte maps on its own.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Decode,
    ::testing::Values(
        DecodeCase{"Empty", "", u""},
        DecodeCase{"LineBreakOnly", "\r\n", u"\r\n"},
        DecodeCase{"AsciiKeepsItsLineBreaks", "a\nb\r\nc\rd", u"a\nb\r\nc\rd"},
        DecodeCase{"Utf8", "caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},
        DecodeCase{"Utf8WithBom", "\xEF\xBB\xBF" "0x1,", u"0x1,"},
        DecodeCase{"BomOnly", "\xEF\xBB\xBF", u""},
        DecodeCase{"BomInsideIsKept", "a\xEF\xBB\xBF" "b", u"a\uFEFFb"},
        DecodeCase{"FourByteSequence", "\xF0\x9F\x98\x80", u"\U0001F600"},
        DecodeCase{"LargestCodePoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        DecodeCase{"LastBeforeSurrogates", "\xED\x9F\xBF", u"\uD7FF"},
        DecodeCase{"NonAsciiAfterAsciiBlocks", "1234567\xC3\xA9" "12345678901234\xC3\xA9",
                   u"1234567\u00E912345678901234\u00E9"},
        // Not UTF-8: every byte through Windows-1252.
        DecodeCase{"Latin1Byte", "caf\xE9", u"caf\u00E9"},
        DecodeCase{"EuroByte", "\x80 0x1", u"\u20AC 0x1"},
        DecodeCase{"InvalidAfterAsciiBlocks", "12345678901234567\xE9", u"12345678901234567\u00E9"},
        DecodeCase{"OverlongTwoBytes", "\xC0\xAF", u"\u00C0\u00AF"},
        DecodeCase{"OverlongThreeBytes", "\xE0\x80\xAF", u"\u00E0\u20AC\u00AF"},
        DecodeCase{"OverlongFourBytes", "\xF0\x8F\xBF\xBF", u"\u00F0\u008F\u00BF\u00BF"},
        DecodeCase{"Surrogate", "\xED\xA0\x80", u"\u00ED\u00A0\u20AC"},
        DecodeCase{"AboveLargestCodePoint", "\xF4\x90\x80\x80", u"\u00F4\u0090\u20AC\u20AC"},
        DecodeCase{"TruncatedSequence", "ab\xC3", u"ab\u00C3"},
        DecodeCase{"SecondByteNoContinuation", "\xC3" "A", u"\u00C3A"},
        DecodeCase{"ThirdByteNoContinuation", "\xE2\x82" "A", u"\u00E2\u201AA"},
        DecodeCase{"FourthByteNoContinuation", "\xF0\x9F\x98" "A", u"\u00F0\u0178\u02DCA"},
        DecodeCase{"LoneContinuation", "\xA9", u"\u00A9"},
        DecodeCase{"BomThenInvalid", "\xEF\xBB\xBF\xE9", u"\u00EF\u00BB\u00BF\u00E9"},
        // Rich text, and rich text the editor turns down.
        DecodeCase{"Rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 x;}}0x10,\\par 0x20}", u"0x10,\r\n0x20"},
        DecodeCase{"RtfHexByteIsWindows1252", "{\\rtf1 \\'80}", u"\u20AC"},
        DecodeCase{"BrokenRtfIsPlainText", "{\\rtf1 {a}", u"{\\rtf1 {a}"},
        DecodeCase{"RtfWithNulIsPlainText", "{\\rtf1 a\\'00b}", u"{\\rtf1 a\\'00b}"},
        DecodeCase{"RtfUnicodeNulIsPlainText", "{\\rtf1 \\u0 ?\xE9}", u"{\\rtf1 \\u0 ?\u00E9}"},
        DecodeCase{"RtfNotAtTheStart", " {\\rtf1 a}", u" {\\rtf1 a}"},
        // UTF-16 with its byte order mark, either order; a unit that is zero refuses it, a
        // surrogate without its partner shows as U+FFFD, an odd length is no UTF-16.
        DecodeCase{"Utf16LittleEndian", "\xFF\xFE" "0\0x\0" "1\0,\0\r\0\n\0"s, u"0x1,\r\n"},
        DecodeCase{"Utf16BigEndian", "\xFE\xFF\0" "0\0x\0" "1\0,\x20\xAC"s, u"0x1,\u20AC"},
        DecodeCase{"Utf16BomOnly", "\xFF\xFE", u""},
        DecodeCase{"Utf16SurrogatePair", "\xFF\xFE\x3D\xD8\x00\xDE"s, u"\U0001F600"},
        DecodeCase{"Utf16LoneSurrogates", "\xFF\xFE\x3D\xD8" "a\0\x00\xDE"s, u"\uFFFDa\uFFFD"},
        DecodeCase{"Utf16HighSurrogateLast", "\xFE\xFF\xD8\x3D", u"\uFFFD"},
        DecodeCase{"Utf16ZeroUnit", "\xFF\xFE" "a\0\0\0"s, nullopt},
        DecodeCase{"Utf16OddLengthIsPlainText", "\xFF\xFE" "abc", u"\u00FF\u00FEabc"},
        DecodeCase{"Utf16OddLengthWithNul", "\xFF\xFE" "a\0b"s, nullopt},
        DecodeCase{"NoBomWithNulsIsRefused", "0\0x\0" "1\0,\0"s, nullopt},
        // A NUL anywhere in the plain text: refused.
        DecodeCase{"Nul", "0x1,\0"s, nullopt},
        DecodeCase{"NulInWindows1252", "\xE9\0"s, nullopt},
        DecodeCase{"NulInRtfText", "{\\rtf1 a\0}"s, nullopt},
        DecodeCase{"BrokenRtfWithNul", "{\\rtf1 a\0"s, nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The 24 offsets cover three whole eight-byte blocks, so the non-ASCII byte lands at each position
// within a block and on each block edge.
TEST(DecodeSourceBytes, NonAsciiAtEveryBlockOffset) {
  // Every offset of a non-ASCII byte against the eight-byte blocks.
  for (std::size_t at = 0; at < 24; ++at) {
    std::string bytes(40, 'a');
    // Replacing one byte with two makes the input 41 bytes, yet the expected text stays 40 units,
    // because the pair decodes to one character.
    bytes.replace(at, 1, "\xC3\xA9");
    std::u16string expected(40, u'a');
    expected[at] = u'\u00E9';
    EXPECT_EQ(DecodeSourceBytes(bytes), expected) << "at " << at;

    // The Windows-1252 case starts again from 40 plain bytes, so a single 0xE9 gives the same
    // expected text.
    bytes = std::string(40, 'a');
    bytes[at] = '\xE9';
    EXPECT_EQ(DecodeSourceBytes(bytes), expected) << "Windows-1252 at " << at;
  }
}

// Gives each test its own fresh temporary directory and removes it afterwards, so the tests never
// share files.
class SourceFiles : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quorvel-load-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, which is why it gets the string's writable buffer. A
    // failed ASSERT here stops the test before it runs without a directory.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code error;
    // Gives the owner back every right first, so that removal still works after a test has run
    // chmod. The error_code overloads keep a failure in teardown from throwing.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(dir_, error);
  }
  // Binary mode keeps line breaks byte for byte. The stream is a temporary, so it is flushed and
  // closed before the path is returned.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  fs::path dir_;
};

// Runs `action` and gives the Message of the Error it raises. Any other exception type passes
// through, and the fixed text in place of a message makes a missing throw readable in an EXPECT_EQ
// failure.
template <typename Error>
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

struct FixtureCase {
  const char* file;
  std::u16string text;
};

// Each fixture must exist first, so a missing data directory stops the test instead of reporting
// three wrong texts. The RTF fixture must come out with \r\n line breaks, while the other two keep
// the breaks they have.
TEST(LoadSourceFile, Fixtures) {
  const FixtureCase cases[] = {
      {"load-texture.rtf",
       u"/* 2 x 1 wood \u00E9t\u00E9 \u20AC5 */\r\n"
       u"static const unsigned char wood[] = {\r\n"
       u"\t0x10, 0x20, 0x30,\r\n"
       u"\t0xFF, 0x00, 0x80\r\n"
       u"};\r\n"},
      {"load-utf8-comment.c",
       u"/* Holzmaserung \u2013 Gr\u00F6\u00DFe 2\u00D71 */\n"
       u"const unsigned char wood[] = {\n"
       u"  0x8b, 0x5a, 0x2b, 0x9c, 0x6b, 0x3c\n"
       u"};\n"},
      {"load-cp1252.c",
       u"/* \u00E9t\u00E9 \u20AC \u2013 caf\u00E9 */\r\n"
       u"const unsigned char wood[] = {\r\n"
       u"  0x8b, 0x5a, 0x2b\r\n"
       u"};\r\n"},
  };
  for (const FixtureCase& c : cases) {
    const std::string path = kData + "/" + c.file;
    ASSERT_TRUE(IsExistingFile(path)) << path;
    EXPECT_EQ(LoadSourceFile(path), c.text) << c.file;
  }
}

TEST_F(SourceFiles, EmptyFileGivesEmptyText) {
  EXPECT_EQ(LoadSourceFile(Write("empty.c", "")), u"");
}

// 3 * 65536 + 7 = 196615 bytes. The single 0xE9 at the very end is not UTF-8, so the whole text
// falls back to Windows-1252. The last partial read must therefore be decoded too, or the expected
// final U+00E9 is missing.
TEST_F(SourceFiles, LargeFileIsReadWhole) {
  // Larger than one read, and not a multiple of it.
  std::string bytes(3 * 65536 + 7, 'x');
  bytes.back() = '\xE9';
  std::u16string expected(bytes.size(), u'x');
  expected.back() = u'\u00E9';
  EXPECT_EQ(LoadSourceFile(Write("large.c", bytes)), expected);
}

// A file that opens but whose content is refused must raise EStreamError with this message. An
// EFOpenError, or no exception at all, counts as a failure.
TEST_F(SourceFiles, TextWithNulFailsToLoad) {
  const std::string path = Write("nul.c", "0x1,\0 0x2,"s);
  try {
    LoadSourceFile(path);
    FAIL() << "nothing raised";
  } catch (const EFOpenError& e) {
    FAIL() << "a refused content is no open error: " << e.Message();
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.Message(), "Failed to Load Stream");
  }
}

// IsExistingFile must accept only regular files, following symlinks: a missing path, a directory,
// an empty path, a FIFO and a dangling link all give false.
TEST_F(SourceFiles, OnlyRegularFilesExist) {
  const std::string file = Write("a.c", "0x1,");
  EXPECT_TRUE(IsExistingFile(file));
  EXPECT_FALSE(IsExistingFile((dir_ / "missing.c").string()));
  EXPECT_FALSE(IsExistingFile(dir_.string()));
  EXPECT_FALSE(IsExistingFile(""));
  const std::string pipe = (dir_ / "pipe").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(IsExistingFile(pipe));
  const fs::path link = dir_ / "link.c";
  // A link to the regular file counts as that file.
  fs::create_symlink(file, link);
  EXPECT_TRUE(IsExistingFile(link.string()));
  fs::create_symlink(dir_ / "missing.c", dir_ / "dangling.c");
  EXPECT_FALSE(IsExistingFile((dir_ / "dangling.c").string()));
}

// The message must name the path exactly as it was given.
TEST_F(SourceFiles, MissingFileCannotBeOpened) {
  const std::string path = (dir_ / "missing.c").string();
  EXPECT_EQ(MessageOf<EFOpenError>([&] { LoadSourceFile(path); }), "Cannot open file " + path);
}

// The folder must give the same EFOpenError as a missing file, not a stream error and not an empty
// text.
TEST_F(SourceFiles, FolderCannotBeRead) {
  // Opening a folder for reading can succeed; reading it cannot.
  EXPECT_EQ(MessageOf<EFOpenError>([&] { LoadSourceFile(dir_.string()); }), "Cannot open file " + dir_.string());
}

TEST_F(SourceFiles, FileWithoutReadRightCannotBeOpened) {
  // Root bypasses permission bits, so the chmod below would not stop the open.
  if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their rights; see UnreadableRegularFile";
  const std::string path = Write("locked.c", "0x1,");
  // Mode 0 removes every right, but stat needs no rights on the file itself, so the file still
  // counts as existing.
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  ASSERT_TRUE(IsExistingFile(path));
  EXPECT_EQ(MessageOf<EFOpenError>([&] { LoadSourceFile(path); }), "Cannot open file " + path);
}

// /proc/self/mem is a Linux file, so elsewhere the test skips.
TEST(LoadSourceFile, UnreadableRegularFile) {
  // A regular file that opens for anyone, root included, and fails its first read: reading this
  // process's memory at address 0.
  const std::string path = "/proc/self/mem";
  if (!IsExistingFile(path)) GTEST_SKIP() << path << " is not available here";
  EXPECT_EQ(MessageOf<EFOpenError>([&] { LoadSourceFile(path); }), "Cannot open file " + path);
}

}  // namespace

namespace {

/// A source handed out `chunk` bytes per read from `bytes`, then `tail` forever (an endless
/// device) when one is given. Counts what was asked of it, and stops a runaway reader with an
/// error once it has handed out `limit` bytes.
struct FakeSource {
  // Source bytes, handed out in order before any tail.
  std::string bytes;
  // Most bytes given per read; the default is 1 MiB.
  std::size_t chunk = 1 << 20;
  std::optional<char> tail;
  // After 8 MiB by default, reads fail with -EFBIG, so a reader that never stops on an endless
  // tail ends with an error instead of hanging.
  std::size_t limit = 8 << 20;
  std::size_t handedOut = 0;
  int reads = 0;

  // The reader captures `this`, so the FakeSource must outlive it. It returns 0 once the bytes run
  // out with no tail. For example, bytes "abc" with chunk 2 give reads of 2, 1 and then 0.
  SourceReadSome Reader() {
    return [this](char* into, std::size_t n) -> std::ptrdiff_t {
      ++reads;
      if (handedOut >= limit) return -EFBIG;
      const std::size_t take = std::min(n, chunk);
      std::size_t given = 0;
      for (; given < take; ++given, ++handedOut) {
        if (handedOut < bytes.size()) into[given] = bytes[handedOut];
        else if (tail) into[given] = *tail;
        else break;
      }
      return static_cast<std::ptrdiff_t>(given);
    };
  }
};

// One input for ReadSourceBytes, and whether it must stop at a NUL that makes the content
// unloadable.
struct EarlyStopCase {
  const char* name;
  std::string bytes;
  std::optional<char> tail;    // an endless run of this byte after the bytes
  bool holdsNul;
  // Only checked when holdsNul is true.
  std::size_t kept;            // bytes kept when refused
};

void PrintTo(const EarlyStopCase& c, std::ostream* os) { *os << c.name; }

class ReadingStopsAtTheFirstNul : public ::testing::TestWithParam<EarlyStopCase> {};

// The hint is 0 and the chunk 4096 bytes. With an endless tail, reading on past a NUL reaches the
// 8 MiB limit and shows up as a non-zero Error, which the first assertion reports.
TEST_P(ReadingStopsAtTheFirstNul, WithoutReadingOn) {
  const EarlyStopCase& c = GetParam();
  FakeSource source{c.bytes, 4096, c.tail};
  const SourceBytes read = ReadSourceBytes(source.Reader(), 0);
  ASSERT_EQ(read.Error, 0) << "read on for " << source.handedOut << " bytes";
  EXPECT_EQ(read.HoldsNul, c.holdsNul);
  if (c.holdsNul) {
    // The kept bytes are exactly those before the stopping NUL.
    EXPECT_EQ(read.Bytes(), std::string_view(c.bytes).substr(0, c.kept));
    // One 64 KiB block at most: never the rest of an endless input.
    EXPECT_LE(source.handedOut, std::size_t{1} << 16);
  } else {
    EXPECT_EQ(read.Bytes(), c.bytes);
  }
}

// In Utf16ZeroUnit, the mark and 'a' take four bytes, so the zero unit starts at byte 4 and 4
// bytes are kept. In Utf16ZerosAcrossUnits, the units are 0x0001 and 0x0200: two zero bytes sit
// side by side, but neither unit is zero. "\xFF\0" is no byte order mark, so it is plain text, and
// its NUL at byte 1 leaves one byte.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ReadingStopsAtTheFirstNul,
    ::testing::Values(
        EarlyStopCase{"DevZero", "", '\0', true, 0},
        EarlyStopCase{"TextThenZeros", "0x1, 0x2,", '\0', true, 9},
        EarlyStopCase{"NulAfterSomeChunks", std::string(10000, 'a') + "\0b"s, std::nullopt, true, 10000},
        EarlyStopCase{"Utf16ZeroUnit", "\xFF\xFE" "a\0\0\0b\0"s, std::nullopt, true, 4},
        EarlyStopCase{"Utf16BigEndianZeroUnit", "\xFE\xFF\0a\0\0"s, '\0', true, 4},
        // NUL bytes inside UTF-16 units, and a zero unit straddling no unit boundary, are no stop.
        EarlyStopCase{"Utf16AsciiUnits", "\xFF\xFE" "a\0b\0"s, std::nullopt, false, 0},
        EarlyStopCase{"Utf16ZerosAcrossUnits", "\xFF\xFE" "\x01\0\0\x02"s, std::nullopt, false, 0},
        EarlyStopCase{"RtfReadsOn", "{\\rtf1 a}\0\0\0"s, std::nullopt, false, 0},
        EarlyStopCase{"ShortRtfPrefixIsPlain", "{\\r\0"s, std::nullopt, true, 3},
        EarlyStopCase{"LoneBomByteThenNul", "\xFF\0"s, std::nullopt, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever the read size, stopping early must give the same verdict and text as decoding the whole
// input. A NUL stop maps to nullopt, which is what DecodeSourceBytes returns for refused bytes.
TEST(ReadSourceBytes, AgreesWithTheWholeDecodeWhateverTheReadSizes) {
  const std::string inputs[] = {
      "",          "0x1,",          "0x1,\0 0x2,"s, "\xFF\xFE" "0\0x\0" "1\0,\0"s, "\xFE\xFF\0" "0\0x\0" "1\0,"s,
      "\xFF\xFE" "0\0\0\0"s,      "\xFF\xFE" "0"s, "{\\rtf1 a}\0"s, "{\\rtf1 a\\'00}"s, "\xEF\xBB\xBF\0"s,
      "{\\rt"s,    "\xFF"s,         "\xFE"s,        "{\\rtf1 {\\*\\x \0} 0x7,}"s,
  };
  for (const std::string& bytes : inputs) {
    for (std::size_t chunk : {1, 2, 3, 5, 7, 65536}) {
      FakeSource source{bytes, chunk};
      // Only the three-byte reads get the exact size as a hint, so both the hinted path and the
      // unhinted path are checked against every input.
      const SourceBytes read = ReadSourceBytes(source.Reader(), chunk == 3 ? bytes.size() : 0);
      ASSERT_EQ(read.Error, 0);
      const std::optional<std::u16string> verdict = read.HoldsNul ? std::nullopt : DecodeSourceBytes(read.Bytes());
      EXPECT_EQ(verdict, DecodeSourceBytes(bytes)) << testing::PrintToString(bytes) << " in reads of " << chunk;
    }
  }
}

// The hints are none, far too small, exact and three times too large. With the default 1 MiB
// reads, each must still give all 200000 bytes.
TEST(ReadSourceBytes, SizeHintsThatAreWrongChangeNothing) {
  const std::string bytes(200000, 'x');
  for (std::size_t hint : {std::size_t{0}, std::size_t{10}, bytes.size(), bytes.size() * 3}) {
    FakeSource source{bytes};
    const SourceBytes read = ReadSourceBytes(source.Reader(), hint);
    EXPECT_EQ(read.Bytes(), bytes) << "hint " << hint;
  }
}

// The first read gives one byte, and every later read fails with EIO. The error comes back as a
// positive errno, and the byte already read is not returned.
TEST(ReadSourceBytes, AFailedReadGivesItsErrorAndNoBytes) {
  int calls = 0;
  const SourceBytes read = ReadSourceBytes([&](char* into, std::size_t) -> std::ptrdiff_t {
    if (++calls == 1) {
      into[0] = 'a';
      return 1;
    }
    return -EIO;
  });
  EXPECT_EQ(read.Error, EIO);
  EXPECT_EQ(read.Bytes(), "");
  EXPECT_FALSE(read.HoldsNul);
}

TEST_F(SourceFiles, AFileCutShortWhileReadGivesTheBytesThatWereThere) {
  // The file shrinks from 1 MiB to 100 bytes between two reads, as when an editor rewrites
  // it while a watch script converts it. A mapping of the file would fault here; in a child,
  // so that such a fault shows as a signal and not as the end of the test program.
  const std::string path = Write("shrinking.c", std::string(1 << 20, 'a'));
  // Flushing stdio before fork keeps output buffered in the parent from being written twice, once
  // by each process.
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = open(path.c_str(), O_RDONLY);
    // Exit codes 10 and 11 tell a failed open apart from a wrong result when the parent checks the
    // status.
    if (fd < 0) _exit(10);
    bool cut = false;
    const SourceBytes read = ReadSourceBytes(
        [&](char* into, std::size_t n) -> std::ptrdiff_t {
          // Each read takes at most 4096 bytes, and the file is truncated to 100 bytes right after
          // the first read. The next read, at offset 4096, is then past the end and returns 0. The
          // result is therefore exactly 4096 'a's, despite the 1 MiB hint.
          const ssize_t got = ::read(fd, into, std::min<std::size_t>(n, 4096));
          if (!cut && truncate(path.c_str(), 100) == 0) cut = true;
          return got < 0 ? -errno : got;
        },
        1 << 20);
    // _exit leaves the child without running the test framework's exit handlers, which belong to
    // the parent.
    _exit(read.Error == 0 && !read.HoldsNul && read.Bytes() == std::string(4096, 'a') ? 0 : 11);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A signal, such as a fault from a mapping, fails here with its number instead of ending the
  // test program.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The descriptor reader too: a file cut after it was sized reads as what is left.
  const std::string again = Write("cut.c", std::string(300000, 'b'));
  const int fd = open(again.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // The file is cut after the descriptor was opened, so the descriptor read must go by what read()
  // returns, not by an earlier size.
  ASSERT_EQ(truncate(again.c_str(), 5), 0);
  const SourceBytes read = ReadSourceDescriptor(fd);
  close(fd);
  EXPECT_EQ(read.Bytes(), "bbbbb");
}

// With no writer, the FIFO must load as empty text.
TEST_F(SourceFiles, LoadingNeverWaitsForAPipesWriter) {
  // A pipe put where the chosen file was: no writer ever comes, and the load must not wait for one.
  const std::string pipe = (dir_ / "pipe.c").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(LoadSourceFile(pipe), u"");
}

}  // namespace
