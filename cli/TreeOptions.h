// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorvel {

/// A run of quorvel-convert over whole trees of sources: list, check or show every picture.
struct TreeOptions {
  bool List = false;
  bool Check = false;
  std::optional<std::string> Gallery;  ///< the folder of index.html and thumbnails
  std::optional<std::string> Sarif;    ///< --check's findings as a SARIF 2.1.0 log
  bool Recursive = false;              ///< -r: folders are walked; without it only files are read
  bool Json = false;                   ///< --list as JSON Lines
  bool Werror = false;                 ///< warnings count as errors for the exit status
  int DisplayWidth = 0;                ///< --display WxH; 0 = no display check
  int DisplayHeight = 0;
  unsigned Jobs = 0;  ///< 0 = every usable processor
  bool Quiet = false;
  bool Help = false;
  std::vector<std::string> Include;  ///< globs; empty = the default source extensions
  std::vector<std::string> Exclude;
  std::vector<std::string> Paths;
};

struct TreeParse {
  TreeOptions Options;
  std::string Error;  ///< empty when usable
};

/// Whether the arguments ask for a tree run (before any "--"): -r/--recursive, --check,
/// --gallery or --sarif.
bool IsTreeRequest(const std::vector<std::string>& args);

/// Reads "--list|--check|--gallery DIR [-r] [options] PATH...": at least one of the three
/// commands (they may be combined: the tree is read once), at least one PATH, --json only with
/// --list, --sarif and --werror only with --check, --display WxH with sides from 1 to 65535.
TreeParse ParseTreeArguments(const std::vector<std::string>& args);

/// The help text of the tree commands.
std::string TreeUsage();

}  // namespace quorvel
