// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileText.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened gives the marker string. Tests compare against it to show a
  // refused save never created the file.
  if (!file) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteText(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream state is checked after the write, so a short or failed write throws instead of
  // passing unnoticed.
  if (!file) throw std::runtime_error("cannot write " + path);
}
