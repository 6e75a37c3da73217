// SPDX-License-Identifier: GPL-3.0-or-later
// The writing path every saved file goes through: an interrupted, failed or concurrent write
// never leaves a cut file under the name, and never a temporary beside it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "ReplacingFileSink.h"
#include "TempFolder.h"

using namespace quorvel;
using Bytes = std::vector<std::uint8_t>;
using OnFailure = ReplacingFileSink::OnFailure;

namespace {

// Written first by most tests, so a check can tell the old file from the new one.
const Bytes Old = {'k', 'e', 'e', 'p', ' ', 'm', 'e'};

/// The names in the folder, sorted.
std::vector<std::string> Names(const TempFolder& dir) {
  std::vector<std::string> names;
  // directory_iterator skips "." and "..", so a count of 2 means the file plus exactly one other
  // entry.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Root())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool WriteAll(ReplacingFileSink& sink, const Bytes& bytes) { return sink.Write(bytes.data(), bytes.size()); }

/// Waits for a child; its status.
int Wait(pid_t child) {
  int status = 0;
  // Retried only when a signal interrupts the wait; the empty body is deliberate, since the call
  // itself does the work.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

class ReplacingFileSinkTest : public ::testing::Test {
 protected:
  TempFolder dir;
};

TEST_F(ReplacingFileSinkTest, TheNameGetsTheFileOnlyWhenItIsWhole) {
  const std::string path = dir.Path("out.bmp");
  WriteFileBytes(path, Old);
  ReplacingFileSink sink(path, OnFailure::KeepOldFile);
  // 100000 bytes go to the temporary; the name must keep Old until Finish.
  ASSERT_TRUE(WriteAll(sink, Bytes(100000, 'n')));
  EXPECT_EQ(ReadFileBytes(path), Old) << "replaced before the end";
  EXPECT_EQ(Names(dir).size(), 2u) << "the temporary sits beside the file";
  ASSERT_TRUE(sink.Finish());
  EXPECT_EQ(ReadFileBytes(path), Bytes(100000, 'n'));
  EXPECT_EQ(Names(dir), std::vector<std::string>{"out.bmp"});
}

TEST_F(ReplacingFileSinkTest, AnAbandonedWriteLeavesWhatItsPolicySays) {
  const std::string kept = dir.Path("kept.bmp");
  const std::string written = dir.Path("written.tex");
  WriteFileBytes(kept, Old);
  WriteFileBytes(written, Old);
  {
    // Destroyed without Finish under KeepOldFile: the temporary is dropped and kept.bmp stays Old.
    ReplacingFileSink sink(kept, OnFailure::KeepOldFile);
    ASSERT_TRUE(WriteAll(sink, {'n', 'e', 'w'}));
  }  // destroyed unfinished
  {
    ReplacingFileSink sink(written, OnFailure::KeepWhatWasWritten);
    ASSERT_TRUE(WriteAll(sink, {'n', 'e', 'w'}));
    // Under KeepWhatWasWritten, Abandon leaves the three written bytes under the name, with no
    // temporary beside it.
    sink.Abandon();
  }
  EXPECT_EQ(ReadFileBytes(kept), Old);
  EXPECT_EQ(ReadFileBytes(written), Bytes({'n', 'e', 'w'}));
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"kept.bmp", "written.tex"}));
  {
    // Nothing written, nothing created: a writer that refuses its arguments touches nothing.
    ReplacingFileSink sink(dir.Path("never.bmp"), OnFailure::KeepWhatWasWritten);
  }
  // Still two names: a sink that is constructed and destroyed with nothing written creates no
  // file.
  EXPECT_EQ(Names(dir).size(), 2u);
}

TEST_F(ReplacingFileSinkTest, LinksPermissionsAndDevicesStayWhatTheyAre) {
  const std::string target = dir.Path("target.bmp");
  WriteFileBytes(target, Old);
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  const std::string link = dir.Path("link.bmp");
  // The link target is relative, so it resolves against the link's folder; the sink must write
  // through the link, not replace it.
  std::filesystem::create_symlink("target.bmp", link);
  ReplacingFileSink viaLink(link, OnFailure::KeepOldFile);
  ASSERT_TRUE(WriteAll(viaLink, {'n'}));
  ASSERT_TRUE(viaLink.Finish());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(target), Bytes({'n'}));
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  // 07777 keeps the permission bits, setuid, setgid and sticky included; the replacement has to
  // carry 0640 over from the file it replaced.
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // A dangling link: the file it names is created, the link stays.
  const std::string dangling = dir.Path("dangling.bmp");
  std::filesystem::create_symlink("made.bmp", dangling);
  ReplacingFileSink viaDangling(dangling, OnFailure::KeepOldFile);
  // Finish with no bytes written still creates the link's target, as an empty regular file.
  ASSERT_TRUE(viaDangling.Finish());
  EXPECT_TRUE(std::filesystem::is_symlink(dangling));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.Path("made.bmp")));

  // A device is written in place: nothing can replace it.
  ReplacingFileSink device("/dev/null", OnFailure::KeepOldFile);
  ASSERT_TRUE(WriteAll(device, Old));
  ASSERT_TRUE(device.Finish());
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

class SignalDuringAWrite : public ReplacingFileSinkTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalDuringAWrite, EndsTheProcessAndRemovesTheTemporary) {
  const int signalNumber = GetParam();
  const std::string path = dir.Path("out.tex");
  WriteFileBytes(path, Old);
  // Flushing stdio before fork stops buffered output from being held by both processes.
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ReplacingFileSink sink(path, OnFailure::KeepWhatWasWritten);
    WriteAll(sink, Bytes(100000, 'n'));
    raise(signalNumber);  // as Ctrl-C, a kill or a closed terminal would, mid-write
    // Reached only if the signal did not end the process; exiting normally then fails the
    // WIFSIGNALED check below.
    _exit(0);
  }
  const int status = Wait(child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the signal did not end the process";
  EXPECT_EQ(WTERMSIG(status), signalNumber);
  // KeepWhatWasWritten, yet Old stays: a signal ends the write before the temporary is ever put
  // under the name.
  EXPECT_EQ(ReadFileBytes(path), Old);
  EXPECT_EQ(Names(dir), std::vector<std::string>{"out.tex"});
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringAWrite, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(ReplacingFileSinkTest, TwoWritersOfOneNameLeaveOneWholeFile) {
  const std::string path = dir.Path("shared.bmp");
  // 8 << 20 is 8388608 bytes, 2048 blocks of 4096, large enough that the two writers overlap in
  // time.
  constexpr std::size_t kSize = 8 << 20;
  std::fflush(nullptr);
  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = fork();
    ASSERT_GE(writers[w], 0);
    if (writers[w] == 0) {
      // Writer 0 fills with 'a' and writer 1 with 'b', so any mix of the two shows in the result.
      const Bytes block(4096, static_cast<std::uint8_t>('a' + w));
      ReplacingFileSink sink(path, OnFailure::KeepOldFile);
      for (std::size_t at = 0; at < kSize; at += block.size())
        if (!WriteAll(sink, block)) _exit(1);
      // Exit 1 means a refused write and 2 a refused Finish; the parent expects 0 from both.
      _exit(sink.Finish() ? 0 : 2);
    }
  }
  for (pid_t writer : writers) {
    const int status = Wait(writer);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  const Bytes result = ReadFileBytes(path).value_or(Bytes());
  ASSERT_EQ(result.size(), kSize);
  // Whichever writer finishes last wins, but the file must be whole and come from one writer only.
  EXPECT_TRUE(result == Bytes(kSize, 'a') || result == Bytes(kSize, 'b')) << "a mix of the two writers";
  EXPECT_EQ(Names(dir), std::vector<std::string>{"shared.bmp"});
}

TEST_F(ReplacingFileSinkTest, AShortWriteReportsTheRunTimeCodeAndItsCause) {
  // Under a file size limit, in a child: SIGXFSZ is ignored by the sink, so the write fails.
  const std::string path = dir.Path("limited.bmp");
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{};
    // Reading the current limits first keeps the hard limit; only the soft limit is lowered, to 50
    // bytes, which the 100-byte write crosses.
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 50;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(9);
    // Each nonzero code names the first check that failed; 9 means the limit could not be set.
    int code = 0;
    {
      // The inner scope destroys the sink before _exit, which runs no destructors, so the
      // temporary is removed in the child.
      ReplacingFileSink sink(path, OnFailure::KeepOldFile);
      if (WriteAll(sink, Bytes(100, 'n')))
        code = 1;
      else if (sink.LastError() != ReplacingFileSink::ShortWriteError)
        code = 2;
      else if (sink.Cause() != EFBIG)
        code = 3;
      else if (sink.FailedStep() != ReplacingFileSink::Step::Write)
        code = 4;
    }
    _exit(code);
  }
  const int status = Wait(child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The limit stopped the temporary short, and its removal must leave the folder empty, since
  // nothing existed under the name before.
  EXPECT_TRUE(Names(dir).empty()) << "the temporary is gone";
}

}  // namespace
