#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// A fresh directory under $TMPDIR (or /tmp), removed with everything in it at destruction.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Root() const { return root_; }
  std::string Path(const std::string& name) const { return root_ + "/" + name; }

private:
  std::string root_;
};

/// The file's bytes, or nothing when it cannot be read as a file.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
