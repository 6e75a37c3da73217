// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReplacingFileSink.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace quorvel {

namespace {

// Linux moves at most about 2 GiB per write(); larger requests are split.
constexpr std::size_t kMaxWriteCall = std::size_t{1} << 30;

// The temporaries alive in this process, for the signal handler to remove. A fixed table of
// fixed buffers: the handler may only read memory and call unlink().
constexpr int kSlots = 64;
struct TemporarySlot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 holds a live temporary's name
  char path[PATH_MAX];
};
TemporarySlot temporaries[kSlots];

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// With several threads writing, the handler runs on one while the others go on: a temporary
// listed after the handler passed its slot, or listed and made just after it unlinked the name,
// would be left behind. So the handler first says the process is ending, then waits for every
// writer between listing a temporary and knowing whether it was made (those take no cleanup
// signal meanwhile); a writer that comes later sees the process ending and makes nothing.
std::atomic<bool> ending{false};
std::atomic<int> listing{0};

extern "C" void RemoveTemporariesAndDie(int signalNumber) {
  ending.store(true);
  // Bounded, should a file system hang in open(): then a temporary may be left, as before.
  for (int wait = 0; listing.load() != 0 && wait < 2000; ++wait) {
    struct timespec pause {0, 100000};
    ::nanosleep(&pause, nullptr);
  }
  for (TemporarySlot& slot : temporaries)
    if (slot.state.load(std::memory_order_acquire) == 2) ::unlink(slot.path);
  // Ends the process as the signal would have: its default action, once this handler returns.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signalNumber, &fallback, nullptr);
  ::raise(signalNumber);
}

bool HasDefaultAction(int signalNumber) {
  struct sigaction current {};
  return ::sigaction(signalNumber, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
         current.sa_handler == SIG_DFL;
}

/// Once per process. Signals the program handles or ignores itself are left to it.
void InstallSignalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndDie;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kCleanupSignals) sigaddset(&action.sa_mask, signalNumber);
    for (int signalNumber : kCleanupSignals)
      if (HasDefaultAction(signalNumber)) ::sigaction(signalNumber, &action, nullptr);
    if (HasDefaultAction(SIGXFSZ)) ::signal(SIGXFSZ, SIG_IGN);
  });
}

int Register(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = 0;
    if (!temporaries[i].state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) continue;
    std::memcpy(temporaries[i].path, path.c_str(), path.size() + 1);
    temporaries[i].state.store(2, std::memory_order_release);
    return i;
  }
  return -1;  // more than kSlots at once: this one is not removed by a signal
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FollowLinksOf(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string link(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length <= 0) return path;
    link.resize(static_cast<std::size_t>(length));
    path = link[0] == '/' ? link : FolderOf(path) + link;
  }
  return path;
}

int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

/// The time from listing a temporary to knowing whether it was made: the cleanup signals are
/// held back on this thread (one arriving meanwhile is handled at the end, or by another
/// thread, which waits for the end), and once the process is ending no temporary is made.
class ListingWindow {
 public:
  ListingWindow() {
    sigset_t cleanup;
    sigemptyset(&cleanup);
    for (int signalNumber : kCleanupSignals) sigaddset(&cleanup, signalNumber);
    ::pthread_sigmask(SIG_BLOCK, &cleanup, &previous_);
    listing.fetch_add(1);
    if (ending.load()) {
      // Another thread is removing the temporaries and ending the process: make none.
      listing.fetch_sub(1);
      for (;;) ::pause();
    }
  }
  ~ListingWindow() {
    listing.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  ListingWindow(const ListingWindow&) = delete;
  ListingWindow& operator=(const ListingWindow&) = delete;

 private:
  sigset_t previous_;
};

/// A name no other writer uses: the process, a counter and the clock.
std::string UniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  char text[64];
  std::snprintf(text, sizeof text, "%x.%x.%lx", static_cast<unsigned>(::getpid()), counter.fetch_add(1),
                static_cast<unsigned long>(now.tv_nsec));
  return text;
}

}  // namespace

std::string ReplacingFileSink::FollowLinks(const std::string& fileName) { return FollowLinksOf(fileName); }

ReplacingFileSink::ReplacingFileSink(std::string fileName, OnFailure onFailure)
    : fileName_(std::move(fileName)), onFailure_(onFailure) {}

ReplacingFileSink::~ReplacingFileSink() { Abandon(); }

bool ReplacingFileSink::Fail(Step step, int error, int cause) {
  failedStep_ = step;
  lastError_ = error;
  cause_ = cause;
  return false;
}

bool ReplacingFileSink::Create() {
  if (fd_ >= 0) return true;
  if (failedStep_ != Step::None || finished_) return false;
  InstallSignalHandlers();
  target_ = FollowLinks(fileName_);
  struct stat old {};
  const bool exists = ::stat(target_.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    // A device or a pipe cannot be replaced; a folder fails here with EISDIR.
    fd_ = OpenRetrying(target_, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    return fd_ >= 0 || Fail(Step::Create, errno, errno);
  }
  if (exists) {
    // What could not be opened for writing in place is not replaced either (a read-only file).
    const int probe = OpenRetrying(target_, O_WRONLY);
    if (probe < 0) return Fail(Step::Create, errno, errno);
    ::close(probe);
  }
  // A hidden name beside the file; a long name is shortened so that the temporary's fits.
  const std::string folder = FolderOf(target_);
  const std::string base = target_.substr(folder.size()).substr(0, 180);
  int error = 0;
  {
    const ListingWindow window;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      temporary_ = folder + "." + base + "." + UniqueSuffix() + ".tmp";
      // Listed before it exists, so that no signal finds it unlisted.
      slot_ = Register(temporary_);
      fd_ = OpenRetrying(temporary_, O_WRONLY | O_CREAT | O_EXCL, 0666);
      error = errno;
      if (fd_ < 0) Unregister();
      if (fd_ < 0 && error != EEXIST) break;
    }
  }
  if (fd_ < 0) {
    temporary_.clear();
    // A folder the writer may not add to, holding a file it may write: that file is written in
    // place, as nothing else can be.
    if (exists && (error == EACCES || error == EPERM)) {
      fd_ = OpenRetrying(target_, O_WRONLY | O_TRUNC);
      if (fd_ >= 0) return true;
    }
    return Fail(Step::Create, error, error);
  }
  if (exists) {
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
      static_cast<void>(::fchown(fd_, old.st_uid, old.st_gid));  // only root may; others keep their own
    ::fchmod(fd_, old.st_mode & 07777);
  }
  return true;
}

bool ReplacingFileSink::Write(const void* data, std::size_t n) {
  if (!Create()) return false;
  const auto* bytes = static_cast<const char*>(data);
  bool shortened = false;
  while (n > 0) {
    const ssize_t moved = ::write(fd_, bytes, std::min(n, kMaxWriteCall));
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) {
      const int cause = moved < 0 ? errno : ENOSPC;
      return Fail(Step::Write, shortened ? ShortWriteError : cause, cause);
    }
    // A short write is no failure yet: the next one says why it was short, or goes through.
    if (static_cast<std::size_t>(moved) < std::min(n, kMaxWriteCall)) shortened = true;
    bytes += moved;
    n -= static_cast<std::size_t>(moved);
  }
  return true;
}

bool ReplacingFileSink::CloseFile() {
  if (fd_ < 0) return true;
  // Linux releases the descriptor even when close() fails: never retry.
  const int result = ::close(fd_);
  fd_ = -1;
  return result == 0;
}

void ReplacingFileSink::Unregister() {
  if (slot_ >= 0) temporaries[slot_].state.store(0, std::memory_order_release);
  slot_ = -1;
}

bool ReplacingFileSink::Finish() {
  if (finished_) return failedStep_ == Step::None;
  if (!Create()) return false;
  if (failedStep_ != Step::None) {
    Abandon();
    return false;
  }
  if (!CloseFile()) {
    Fail(Step::Close, errno, errno);
    Abandon();
    return false;
  }
  finished_ = true;
  if (temporary_.empty()) return true;
  const bool placed = ::rename(temporary_.c_str(), target_.c_str()) == 0;
  if (!placed) {
    Fail(Step::Close, errno, errno);
    ::unlink(temporary_.c_str());
  }
  Unregister();
  temporary_.clear();
  return placed;
}

void ReplacingFileSink::Abandon() {
  if (finished_) return;
  finished_ = true;
  CloseFile();
  if (temporary_.empty()) return;
  const bool kept = onFailure_ == OnFailure::KeepWhatWasWritten && ::rename(temporary_.c_str(), target_.c_str()) == 0;
  if (!kept) ::unlink(temporary_.c_str());
  Unregister();
  temporary_.clear();
}

}  // namespace quorvel
