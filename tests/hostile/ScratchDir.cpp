/*
 * Makes a uniquely named folder under the system temporary folder for one test and deletes it,
 * with everything in it, when the object is destroyed. FileText and WriteText read and write whole
 * files as raw bytes, so a test can compare exact content, including a file that was never made.
 */
#include "ScratchDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

ScratchDir::ScratchDir() {
  // mkdtemp replaces the trailing six X characters in place, so the pattern is kept in a writable
  // std::string and its data() is passed.
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-hostile-XXXXXX").string();
  // mkdtemp returns null on failure, and root_ is set only after it succeeds.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder");
  root_ = pattern;
}

ScratchDir::~ScratchDir() {
  // The error_code overload of remove_all reports failure instead of throwing, so the destructor
  // never throws during cleanup.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened gives the marker text instead of an exception, so a test compares
  // it like any other content.
  if (!file) return "<missing>";
  // Binary mode with istreambuf_iterator keeps every byte, including NUL and CR LF pairs,
  // untranslated.
  return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteText(const std::string& path, const std::string& bytes) {
  // trunc drops earlier content, so the file holds exactly the given bytes afterwards.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream state is checked after the write, so a failed open and a failed write both throw.
  if (!file) throw std::runtime_error("cannot write " + path);
}
