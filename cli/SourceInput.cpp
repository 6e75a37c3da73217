#include "SourceInput.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quorvel {

namespace {

constexpr std::size_t kChunk = 1 << 16;

/// Reads fd to its end into bytes; the errno of a failed read, or 0.
int ReadToEnd(int fd, std::string& bytes) {
  for (;;) {
    const std::size_t used = bytes.size();
    bytes.resize(used + kChunk);
    const ssize_t got = ::read(fd, bytes.data() + used, kChunk);
    bytes.resize(used + (got > 0 ? static_cast<std::size_t>(got) : 0));
    if (got > 0) continue;
    if (got == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace

SourceInput SourceInput::FromFile(const std::string& path) {
  SourceInput input;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    input.error_ = errno;
    return input;
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    const auto size = static_cast<std::size_t>(info.st_size);
    // Populated at once: the pages are in the page cache after any recent write or read.
    void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapping != MAP_FAILED) {
      ::madvise(mapping, size, MADV_SEQUENTIAL);
      input.mapping_ = mapping;
      input.mappedSize_ = size;
      ::close(fd);
      return input;
    }
  }
  // Not a regular file, or one that cannot be mapped: read it.
  input.error_ = ReadToEnd(fd, input.read_);
  if (input.error_ != 0) input.read_.clear();
  ::close(fd);
  return input;
}

SourceInput SourceInput::FromStream(std::istream& in) {
  SourceInput input;
  char chunk[kChunk];
  while (in.read(chunk, kChunk) || in.gcount() > 0) input.read_.append(chunk, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    input.read_.clear();
    input.error_ = EIO;
  }
  return input;
}

SourceInput::SourceInput(SourceInput&& other) noexcept
    : mapping_(other.mapping_), mappedSize_(other.mappedSize_), read_(std::move(other.read_)), error_(other.error_) {
  other.mapping_ = nullptr;
  other.mappedSize_ = 0;
}

SourceInput::~SourceInput() {
  if (mapping_) ::munmap(mapping_, mappedSize_);
}

std::string_view SourceInput::Bytes() const {
  if (mapping_) return {static_cast<const char*>(mapping_), mappedSize_};
  return read_;
}

}  // namespace quorvel
