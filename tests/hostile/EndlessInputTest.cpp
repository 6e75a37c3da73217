// SPDX-License-Identifier: GPL-3.0-or-later
// Inputs that never end or are mostly holes, through the one reading path the windows' Load
// From File and the converter share: each is refused at its first NUL, in a forked child whose
// peak memory is read afterwards. A reader that reads on would take gigabytes (or forever: the
// child is then ended by a watchdog and the test fails).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "Errors.h"
#include "SourceLoader.h"
#include "TempFolder.h"
#include "Utf8SourceReader.h"

using namespace quorvel;

namespace {

struct ChildEnd {
  bool exited = false;
  int code = -1;
  bool killedByWatchdog = false;
  long grewKiB = 0;  // the child's peak resident memory beyond what it started with
};

/// This process's resident memory, in KiB (a forked child starts with as much).
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  return 0;
}

/// Runs `work` in a forked child (its return value is the exit code) and waits for it; a child
/// still running after a minute is a hang, ended by the watchdog.
ChildEnd RunChild(const std::function<int()>& work) {
  std::fflush(nullptr);
  const long atFork = ResidentKiB();
  const pid_t child = fork();
  if (child == 0) _exit(work());
  ChildEnd end;
  if (child < 0) return end;
  int status = 0;
  rusage usage{};
  for (int waited = 0;; ++waited) {
    const pid_t done = wait4(child, &status, WNOHANG, &usage);
    if (done == child) break;
    if (waited == 600) {  // 600 x 100 ms
      kill(child, SIGKILL);
      wait4(child, &status, 0, &usage);
      end.killedByWatchdog = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  end.exited = WIFEXITED(status);
  end.code = end.exited ? WEXITSTATUS(status) : -1;
  end.grewKiB = usage.ru_maxrss - atFork;
  return end;
}

/// Drops what it is given: the memory the loading takes is the loader's own.
class DroppingSink : public Utf8TextSink {
 public:
  void Append(std::string_view) override {}
  void Truncate(std::size_t) override {}
};

/// 0 when Load From File's loader refuses the file ("Failed to Load Stream").
int RefusedAsTheWindowDoes(const std::string& path) {
  try {
    DroppingSink sink;
    LoadSourceFileUtf8(path, sink);
    return 20;
  } catch (const EFOpenError&) {
    return 21;
  } catch (const EStreamError& e) {
    return e.Message() == "Failed to Load Stream" ? 0 : 22;
  }
}

void ExpectRefusedInLittleMemory(const ChildEnd& end) {
  ASSERT_FALSE(end.killedByWatchdog) << "still reading after a minute";
  ASSERT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);
  EXPECT_LT(end.grewKiB, 64 * 1024) << "memory the child took beyond what it started with, KiB";
}

TEST(EndlessInput, ASparseFileOfFiveGigabytesIsRefusedAtItsFirstBlock) {
  TempFolder dir;
  const std::string path = dir.Path("sparse.c");
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const bool sized = ftruncate(fd, off_t{5} << 30) == 0;
  close(fd);
  if (!sized) GTEST_SKIP() << "no sparse 5 GB file on this file system";
  ExpectRefusedInLittleMemory(RunChild([&] { return RefusedAsTheWindowDoes(path); }));
}

TEST(EndlessInput, DevZeroIsRefusedAtItsFirstBlock) {
  ExpectRefusedInLittleMemory(RunChild([] { return RefusedAsTheWindowDoes("/dev/zero"); }));
}

TEST(EndlessInput, APipeOfZerosIsRefusedWhileItIsStillWritten) {
  ExpectRefusedInLittleMemory(RunChild([] {
    int fds[2];
    if (pipe(fds) != 0) return 30;
    const pid_t writer = fork();
    if (writer == 0) {
      // Writes zeros until the reader goes (then SIGPIPE ends it).
      close(fds[0]);
      static const char zeros[65536] = {};
      for (;;)
        if (write(fds[1], zeros, sizeof zeros) < 0) _exit(0);
    }
    close(fds[1]);
    const SourceBytes read = ReadSourceDescriptor(fds[0]);
    close(fds[0]);
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    return read.HoldsNul && read.Error == 0 ? 0 : 31;
  }));
}

}  // namespace
