// SPDX-License-Identifier: GPL-3.0-or-later
// bmp_yardstick SOURCE OUT.bmp WIDTH HEIGHT
//
// What `quorvel-convert --bmp` does for an `xxd -i` source, written in one pass the way a C++
// programmer would without the project: the whole file in one read, one table lookup per byte,
// the 32-bit bottom-up BMP built in memory and written at once. compare-peers times the
// converter against it; the two files must be byte-identical (cmp).
//
// The rules it follows are the converter's for plain ASCII text: "x" or "X" right after "0"
// opens a literal, hexadecimal digits count only while one is open, and every "," or "}"
// stores the literal's value (0 for none or more than 8 digits). Only the first 4,194,304 values
// are kept. Pixel k is values 3k, 3k + 1, 3k + 2 as red, green, blue, placed at (k mod WIDTH,
// k div WIDTH) for k up to values / 3 (later components 0), within the 2048 x 2048 view; the
// rest of the picture is black.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr std::int64_t kMaxValues = 4194304;
constexpr std::int64_t kViewSide = 2048;
enum : std::uint8_t { kOther = 16, kMark, kSeparator };  // below 16: a digit's value

constexpr std::array<std::uint8_t, 256> MakeClasses() {
  std::array<std::uint8_t, 256> t{};
  for (auto& c : t) c = kOther;
  for (int c = 0; c < 10; ++c) t['0' + c] = static_cast<std::uint8_t>(c);
  for (int c = 0; c < 6; ++c) t['a' + c] = t['A' + c] = static_cast<std::uint8_t>(10 + c);
  t['x'] = t['X'] = kMark;
  t[','] = t['}'] = kSeparator;
  return t;
}
constexpr auto kClasses = MakeClasses();

void PutLE(std::uint8_t* p, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

int Fail(const char* what) {
  std::perror(what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return std::fprintf(stderr, "usage: bmp_yardstick SOURCE OUT.bmp WIDTH HEIGHT\n"), 2;
  const std::int64_t width = std::atoll(argv[3]), height = std::atoll(argv[4]);
  if (width < 1 || height < 1 || width * height > (UINT32_MAX - 54) / 4)
    return std::fprintf(stderr, "bmp_yardstick: bad size\n"), 2;

  const int in = open(argv[1], O_RDONLY);
  struct stat st {};
  if (in < 0 || fstat(in, &st) != 0) return Fail(argv[1]);
  // Left uninitialised: read() fills every byte.
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  const std::unique_ptr<unsigned char[]> text(new unsigned char[size]);
  for (std::size_t got = 0; got < size;) {
    const ssize_t n = read(in, text.get() + got, size - got);
    if (n <= 0) return Fail(argv[1]);
    got += static_cast<std::size_t>(n);
  }
  close(in);

  // Three spare zeros: the last pixel may reach past the last value.
  std::vector<std::uint8_t> values(kMaxValues + 3);
  std::int64_t count = 0;
  std::uint32_t value = 0, digits = 0;
  bool inLiteral = false;
  unsigned char previous = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char c = text[i];
    const std::uint8_t k = kClasses[c];
    if (k < 16) {
      if (inLiteral) value = value * 16 + k, digits += digits <= 8;
    } else if (k == kMark) {
      inLiteral = inLiteral || previous == '0';
    } else if (k == kSeparator) {
      if (count < kMaxValues) values[count] = digits <= 8 ? static_cast<std::uint8_t>(value) : 0;
      ++count, inLiteral = false, value = 0, digits = 0;
    }
    previous = c;
  }

  const std::int64_t pixels = std::min(count, kMaxValues) / 3 + 1;
  const std::uint32_t imageBytes = static_cast<std::uint32_t>(width * height * 4);
  std::vector<std::uint8_t> bmp(54 + std::size_t{imageBytes});
  std::uint8_t* h = bmp.data();
  h[0] = 'B', h[1] = 'M';
  PutLE(h + 2, 54 + imageBytes, 4), PutLE(h + 10, 54, 4), PutLE(h + 14, 40, 4);
  PutLE(h + 18, static_cast<std::uint32_t>(width), 4), PutLE(h + 22, static_cast<std::uint32_t>(height), 4);
  PutLE(h + 26, 1, 2), PutLE(h + 28, 32, 2), PutLE(h + 34, imageBytes, 4);
  for (std::int64_t y = 0; y < std::min(height, kViewSide); ++y) {
    std::uint8_t* out = h + 54 + (height - 1 - y) * width * 4;  // rows run bottom-up
    for (std::int64_t x = 0, k = y * width; x < std::min(width, kViewSide) && k < pixels; ++x, ++k, out += 4)
      out[0] = values[3 * k + 2], out[1] = values[3 * k + 1], out[2] = values[3 * k];
  }

  const int fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, bmp.data(), bmp.size()) != static_cast<ssize_t>(bmp.size()) || close(fd) != 0)
    return Fail(argv[2]);
  return 0;
}
