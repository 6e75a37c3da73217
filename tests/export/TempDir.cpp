/*
 * Creates a unique scratch directory that is removed, with everything in it, at destruction, and
 * reads or writes whole files as bytes. The directory goes under $TMPDIR, or under /tmp when that
 * variable is unset or empty, and errors during removal are ignored. ReadFileBytes gives nothing
 * for anything that is not a regular file; WriteFileBytes truncates and throws when the stream
 * fails.
 */
#include "TempDir.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorvel-export-XXXXXX";
  // mkdtemp fills in the trailing XXXXXX in place, so pattern becomes the path it created.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  root_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may leave a read-only file behind; removal needs only the folder's rights.
  std::filesystem::remove_all(root_, ignored);
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path) {
  if (!std::filesystem::is_regular_file(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}
