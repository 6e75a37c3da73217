// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quorvel {

namespace {
// Linux moves at most 0x7FFFF000 bytes per write(); split larger requests ourselves so
// that such a write is not mistaken for a short one.
constexpr std::size_t MaxWriteCall = std::size_t{1} << 30;
}  // namespace

FileSink::~FileSink() { Close(); }

bool FileSink::Create(const std::string& fileName) {
  Close();
  do {
    fd_ = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  lastError_ = fd_ < 0 ? errno : 0;
  return fd_ >= 0;
}

bool FileSink::Write(const void* data, std::size_t n) {
  const auto* bytes = static_cast<const char*>(data);
  while (n > 0) {
    const std::size_t ask = std::min(n, MaxWriteCall);
    const ssize_t moved = ::write(fd_, bytes, ask);
    if (moved < 0) {
      if (errno == EINTR) continue;  // nothing was written: ask again
      lastError_ = errno;
      return false;
    }
    if (static_cast<std::size_t>(moved) < ask) {
      lastError_ = ShortWriteError;
      return false;
    }
    bytes += moved;
    n -= ask;
  }
  return true;
}

bool FileSink::Close() {
  if (fd_ < 0) return true;
  // Linux releases the descriptor even when close() fails, EINTR included: never retry.
  const int result = ::close(fd_);
  fd_ = -1;
  if (result == 0) return true;
  lastError_ = errno;
  return false;
}

}  // namespace quorvel
