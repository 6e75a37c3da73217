// SPDX-License-Identifier: GPL-3.0-or-later
#include "TreeOptions.h"

#include <string_view>

#include "NumberArgument.h"

namespace quorvel {

namespace {

// Every parse error returns default options with the message, so partial options never reach the
// caller.
TreeParse Failed(std::string error) { return {TreeOptions{}, std::move(error)}; }

}  // namespace

// Stops at the first "--". Only -r, --check, --gallery and --sarif select the tree commands, so
// --list or --include alone do not.
bool IsTreeRequest(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") return false;
    if (a == "-r" || a == "--recursive" || a == "--check" || a == "--gallery" || a.starts_with("--gallery=") ||
        a == "--sarif" || a.starts_with("--sarif="))
      return true;
  }
  return false;
}

TreeParse ParseTreeArguments(const std::vector<std::string>& args) {
  TreeParse parse;
  TreeOptions& o = parse.Options;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // After "--", and for any argument without a leading dash, the argument is a path, and paths
    // may repeat. "-" is refused because a tree is read from files.
    if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
      if (arg == "-") return Failed("a tree is read from files, not from standard input");
      o.Paths.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Help returns at once and leaves the later arguments unread. An unknown option before it has
    // already failed.
    if (arg == "-h" || arg == "--help") {
      o.Help = true;
      return parse;
    }
    // Maps each plain flag to its field. Giving a flag twice just sets it again.
    bool* flag = arg == "--list"                       ? &o.List
                 : arg == "--check"                    ? &o.Check
                 : arg == "-r" || arg == "--recursive" ? &o.Recursive
                 : arg == "--json"                     ? &o.Json
                 : arg == "--werror"                   ? &o.Werror
                 : arg == "-q" || arg == "--quiet"     ? &o.Quiet
                                                       : nullptr;
    if (flag != nullptr) {
      *flag = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    // The options that take a value. Any other dashed argument is an unknown option.
    static constexpr std::string_view kValued[] = {"--gallery", "--sarif", "--include", "--exclude",
                                                   "--display", "-j",      "--jobs"};
    bool valued = false;
    for (std::string_view v : kValued) valued |= name == v;
    if (!valued) return Failed("unknown option '" + name + "'");
    std::string value;
    if (equals != std::string::npos)
      value = arg.substr(equals + 1);
    else if (i + 1 < args.size())
      value = args[++i];
    else
      return Failed("option '" + name + "' needs a value");
    // An empty value, as in "--sarif=", is refused for every valued option.
    if (value.empty()) return Failed("option '" + name + "' needs a value");
    // --gallery and --sarif each name one output, so a second use is refused, while --include and
    // --exclude add to their lists.
    if (name == "--gallery" || name == "--sarif") {
      std::optional<std::string>& target = name == "--gallery" ? o.Gallery : o.Sarif;
      if (target) return Failed("option '" + name + "' given twice");
      target = value;
    } else if (name == "--include") {
      o.Include.push_back(value);
    } else if (name == "--exclude") {
      o.Exclude.push_back(value);
    } else if (name == "--display") {
      // "320x240" or "320X240" splits at the first x, giving w = 320 and h = 240. Text with no x,
      // or either side outside 1 to 65535, is refused.
      const std::size_t x = value.find_first_of("xX");
      const std::optional<int> w = x == std::string::npos ? std::nullopt : ParseCount(value.substr(0, x), 1, 65535);
      const std::optional<int> h = x == std::string::npos ? std::nullopt : ParseCount(value.substr(x + 1), 1, 65535);
      if (!w || !h) return Failed("--display wants WIDTHxHEIGHT (1 to 65535 each), not '" + value + "'");
      o.DisplayWidth = *w;
      o.DisplayHeight = *h;
    } else {
      // Only -j and --jobs reach this branch.
      const std::optional<int> jobs = ParseCount(value, 1, 1024);
      if (!jobs) return Failed(name + " wants a whole number from 1 to 1024, not '" + value + "'");
      o.Jobs = static_cast<unsigned>(*jobs);
    }
  }
  // These checks run after the loop on the final set, so the order of the arguments does not
  // matter. At least one command is needed, and each modifier needs its own command.
  if (!o.List && !o.Check && !o.Gallery) return Failed("give --list, --check or --gallery DIR");
  if (o.Paths.empty()) return Failed("no PATH given");
  if (o.Json && !o.List) return Failed("--json goes with --list");
  if (o.Sarif && !o.Check) return Failed("--sarif goes with --check");
  if (o.Werror && !o.Check) return Failed("--werror goes with --check");
  // In this loop only --display sets DisplayWidth, so a positive width means it was given.
  if (o.DisplayWidth > 0 && !o.Check) return Failed("--display goes with --check");
  return parse;
}

std::string TreeUsage() {
  return "Usage: quorvel-convert --list -r [--json] [options] PATH...\n"
         "       quorvel-convert --check [-r] [--sarif FILE] [--werror] [--display WxH] [options] PATH...\n"
         "       quorvel-convert --gallery DIR [-r] [options] PATH...\n"
         "\n"
         "Finds every picture held in the C and C++ sources of whole trees (each file read once,\n"
         "on every processor) and lists them, checks them or shows them on one page. The\n"
         "commands may be given together; the tree is read once. Arrays whose format and size\n"
         "the source states are all taken; one whose size is guessed only from 64 bytes on, and\n"
         "not a string (in code most small arrays and strings are tables and texts).\n"
         "\n"
         "  --list          one line a picture, sorted by path and line:\n"
         "                  PATH:LINE: NAME FORMAT WxH (where format and size came from)\n"
         "  --json          --list as JSON Lines, one object a picture\n"
         "  --check         diagnostics as compilers print them:\n"
         "                  PATH:LINE:COL: error|warning: TEXT [CHECK]\n"
         "  --sarif FILE    --check's findings also as a SARIF 2.1.0 log\n"
         "  --werror        warnings count as errors for the exit status\n"
         "  --display WxH   --check: pictures larger than a WxH display are warned about\n"
         "  --gallery DIR   writes DIR/index.html and DIR/thumbs/*.png: every picture with its\n"
         "                  path, line, name, format and size (no server or script needed)\n"
         "  -r, --recursive walk the folders given; hidden folders and build folders (build,\n"
         "                  build-*, cmake-build-*, CMakeFiles, node_modules, __pycache__)\n"
         "                  are skipped, symbolic links are followed, each folder and file once\n"
         "  --include GLOB  read the files whose name (or, for a GLOB with '/', path) matches;\n"
         "                  may be repeated (default: *.c *.h *.cc *.cpp *.hpp *.ino *.xbm *.xpm)\n"
         "  --exclude GLOB  leave out files and folders whose name (or path) matches\n"
         "  -j, --jobs N    read N files at once (default: every usable processor)\n"
         "  -q, --quiet     no notes on standard error about files that are skipped\n"
         "\n"
         "Checks: size-exceeds-data, size-leaves-unused, lvgl-data-size, lvgl-stride,\n"
         "lvgl-missing-stride, lvgl-version-mix, lvgl-format-payload, not-const, duplicate-pixels, larger-than-display,\n"
         "unreadable.\n"
         "\n"
         "Exit status: --check: 0 clean, 1 an error was found (with --werror, or a warning);\n"
         "--list and --gallery: 0 done, 3 a file could not be read or written; 2 usage error.\n";
}

}  // namespace quorvel
