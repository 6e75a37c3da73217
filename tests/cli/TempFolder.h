#pragma once

#include <string>

/// A fresh folder under $TMPDIR (or /tmp), removed with everything in it at destruction.
class TempFolder {
public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  /// Writes bytes to a new file in the folder and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const;

private:
  std::string root_;
};

/// Reads the bytes of a file; false when it cannot be read.
bool ReadFile(const std::string& path, std::string& bytes);
bool FileExists(const std::string& path);
