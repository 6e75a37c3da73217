// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <span>

#include "ContainerDecoders.h"
#include "Containers.h"

namespace quorvel {

namespace {

constexpr std::size_t kHeadBytes = std::size_t{64} << 10;

/// Reads up to n bytes into `into`: how many (0 at the end), or -errno.
using ReadSome = std::function<std::ptrdiff_t(char* into, std::size_t n)>;

/// Appends up to `wanted` more bytes; false on a read error (errno in error).
bool ReadUpTo(const ReadSome& readSome, std::string& bytes, std::size_t wanted, bool& ended, int& error) {
  while (wanted > 0 && !ended) {
    const std::size_t at = bytes.size();
    const std::size_t chunk = std::min<std::size_t>(wanted, std::size_t{1} << 20);
    bytes.resize(at + chunk);
    const std::ptrdiff_t got = readSome(bytes.data() + at, chunk);
    if (got < 0) {
      bytes.resize(at);
      error = static_cast<int>(-got);
      return false;
    }
    bytes.resize(at + static_cast<std::size_t>(got));
    if (got == 0) ended = true;
    wanted -= static_cast<std::size_t>(got);
  }
  return true;
}

std::string SizeText(std::uint64_t bytes) { return std::to_string(bytes) + " bytes"; }

PictureInput Read(const ReadSome& readSome, std::optional<std::uint64_t> fileSize) {
  PictureInput input;
  bool ended = false;
  if (!ReadUpTo(readSome, input.Bytes, kHeadBytes, ended, input.Error)) return input;
  if (ended) return input;  // all of it: the decoder judges it whole

  const std::span<const std::uint8_t> head(reinterpret_cast<const std::uint8_t*>(input.Bytes.data()),
                                           input.Bytes.size());
  std::optional<pixels::ContainerInfo> info = pixels::SniffContainer(head);
  // A TGA file has its mark (if any) at its end: its header has to do here.
  if (!info) info = pixels::SniffTgaHeader(head);
  if (!info) {
    input.Refusal = "the bytes do not start like a PNG, BMP, GIF, JPEG, PNM, TGA or gdk-pixbuf file";
    return input;
  }
  std::uint64_t pixels = pixels::MaxContainerPixels;
  std::string what = "a " + std::string(info->Name) + " file of up to " + std::to_string(pixels) + " pixels";
  if (info->Width > 0 && info->Height > 0) {
    if (std::string error = pixels::CheckContainerSize(info->Name, info->Width, info->Height); !error.empty()) {
      input.Refusal = std::move(error);
      return input;
    }
    pixels = std::uint64_t(info->Width) * std::uint64_t(info->Height);
    what = "a " + std::string(info->Name) + " file of " + std::to_string(info->Width) + " x " +
           std::to_string(info->Height) + " pixels";
  }
  // The worst a picture file takes: 16-bit RGBA PNG rows of one pixel with their filter bytes
  // come to 9 bytes a pixel; chunks, palettes and comments fit in the 16 MiB.
  const std::uint64_t most = pixels * 12 + (std::uint64_t{16} << 20);
  const auto tooLarge = [&](const std::string& size) {
    input.Bytes = std::string();
    input.Refusal = "it holds " + size + ", more than " + what + " can take (" + SizeText(most) + ")";
  };
  if (fileSize && *fileSize > most) {
    tooLarge(SizeText(*fileSize));
    return input;
  }
  if (fileSize) input.Bytes.reserve(static_cast<std::size_t>(*fileSize));
  if (!ReadUpTo(readSome, input.Bytes, static_cast<std::size_t>(most + 1 - input.Bytes.size()), ended, input.Error))
    return input;
  if (input.Bytes.size() > most) tooLarge("more than " + SizeText(most));
  return input;
}

}  // namespace

PictureInput ReadPictureFile(const std::string& path) {
  PictureInput input;
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    input.Error = errno;
    return input;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    input.Error = errno;
    return input;
  }
  if (S_ISDIR(info.st_mode)) {
    input.Error = EISDIR;
    return input;
  }
  std::optional<std::uint64_t> size;
  if (S_ISREG(info.st_mode)) size = static_cast<std::uint64_t>(info.st_size);
  return Read(
      [fd](char* into, std::size_t n) -> std::ptrdiff_t {
        for (;;) {
          const ssize_t got = ::read(fd, into, n);
          if (got >= 0) return got;
          if (errno != EINTR) return -errno;
        }
      },
      size);
}

PictureInput ReadPictureStream(std::istream& in) {
  return Read(
      [&in](char* into, std::size_t n) -> std::ptrdiff_t {
        in.read(into, static_cast<std::streamsize>(n));
        if (in.gcount() > 0) return in.gcount();
        return in.bad() ? -EIO : 0;
      },
      std::nullopt);
}

}  // namespace quorvel
