// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchSources.h"

namespace quorvel::bench {

// Each literal takes six characters ("0x", two digits, a comma, then a space or newline), which is
// what the reserve counts on; a perLine of 0 or less keeps everything on one line.
std::string GenerateCSource(std::int64_t literals, int perLine) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "const unsigned char texture[] = {\n  ";
  out.reserve(static_cast<std::size_t>(literals) * 6 + 64);
  for (std::int64_t i = 0; i < literals; ++i) {
    // The multiply and shift give a byte that varies but always repeats for the same index; for
    // example, i = 1 keeps bits 7 to 14 of 2654435761, which is 243, written "0xf3".
    const unsigned v = static_cast<unsigned>((i * 2654435761u) >> 7) & 0xFF;
    out += "0x";
    out += kHex[v >> 4];
    out += kHex[v & 15];
    out += ',';
    out += (perLine > 0 && (i + 1) % perLine == 0) ? "\n  " : " ";
  }
  out += "\n};\n";
  return out;
}

std::string GenerateXxdSource(const std::string& name, int width, int height) {
  static const char kHex[] = "0123456789abcdef";
  const std::int64_t bytes = std::int64_t{width} * height * 3;
  std::string out = "unsigned char " + name + "[] = {\n";
  out.reserve(static_cast<std::size_t>(bytes) * 6 + 128);
  for (std::int64_t i = 0; i < bytes; ++i) {
    const std::int64_t pixel = i / 3;
    const std::int64_t x = pixel % width, y = pixel / width;
    // Channels run red, green, blue: x, y and x + 3y, cut to their low byte; pixel (1, 2) gives
    // 0x01, 0x02, 0x07.
    const unsigned channel[] = {static_cast<unsigned>(x), static_cast<unsigned>(y), static_cast<unsigned>(x + 3 * y)};
    const unsigned v = channel[i % 3] & 0xFF;
    if (i % 12 == 0) out += "  ";
    out += "0x";
    out += kHex[v >> 4];
    out += kHex[v & 15];
    // Twelve literals go on each line, and the last literal gets no comma, which matches xxd's
    // layout.
    if (i + 1 < bytes) out += (i + 1) % 12 == 0 ? ",\n" : ", ";
  }
  out += "\n};\nunsigned int " + name + "_len = " + std::to_string(bytes) + ";\n";
  return out;
}

}  // namespace quorvel::bench
