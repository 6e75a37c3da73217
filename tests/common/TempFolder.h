// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

/// A fresh folder under $TMPDIR (or /tmp), removed with everything in it at destruction.
class TempFolder {
public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Root() const { return root_; }
  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  /// Writes bytes to a new file in the folder and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const;

private:
  std::string root_;
};
