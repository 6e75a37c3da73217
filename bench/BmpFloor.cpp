// bmp_floor SOURCE OUT WIDTH HEIGHT
//
// The least any SOURCE-to-BMP converter pays: read the whole file, look at every byte once
// (count the commas, and put the count in the output so the compiler cannot drop the scan),
// write a file of the size of a 32-bit WIDTH x HEIGHT BMP. compare-peers reports the converter's
// time over this one's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 5) return std::fprintf(stderr, "usage: bmp_floor SOURCE OUT WIDTH HEIGHT\n"), 2;
  const std::uint64_t width = std::strtoull(argv[3], nullptr, 10), height = std::strtoull(argv[4], nullptr, 10);

  const int in = open(argv[1], O_RDONLY);
  struct stat st {};
  if (in < 0 || fstat(in, &st) != 0) return std::perror(argv[1]), 1;
  // Left uninitialised: read() fills every byte.
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  const std::unique_ptr<unsigned char[]> text(new unsigned char[size]);
  for (std::size_t got = 0; got < size;) {
    const ssize_t n = read(in, text.get() + got, size - got);
    if (n <= 0) return std::perror(argv[1]), 1;
    got += static_cast<std::size_t>(n);
  }
  close(in);

  std::uint64_t commas = 0;
  for (std::size_t i = 0; i < size; ++i) commas += text[i] == ',';

  std::vector<std::uint8_t> out(54 + width * height * 4);
  std::memcpy(out.data(), &commas, sizeof commas);
  const int fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size()) || close(fd) != 0)
    return std::perror(argv[2]), 1;
  return 0;
}
