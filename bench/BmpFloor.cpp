// SPDX-License-Identifier: GPL-3.0-or-later
// bmp_floor SOURCE OUT WIDTH HEIGHT [--stream]
//
// The least a SOURCE-to-BMP converter pays: read the file, look at every byte once (count the
// commas, and put the count in the output so the compiler cannot drop the scan), write a file of
// the size of a 32-bit WIDTH x HEIGHT BMP. compare-peers reports the converter's time over this
// one's.
//
// By default it holds what a converter that keeps the source and the picture holds: the whole
// file in one block and the whole output in another, both fresh memory. With --stream it reads
// and writes through one 1 MiB block instead, which shows what those fresh pages cost.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kStreamBlock = 1 << 20;

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  return write(fd, data, size) == static_cast<ssize_t>(size);
}

}  // namespace

int main(int argc, char** argv) {
  const bool stream = argc == 6 && std::string_view(argv[5]) == "--stream";
  if (argc != 5 && !stream) return std::fprintf(stderr, "usage: bmp_floor SOURCE OUT WIDTH HEIGHT [--stream]\n"), 2;
  const std::uint64_t width = std::strtoull(argv[3], nullptr, 10), height = std::strtoull(argv[4], nullptr, 10);
  const std::uint64_t outSize = 54 + width * height * 4;

  const int in = open(argv[1], O_RDONLY);
  struct stat st {};
  if (in < 0 || fstat(in, &st) != 0) return std::perror(argv[1]), 1;
  // Left uninitialised: read() fills every byte used.
  const std::size_t blockSize = stream ? kStreamBlock : static_cast<std::size_t>(st.st_size);
  const std::unique_ptr<unsigned char[]> block(new unsigned char[std::max<std::size_t>(blockSize, 1)]);
  std::uint64_t commas = 0;
  for (std::size_t got = 0; got < static_cast<std::size_t>(st.st_size);) {
    unsigned char* const at = block.get() + (stream ? 0 : got);
    const ssize_t n = read(in, at, std::min(blockSize, static_cast<std::size_t>(st.st_size) - got));
    if (n <= 0) return std::perror(argv[1]), 1;
    for (ssize_t i = 0; i < n; ++i) commas += at[i] == ',';
    got += static_cast<std::size_t>(n);
  }
  close(in);

  std::vector<std::uint8_t> out(stream ? std::min<std::uint64_t>(outSize, kStreamBlock) : outSize);
  std::memcpy(out.data(), &commas, std::min(sizeof commas, out.size()));
  const int fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return std::perror(argv[2]), 1;
  for (std::uint64_t left = outSize; left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, out.size()));
    if (!WriteAll(fd, out.data(), n)) return std::perror(argv[2]), 1;
    left -= n;
  }
  if (close(fd) != 0) return std::perror(argv[2]), 1;
  return 0;
}
