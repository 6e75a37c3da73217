#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

const std::string kData = QUORVEL_TEST_DATA;

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::optional<std::u16string> text;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, GivesTheEditorText) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(DecodeSourceBytes(c.bytes), c.text);
}

using std::nullopt;
using namespace std::string_literals;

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
        // A NUL anywhere in the plain text: refused.
        DecodeCase{"Nul", "0x1,\0"s, nullopt},
        DecodeCase{"NulInWindows1252", "\xE9\0"s, nullopt},
        DecodeCase{"NulInRtfText", "{\\rtf1 a\0}"s, nullopt},
        DecodeCase{"BrokenRtfWithNul", "{\\rtf1 a\0"s, nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeSourceBytes, NonAsciiAtEveryBlockOffset) {
  // Every offset of a non-ASCII byte against the eight-byte blocks.
  for (std::size_t at = 0; at < 24; ++at) {
    std::string bytes(40, 'a');
    bytes.replace(at, 1, "\xC3\xA9");
    std::u16string expected(40, u'a');
    expected[at] = u'\u00E9';
    EXPECT_EQ(DecodeSourceBytes(bytes), expected) << "at " << at;

    bytes = std::string(40, 'a');
    bytes[at] = '\xE9';
    EXPECT_EQ(DecodeSourceBytes(bytes), expected) << "Windows-1252 at " << at;
  }
}

class SourceFiles : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quorvel-load-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code error;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(dir_, error);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  fs::path dir_;
};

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

TEST_F(SourceFiles, LargeFileIsReadWhole) {
  // Larger than one read, and not a multiple of it.
  std::string bytes(3 * 65536 + 7, 'x');
  bytes.back() = '\xE9';
  std::u16string expected(bytes.size(), u'x');
  expected.back() = u'\u00E9';
  EXPECT_EQ(LoadSourceFile(Write("large.c", bytes)), expected);
}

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
  fs::create_symlink(file, link);
  EXPECT_TRUE(IsExistingFile(link.string()));
  fs::create_symlink(dir_ / "missing.c", dir_ / "dangling.c");
  EXPECT_FALSE(IsExistingFile((dir_ / "dangling.c").string()));
}

TEST_F(SourceFiles, MissingFileCannotBeOpened) {
  const std::string path = (dir_ / "missing.c").string();
  EXPECT_EQ(MessageOf<EFOpenError>([&] { LoadSourceFile(path); }), "Cannot open file " + path);
}

TEST_F(SourceFiles, FolderCannotBeRead) {
  // Opening a folder for reading can succeed; reading it cannot.
  EXPECT_EQ(MessageOf<EFOpenError>([&] { LoadSourceFile(dir_.string()); }), "Cannot open file " + dir_.string());
}

TEST_F(SourceFiles, FileWithoutReadRightCannotBeOpened) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their rights; see UnreadableRegularFile";
  const std::string path = Write("locked.c", "0x1,");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  ASSERT_TRUE(IsExistingFile(path));
  EXPECT_EQ(MessageOf<EFOpenError>([&] { LoadSourceFile(path); }), "Cannot open file " + path);
}

TEST(LoadSourceFile, UnreadableRegularFile) {
  // A regular file that opens for anyone, root included, and fails its first read: reading this
  // process's memory at address 0.
  const std::string path = "/proc/self/mem";
  if (!IsExistingFile(path)) GTEST_SKIP() << path << " is not available here";
  EXPECT_EQ(MessageOf<EFOpenError>([&] { LoadSourceFile(path); }), "Cannot open file " + path);
}

}  // namespace
