#include "BenchSources.h"

namespace quorvel::bench {

std::string GenerateCSource(std::int64_t literals, int perLine) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "const unsigned char texture[] = {\n  ";
  out.reserve(static_cast<std::size_t>(literals) * 6 + 64);
  for (std::int64_t i = 0; i < literals; ++i) {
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

}  // namespace quorvel::bench
