// SPDX-License-Identifier: GPL-3.0-or-later
#include "TempFolder.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

// An empty TMPDIR counts as unset. mkdtemp replaces the trailing six X's in place, so after
// success the pattern buffer holds the created folder's path.
TempFolder::TempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorvel-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  root_ = pattern;
}

TempFolder::~TempFolder() {
  // The error_code overload swallows failures, so the destructor never throws even when removal
  // fails.
  std::error_code ignored;
  // A test may leave a read-only file behind; removal needs only the folder's rights.
  std::filesystem::remove_all(root_, ignored);
}

std::string TempFolder::Write(const std::string& name, const std::string& bytes) const {
  const std::string path = Path(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open or a short write leaves the stream failed, and one check after the write catches
  // both.
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}
