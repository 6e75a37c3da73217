// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileBytes.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path) {
  // A directory, device or missing path yields nothing rather than an empty vector, so a caller
  // can tell an absent file from an empty one.
  if (!std::filesystem::is_regular_file(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Checked after the write, so a failed open surfaces here too: a stream that never opened stays
  // failed through the write.
  if (!out) throw std::runtime_error("cannot write " + path);
}
