#include "SourceInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quorvel {

namespace {

constexpr std::size_t kChunk = 1 << 16;

}  // namespace

SourceBytes ReadSourceFile(const std::string& path) {
  SourceBytes result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.Error = errno;
    return result;
  }
  struct stat info{};
  // Sized once for a regular file, one byte over so the read that finds the end needs no
  // more room: a large source is read without growing (and copying) the buffer.
  const bool sized = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
  if (sized) result.Bytes.reserve(static_cast<std::size_t>(info.st_size) + 1);
  for (;;) {
    const std::size_t used = result.Bytes.size();
    const std::size_t room = result.Bytes.capacity() - used;
    const std::size_t want = sized && room > 0 ? room : kChunk;
    result.Bytes.resize(used + want);
    const ssize_t got = ::read(fd, result.Bytes.data() + used, want);
    if (got < 0 && errno == EINTR) {
      result.Bytes.resize(used);
      continue;
    }
    if (got <= 0) {
      result.Bytes.resize(used);
      if (got < 0) result.Error = errno;
      break;
    }
    result.Bytes.resize(used + static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (result.Error != 0) result.Bytes.clear();
  return result;
}

SourceBytes ReadSourceStream(std::istream& in) {
  SourceBytes result;
  char chunk[kChunk];
  while (in.read(chunk, kChunk) || in.gcount() > 0) result.Bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    result.Bytes.clear();
    result.Error = EIO;
  }
  return result;
}

}  // namespace quorvel
