// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace quorvel {

/// Which files of a tree are read.
struct TreeFilter {
  std::vector<std::string> Include;  ///< globs; empty = the default source extensions
  std::vector<std::string> Exclude;  ///< globs for files and folders
};

/// A path that could not be walked or read, with the reason ("Permission denied").
struct WalkProblem {
  std::string Path;
  std::string Reason;
};

struct WalkResult {
  std::vector<std::string> Files;  ///< sorted by path (bytewise), each file once
  std::vector<WalkProblem> Problems;
};

/// Whether a file name has one of the default extensions (.c .h .cc .cpp .hpp .ino .xbm .xpm,
/// in any case).
bool HasSourceExtension(const std::string& name);

/// Whether a folder's name is one of a build's output folders, skipped by the walk.
bool IsBuildFolderName(const std::string& name);

/// The files under the paths. A path that is a file is taken whatever its name; a folder is
/// walked when `recursive` (else it is a problem). In a walk, hidden files and folders and build
/// folders are left out, as are files the filter does not take; a glob without '/' matches the
/// name, one with '/' the path below the given folder. Symbolic links are followed, and every
/// folder and file is visited once by device and inode, so a link loop ends and a file seen
/// through two links is read once (under the path that sorts first). A folder that cannot be
/// opened, or a path that does not exist, is a problem; the walk goes on.
WalkResult WalkTrees(const std::vector<std::string>& paths, bool recursive, const TreeFilter& filter);

}  // namespace quorvel
