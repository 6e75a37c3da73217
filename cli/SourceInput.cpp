// SPDX-License-Identifier: GPL-3.0-or-later
#include "SourceInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quorvel {

// open is retried when a signal interrupts it, and a failed open leaves Bytes empty with its
// errno.
SourceInput SourceInput::FromFile(const std::string& path, NulRule rule) {
  SourceInput input;
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    input.source_.Error = errno;
    return input;
  }
  input.source_ = ReadSourceDescriptor(fd, rule);
  ::close(fd);
  return input;
}

SourceInput SourceInput::FromDescriptor(int fd) {
  SourceInput input;
  // Nothing is read from a negative descriptor: it is marked closed with EBADF.
  if (fd < 0) {
    input.closed_ = true;
    input.source_.Error = EBADF;
    return input;
  }
  input.source_ = ReadSourceDescriptor(fd);
  return input;
}

SourceInput SourceInput::FromStream(std::istream& in, NulRule rule) {
  SourceInput input;
  // Returns what the stream gave. When nothing was read, it returns 0 at the end of the stream, or
  // -EIO once the stream has gone bad.
  input.source_ = ReadSourceBytes([&in](char* into, std::size_t n) -> std::ptrdiff_t {
    in.read(into, static_cast<std::streamsize>(n));
    if (in.gcount() > 0) return in.gcount();
    return in.bad() ? -EIO : 0;
  }, 0, rule);
  return input;
}

}  // namespace quorvel
