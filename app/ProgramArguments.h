// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace quorvel {

/// What the windowed program's command line asks for. Qt reads its own options (-platform,
/// -display, ...) out of the arguments first; these are the ones left.
struct ProgramArguments {
  bool Help = false;     // -h/--help: print the usage and exit, no window
  bool Version = false;  // --version: print the version and exit, no window
  bool Arrays = false;   // --arrays: open the Arrays workspace (on File, when given)
  std::string File;      // a source file to load at start-up, as Load From File does; empty: none
  std::string Error;     // a usage error; empty when the arguments are usable

  /// Reads the arguments (without the program name) left to right. The first -h/--help or
  /// --version ends the reading; "--" ends the options; one FILE at most.
  static ProgramArguments Parse(const std::vector<std::string>& args);
};

/// The text quorvel --help prints.
std::string ProgramUsage();

/// The text quorvel --version prints.
std::string ProgramVersion();

}  // namespace quorvel
