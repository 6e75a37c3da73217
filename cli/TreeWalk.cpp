// SPDX-License-Identifier: GPL-3.0-or-later
#include "TreeWalk.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

namespace quorvel {

namespace {

using NodeId = std::pair<dev_t, ino_t>;

bool Matches(const std::vector<std::string>& globs, const std::string& name, const std::string& relative) {
  for (const std::string& g : globs) {
    const bool pathGlob = g.find('/') != std::string::npos;
    if (::fnmatch(g.c_str(), pathGlob ? relative.c_str() : name.c_str(), 0) == 0) return true;
  }
  return false;
}

// Keeps a root given as "src/" from gaining a second slash: "src/" and "a.c" give "src/a.c", as do
// "src" and "a.c".
std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Both sets hold (device, inode) pairs and live for the whole walk across all roots. A folder or
// file reached twice, through links or overlapping roots, is taken only the first time. Files and
// problems are appended to the caller's WalkResult by reference.
class Walker {
 public:
  Walker(const TreeFilter& filter, WalkResult& result) : filter_(filter), result_(result) {}

  void Root(const std::string& path, bool recursive) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      result_.Problems.push_back({path, std::strerror(errno)});
      return;
    }
    if (S_ISDIR(st.st_mode)) {
      if (!recursive) {
        result_.Problems.push_back({path, "is a folder (give -r to walk it)"});
        return;
      }
      // The root is marked as visited before it is entered, so a link inside it that leads back to
      // it ends there. The relative path starts empty, so path globs see paths below the root.
      if (folders_.insert({st.st_dev, st.st_ino}).second) Folder(path, "", st.st_dev);
      return;
    }
    // A file named on the command line is read whatever its name says.
    if (files_.insert({st.st_dev, st.st_ino}).second) result_.Files.push_back(path);
  }

 private:
  // Every entry is read and the handle is closed before anything is entered, so however deep the
  // tree, only one directory handle is open at a time.
  void Folder(const std::string& path, const std::string& relative, dev_t device) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
      result_.Problems.push_back({path, std::strerror(errno)});
      return;
    }
    struct Entry {
      std::string Name;
      unsigned char Type;
      ino_t Inode;
    };
    std::vector<Entry> entries;
    // readdir returns null both at the end and on an error; only an errno that changed from zero
    // tells the two apart.
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
      if (e->d_name[0] == '.') continue;  // ".", ".." and hidden entries
      entries.push_back({e->d_name, e->d_type, e->d_ino});
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) result_.Problems.push_back({path, std::strerror(readError)});
    // Visited in order, so that of two paths to one file the one that sorts first is kept.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.Name < b.Name; });
    for (const Entry& e : entries) {
      const std::string full = Join(path, e.Name);
      const std::string rel = relative.empty() ? e.Name : relative + "/" + e.Name;
      bool isFolder = e.Type == DT_DIR;
      bool isFile = e.Type == DT_REG;
      NodeId id{device, e.Inode};
      if (!isFolder && !isFile) {
        // A link or a file system that does not say: where it leads decides.
        struct stat st {};
        // A link whose target is gone is left out silently; any other stat failure is reported.
        if (::stat(full.c_str(), &st) != 0) {
          if (e.Type != DT_LNK) result_.Problems.push_back({full, std::strerror(errno)});
          continue;  // a dangling link is no file of the tree
        }
        isFolder = S_ISDIR(st.st_mode);
        isFile = S_ISREG(st.st_mode);
        id = {st.st_dev, st.st_ino};
      } else if (isFolder) {
        struct stat st {};
        if (::stat(full.c_str(), &st) != 0) {
          result_.Problems.push_back({full, std::strerror(errno)});
          continue;
        }
        id = {st.st_dev, st.st_ino};
      }
      if (isFolder) {
        // Build and excluded folders are skipped before the visited check, so they are never
        // entered, even when reached through a link.
        if (IsBuildFolderName(e.Name) || Matches(filter_.Exclude, e.Name, rel)) continue;
        if (folders_.insert(id).second) Folder(full, rel, id.first);
      } else if (isFile) {
        // A non-empty Include list replaces the extension test entirely; Exclude is applied after
        // either one.
        const bool taken = filter_.Include.empty() ? HasSourceExtension(e.Name) : Matches(filter_.Include, e.Name, rel);
        if (!taken || Matches(filter_.Exclude, e.Name, rel)) continue;
        if (files_.insert(id).second) result_.Files.push_back(full);
      }
    }
  }

  const TreeFilter& filter_;
  WalkResult& result_;
  std::set<NodeId> folders_;
  std::set<NodeId> files_;
};

}  // namespace

// The extension is whatever follows the last dot, lower-cased: "a.tar.C" gives "c" and is taken,
// while "x." gives "" and "Makefile" has none. A dot at position 0 means a name like ".c" has no
// extension.
bool HasSourceExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  static const char* const kExtensions[] = {"c", "h", "cc", "cpp", "hpp", "ino", "xbm", "xpm"};
  return std::any_of(std::begin(kExtensions), std::end(kExtensions), [&](const char* e) { return ext == e; });
}

// Exact names, plus two prefixes: "build-arm" and "cmake-build-debug" are skipped, "builds" is
// not.
bool IsBuildFolderName(const std::string& name) {
  return name == "build" || name == "_build" || name == "CMakeFiles" || name == "node_modules" ||
         name == "__pycache__" || name.starts_with("build-") || name.starts_with("cmake-build-");
}

// One Walker serves all roots, so a file under two roots is listed once. The final sort makes
// Files bytewise ordered whatever the root order was, while Problems keep the order in which they
// were met.
WalkResult WalkTrees(const std::vector<std::string>& paths, bool recursive, const TreeFilter& filter) {
  WalkResult result;
  Walker walker(filter, result);
  for (const std::string& p : paths) walker.Root(p, recursive);
  std::sort(result.Files.begin(), result.Files.end());
  return result;
}

}  // namespace quorvel
