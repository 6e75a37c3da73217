// SPDX-License-Identifier: GPL-3.0-or-later
// The real quorvel-convert in a process of its own, as a hostile world runs it: sources that
// change or never end, outputs over the source, interrupted and concurrent writes, a log
// reader that goes away, odd standard streams and limits. A run that hangs is ended by the
// watchdog of RunProcess and fails its test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FileContents.h"
#include "ProcessRun.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUORVEL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEL_TEST_ASAN 1
#endif
#endif

namespace {

using Args = std::vector<std::string>;

const std::string kOld = "keep me";

/// Names in the folder that are temporaries of the writers (hidden, ending ".tmp").
std::vector<std::string> Temporaries(const TempFolder& dir) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Root())) {
    const std::string name = entry.path().filename();
    if (name.ends_with(".tmp")) found.push_back(name);
  }
  return found;
}

void ExpectNotHung(const ProcessEnd& end) { ASSERT_FALSE(end.hung) << "still running after two minutes"; }

class ConverterProcess : public ::testing::Test {
 protected:
  TempFolder temp;
};

// A shrinking source.

TEST_F(ConverterProcess, ASourceRewrittenWhileItIsReadNeverEndsTheRunBySignal) {
  // An exporter rewriting the file (cut to nothing, then written again) while a watch script
  // converts it. Whatever the converter sees, it reports or converts it; it never dies.
  const std::string source = temp.Write("busy.c", GeneratedSource(200000));
  const std::string text = ReadOrEmpty(source);
  std::atomic<bool> stop{false};
  std::thread rewriter([&] {
    while (!stop) {
      std::ofstream(source, std::ios::binary | std::ios::trunc)
          .write(text.data(), static_cast<std::streamsize>(text.size()));
      truncate(source.c_str(), 1000);
    }
  });
  std::vector<ProcessEnd> ends;
  for (int run = 0; run < 20; ++run)
    ends.push_back(RunProcess({{"-q", "--width", "64", "--bmp", temp.Path("busy.bmp"), source}}));
  stop = true;
  rewriter.join();
  for (const ProcessEnd& end : ends) {
    ExpectNotHung(end);
    ASSERT_TRUE(end.exited) << "ended by signal " << end.signal;
    EXPECT_TRUE(end.code == 0 || end.code == 1 || end.code == 3) << end.code << ": " << end.err;
  }
}

// Endless and giant inputs.

struct EndlessCase {
  const char* name;
  std::string source;         // SOURCE; "SPARSE" is a 5 GB sparse file made by the test
  std::string standardInput;  // read as standard input when SOURCE is "-"
  std::string shownAs;        // how the message names it
};

void PrintTo(const EndlessCase& c, std::ostream* os) { *os << c.name; }

class EndlessInputs : public ConverterProcess, public ::testing::WithParamInterface<EndlessCase> {};

TEST_P(EndlessInputs, AreRefusedAtTheirFirstNul) {
  const EndlessCase& c = GetParam();
  std::string source = c.source;
  if (source == "SPARSE") {
    source = temp.Path("sparse.c");
    const int fd = open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const bool sized = ftruncate(fd, off_t{5} << 30) == 0;
    close(fd);
    if (!sized) GTEST_SKIP() << "no sparse 5 GB file on this file system";
  }
  ProcessSetup setup{{"-q", "--bmp", temp.Path("x.bmp"), source}};
  if (!c.standardInput.empty()) {
    setup.input = ProcessSetup::Input::ReadFrom;
    setup.inputPath = c.standardInput;
  }
  const ProcessEnd end = RunProcess(setup);
  ExpectNotHung(end);
  EXPECT_EQ(end.code, 3);
  const std::string name = c.shownAs.empty() ? "'" + source + "'" : c.shownAs;
  EXPECT_EQ(end.err, "quorvel-convert: cannot read " + name + ": it holds a NUL byte, so it is no source text\n");
  EXPECT_FALSE(FileExists(temp.Path("x.bmp")));
}

INSTANTIATE_TEST_SUITE_P(Inputs, EndlessInputs,
                         ::testing::Values(EndlessCase{"DevZero", "/dev/zero", "", ""},
                                           EndlessCase{"DevUrandom", "/dev/urandom", "", ""},
                                           EndlessCase{"SparseFiveGigabytes", "SPARSE", "", ""},
                                           EndlessCase{"DevZeroAsStandardInput", "-", "/dev/zero", "standard input"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An output over the source.

TEST_F(ConverterProcess, StandardInputFromTheOutputFileIsRefused) {
  const std::string output = temp.Write("texture.c", kSmallSource);
  ProcessSetup setup{{"-q", "--bmp", output, "-"}, ProcessSetup::Input::ReadFrom, output};
  const ProcessEnd end = RunProcess(setup);
  EXPECT_EQ(end.code, 2);
  EXPECT_EQ(end.err, "quorvel-convert: --bmp '" + output +
                         "' is the source standard input itself: writing it would destroy the source\n");
  EXPECT_EQ(ReadOrEmpty(output), kSmallSource);
}

// Interrupted and failed writes.

struct LimitCase {
  const char* name;
  const char* option;
  const char* file;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class FileSizeLimit : public ConverterProcess, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(FileSizeLimit, FailsTheWriteNamesTheCauseAndKeepsTheOldFile) {
  const LimitCase& c = GetParam();
  const std::string source = temp.Write("in.c", GeneratedSource(64 * 64));
  const std::string output = temp.Write(c.file, kOld);
  ProcessSetup setup{{"-q", "--width", "64", "--height", "64", c.option, output, source}};
  setup.fileSizeLimit = 100;  // past the headers, inside the pixels of every kind of file
  const ProcessEnd end = RunProcess(setup);
  ExpectNotHung(end);
  ASSERT_TRUE(end.exited) << "ended by signal " << end.signal;
  EXPECT_EQ(end.code, 3);
  EXPECT_EQ(end.err, "quorvel-convert: cannot write '" + output + "': File too large\n");
  EXPECT_EQ(ReadOrEmpty(output), kOld);
  EXPECT_TRUE(Temporaries(temp).empty());
}

INSTANTIATE_TEST_SUITE_P(Outputs, FileSizeLimit,
                         ::testing::Values(LimitCase{"Bitmap", "--bmp", "old.bmp"},
                                           LimitCase{"Png", "--png", "old.png"},
                                           LimitCase{"Texture", "--tex", "old.tex"}),
                         [](const auto& info) { return std::string(info.param.name); });

class SignalMidRun : public ConverterProcess, public ::testing::WithParamInterface<int> {};

TEST_P(SignalMidRun, LeavesTheOldFileOrTheNewOneAndNoTemporary) {
  // The signal comes once the Compile is over, while the 16 MiB bitmap is drawn or written.
  const int signalNumber = GetParam();
  const std::string source = temp.Write("in.c", GeneratedSource(512 * 512));
  const Args args = {"--width", "2048", "--height", "2048", "--bmp"};
  Args reference = args;
  reference.insert(reference.end(), {temp.Path("reference.bmp"), source});
  ASSERT_EQ(RunProcess({reference}).code, 0);
  const std::string complete = ReadOrEmpty(temp.Path("reference.bmp"));

  const std::string output = temp.Write("out.bmp", kOld);
  Args run = args;
  run.insert(run.end(), {output, source});
  ProcessSetup setup{run};
  bool sent = false;
  setup.onError = [&](const std::string& err, int pid) {
    if (!sent && err.find("- Total Data size is") != std::string::npos) {
      kill(pid, signalNumber);
      sent = true;
    }
  };
  const ProcessEnd end = RunProcess(setup);
  ExpectNotHung(end);
  ASSERT_TRUE(sent);
  EXPECT_TRUE(end.signal == signalNumber || (end.exited && end.code == 0)) << end.signal << " " << end.code;
  const std::string after = ReadOrEmpty(output);
  EXPECT_TRUE(after == kOld || after == complete) << "a cut file of " << after.size() << " bytes";
  EXPECT_TRUE(Temporaries(temp).empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalMidRun, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(ConverterProcess, TwoRunsWritingOneOutputLeaveOneWholeFile) {
  const std::string source = temp.Write("in.c", GeneratedSource(512 * 512));
  const Args args = {"-q", "--width", "2048", "--height", "2048", "--bmp"};
  Args reference = args;
  reference.insert(reference.end(), {temp.Path("reference.bmp"), source});
  ASSERT_EQ(RunProcess({reference}).code, 0);

  Args shared = args;
  shared.insert(shared.end(), {temp.Path("shared.bmp"), source});
  ProcessEnd ends[2];
  std::thread second([&] { ends[1] = RunProcess({shared}); });
  ends[0] = RunProcess({shared});
  second.join();
  for (const ProcessEnd& end : ends) EXPECT_EQ(end.code, 0) << end.err;
  EXPECT_TRUE(ReadOrEmpty(temp.Path("shared.bmp")) == ReadOrEmpty(temp.Path("reference.bmp")));
  EXPECT_TRUE(Temporaries(temp).empty());
}

// A log reader that goes away.

TEST_F(ConverterProcess, AClosedLogStreamDoesNotStopTheFiles) {
  // quorvel-convert ... 2>&1 | head -1: the reader has gone before the first log line.
  const std::string source = temp.Write("in.c", kSmallSource);
  ProcessSetup setup{{"--width", "2", "--bmp", temp.Path("a.bmp"), "--tex", temp.Path("a.tex"), source}};
  setup.errorReaderGone = true;
  const ProcessEnd end = RunProcess(setup);
  ASSERT_TRUE(end.exited) << "ended by signal " << end.signal;
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(ReadOrEmpty(temp.Path("a.bmp")).size(), 54u + 2 * 256 * 4);
  EXPECT_EQ(ReadOrEmpty(temp.Path("a.tex")).size(), 8u + 2 * 256 * 3);
}

// Messages that name the real cause.

struct InputCase {
  const char* name;
  ProcessSetup::Input input;
  std::string path;  // "FILE" and "FOLDER" are made by the test
  std::string reason;
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class StandardInputs : public ConverterProcess, public ::testing::WithParamInterface<InputCase> {};

TEST_P(StandardInputs, ThatCannotBeReadSayWhy) {
  const InputCase& c = GetParam();
  std::string path = c.path;
  if (path == "FILE") path = temp.Write("written.c", "");
  if (path == "FOLDER") path = temp.Root();
  const ProcessEnd end = RunProcess({{"-q", "--bmp", temp.Path("x.bmp"), "-"}, c.input, path});
  EXPECT_EQ(end.code, 3);
  EXPECT_EQ(end.err, "quorvel-convert: cannot read standard input: " + c.reason + "\n");
  EXPECT_FALSE(FileExists(temp.Path("x.bmp")));
}

INSTANTIATE_TEST_SUITE_P(Inputs, StandardInputs,
                         ::testing::Values(InputCase{"Closed", ProcessSetup::Input::Closed, "", "it is closed"},
                                           InputCase{"OpenForWritingOnly", ProcessSetup::Input::WriteOnly, "FILE",
                                                     "it is not open for reading"},
                                           InputCase{"Folder", ProcessSetup::Input::ReadFrom, "FOLDER",
                                                     "Is a directory"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConverterProcess, HelpThatCannotBeWrittenFails) {
  for (const char* option : {"--help", "--version"}) {
    ProcessSetup setup{{option}};
    setup.outputToFull = true;
    const ProcessEnd end = RunProcess(setup);
    EXPECT_EQ(end.code, 3) << option;
    EXPECT_EQ(end.err, "quorvel-convert: cannot write to standard output: No space left on device\n") << option;
  }
}

// Texts that are the whole job of their run: one that does not arrive is no success.
struct OutputCase {
  const char* name;
  Args args;          // "SOURCE" and "PICTURE" stand for files the test writes
  bool closed;        // standard output closed, else /dev/full
  std::string error;  // the reason on standard error
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class LostStandardOutput : public ConverterProcess, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(LostStandardOutput, EndsWithStatusThreeAndSaysWhy) {
  const OutputCase& c = GetParam();
  Args args = c.args;
  for (std::string& arg : args) {
    if (arg == "SOURCE") arg = temp.Write("dot.c", "const uint8_t dot[] = {1, 2, 3, 4};\n");
    // A PNG of one grey pixel.
    if (arg == "PICTURE") {
      static constexpr unsigned char kPng[] = {
          0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
          0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x3a, 0x7e, 0x9b, 0x55, 0x00,
          0x00, 0x00, 0x0a, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x68, 0x00, 0x00, 0x00, 0x82, 0x00, 0x81,
          0xda, 0x45, 0x08, 0x3b, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
      arg = temp.Write("dot.png", std::string(reinterpret_cast<const char*>(kPng), sizeof kPng));
    }
  }
  ProcessSetup setup{args};
  (c.closed ? setup.outputClosed : setup.outputToFull) = true;
  const ProcessEnd end = RunProcess(setup);
  ExpectNotHung(end);
  EXPECT_EQ(end.code, 3) << end.err;
  EXPECT_EQ(end.err, "quorvel-convert: cannot write to standard output: " + c.error + "\n");
}

const std::string kFull = "No space left on device";
const std::string kClosed = "Bad file descriptor";

INSTANTIATE_TEST_SUITE_P(Commands, LostStandardOutput,
                         ::testing::Values(OutputCase{"ListToFull", {"--list", "SOURCE"}, false, kFull},
                                           OutputCase{"ListClosed", {"--list", "SOURCE"}, true, kClosed},
                                           OutputCase{"JsonToFull", {"--list", "SOURCE", "--json"}, false, kFull},
                                           OutputCase{"JsonClosed", {"--list", "SOURCE", "--json"}, true, kClosed},
                                           OutputCase{"DecodeHelpToFull", {"--decode", "--help"}, false, kFull},
                                           OutputCase{"DecodeHelpClosed", {"--decode", "--help"}, true, kClosed},
                                           OutputCase{"ToCHelpToFull", {"--to-c", "--help"}, false, kFull},
                                           OutputCase{"ToCHelpClosed", {"--to-c", "--help"}, true, kClosed},
                                           OutputCase{"HelpClosed", {"--help"}, true, kClosed},
                                           OutputCase{"ToCSourceToFull", {"--to-c", "-", "PICTURE"}, false, kFull},
                                           OutputCase{"ToCSourceClosed", {"--to-c", "-", "PICTURE"}, true, kClosed}),
                         [](const auto& info) { return std::string(info.param.name); });

// --to-c judges the first bytes before reading on, and reads no further than the picture its
// header describes can reach: endless and giant inputs end at once, in little memory.
struct GiantPictureCase {
  const char* name;
  std::string picture;  // a path; "SPARSE" a 3 GB sparse file made by the test, after Head
  std::string head;     // the first bytes of the sparse file
  std::string message;  // after the picture's name
};

void PrintTo(const GiantPictureCase& c, std::ostream* os) { *os << c.name; }

class GiantPictures : public ConverterProcess, public ::testing::WithParamInterface<GiantPictureCase> {};

TEST_P(GiantPictures, AreRefusedUnread) {
#ifdef QUORVEL_TEST_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit this test sets";
#endif
  const GiantPictureCase& c = GetParam();
  std::string picture = c.picture;
  if (picture == "SPARSE") {
    picture = temp.Write("giant.bin", c.head);
    if (truncate(picture.c_str(), off_t{3} << 30) != 0) GTEST_SKIP() << "no sparse 3 GB file on this file system";
  }
  ProcessSetup setup{{"--to-c", temp.Path("out.c"), picture}};
  setup.memoryLimit = rlim_t{100} << 20;
  const ProcessEnd end = RunProcess(setup);
  ExpectNotHung(end);
  ASSERT_TRUE(end.exited) << "ended by signal " << end.signal;
  EXPECT_EQ(end.code, 1);
  EXPECT_EQ(end.err, "quorvel-convert: '" + picture + "': " + c.message + "\n");
  EXPECT_FALSE(FileExists(temp.Path("out.c")));
}

/// A PNG signature and header chunk of width x height RGB pixels (its CRC unchecked).
std::string PngHead(std::uint8_t width, std::uint8_t height) {
  return std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0", 19) + static_cast<char>(width) + std::string("\0\0\0", 3) +
         static_cast<char>(height) + std::string("\x08\x02\0\0\0\0\0\0\0", 9);
}

const std::string kNoPicture = "the bytes do not start like a PNG, BMP, GIF, JPEG, PNM, TGA or gdk-pixbuf file";

INSTANTIATE_TEST_SUITE_P(
    Inputs, GiantPictures,
    ::testing::Values(GiantPictureCase{"DevZero", "/dev/zero", "", kNoPicture},
                      GiantPictureCase{"DevUrandom", "/dev/urandom", "", kNoPicture},
                      GiantPictureCase{"SparseText", "SPARSE", "const uint8_t a[] = {", kNoPicture},
                      GiantPictureCase{"SparsePngOf100Pixels", "SPARSE", PngHead(10, 10),
                                       "it holds 3221225472 bytes, more than a PNG file of 10 x 10 pixels can take "
                                       "(16778416 bytes)"}),
    [](const auto& info) { return std::string(info.param.name); });

/// A PNG of side x side pixels of one colour: a few kilobytes that unpack to side * side * 3 bytes.
std::string SolidPng(std::uint32_t side) {
  const auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  const auto chunk = [&](const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    return be32(static_cast<std::uint32_t>(data.size())) + body + be32(crc);
  };
  std::string row(1 + 3 * std::size_t{side}, '\0');
  for (std::size_t i = 1; i < row.size(); ++i) row[i] = static_cast<char>(0x10 * (i % 3 + 1));
  z_stream z{};
  deflateInit(&z, 9);
  std::string packed;
  std::vector<char> out(1 << 16);
  for (std::uint32_t y = 0; y <= side; ++y) {
    const bool last = y == side;
    z.next_in = reinterpret_cast<Bytef*>(row.data());
    z.avail_in = last ? 0 : static_cast<uInt>(row.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      packed.append(out.data(), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         chunk("IHDR", be32(side) + be32(side) + std::string("\x08\x02\0\0\0", 5)) + chunk("IDAT", packed) +
         chunk("IEND", "");
}

TEST_F(ConverterProcess, LargePictureSourceIsNeverHeldWhole) {
#ifdef QUORVEL_TEST_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit this test sets";
#endif
  // 4096 x 4096 pixels: 48 MiB of bytes, 288 MiB of C text. The pixels, their elements and a
  // piece of the text fit in 600 MB; the whole text beside them does not.
  const std::string picture = temp.Write("big.png", SolidPng(4096));
  ProcessSetup setup{{"--to-c", temp.Path("big.c"), picture}};
  setup.memoryLimit = rlim_t{600} << 20;
  const ProcessEnd end = RunProcess(setup);
  ExpectNotHung(end);
  ASSERT_TRUE(end.exited) << "ended by signal " << end.signal;
  ASSERT_EQ(end.code, 0) << end.err;
  std::ifstream source(temp.Path("big.c"), std::ios::binary | std::ios::ate);
  EXPECT_GT(static_cast<std::uint64_t>(source.tellg()), std::uint64_t{4096} * 4096 * 3 * 6);
  std::string first(80, '\0');
  source.seekg(0);
  source.read(first.data(), 80);
  EXPECT_TRUE(first.starts_with("/* big: 4096 x 4096 pixels in rgb888")) << first;
  std::string last(3, '\0');
  source.seekg(-3, std::ios::end);
  source.read(last.data(), 3);
  EXPECT_EQ(last, "};\n");
  std::filesystem::remove(temp.Path("big.c"));
}

TEST_F(ConverterProcess, OutOfMemoryNamesTheStepAndTheFile) {
#ifdef QUORVEL_TEST_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit this test sets";
#endif
  // 48 MB of source: its bytes fit under the limit, their UTF-16 text (96 MB more) does not.
  // The non-ASCII comment sends it the way of the editor's text.
  std::string text = "// caf\xC3\xA9\n";
  text.reserve(48 << 20);
  while (text.size() < (48u << 20)) text += "0x12, 0x34, 0x56, ";
  const std::string source = temp.Write("large.c", text);
  ProcessSetup setup{{"-q", "--bmp", temp.Path("x.bmp"), source}};
  setup.memoryLimit = rlim_t{150} << 20;
  const ProcessEnd end = RunProcess(setup);
  ASSERT_TRUE(end.exited) << "ended by signal " << end.signal;
  EXPECT_EQ(end.code, 1);
  EXPECT_EQ(end.err, "quorvel-convert: out of memory while reading '" + source + "'\n");
  EXPECT_FALSE(FileExists(temp.Path("x.bmp")));
}

TEST_F(ConverterProcess, LargeAsciiSourceIsNeverHeldWhole) {
#ifdef QUORVEL_TEST_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit this test sets";
#endif
  // The same 48 MB as above, all ASCII: read and scanned piece by piece, it needs the store
  // and the picture, not the source's size again (holding it would take 48 of the 40 MB).
  std::string text;
  text.reserve(48 << 20);
  while (text.size() < (48u << 20)) text += "0x12, 0x34, 0x56, ";
  const std::string source = temp.Write("large.c", text);
  ProcessSetup setup{{"-q", "--width", "4", "--height", "1", "--bmp", temp.Path("x.bmp"), source}};
  setup.memoryLimit = rlim_t{40} << 20;
  const ProcessEnd end = RunProcess(setup);
  ASSERT_TRUE(end.exited) << "ended by signal " << end.signal;
  EXPECT_EQ(end.code, 0) << end.err;
  EXPECT_EQ(end.err, "");
  EXPECT_TRUE(FileExists(temp.Path("x.bmp")));
}

}  // namespace
