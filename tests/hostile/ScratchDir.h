#pragma once

#include <string>

/// A fresh folder under the system's temporary folder, removed with its content at destruction.
class ScratchDir {
public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string Path(const std::string& name) const { return root_ + "/" + name; }

private:
  std::string root_;
};

/// The whole content of a file, or "<missing>" when there is no such file.
std::string FileText(const std::string& path);
/// Creates or replaces a file with the given bytes.
void WriteText(const std::string& path, const std::string& bytes);
