// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramArguments.h"

namespace quorvel {

// Reads every argument in one pass. The options flag turns off option matching after "--", and
// only the first usage error is kept. For {"a.c", "-x", "b.c"}, File is "a.c" and Error is
// "unknown option '-x'": the extra "b.c" finds Error already set and changes nothing.
ProgramArguments ProgramArguments::Parse(const std::vector<std::string>& args) {
  ProgramArguments parsed;
  bool options = true;
  for (const std::string& arg : args) {
    // Help and version return at once, so nothing after them is read. {"--help", "-x"} gives Help
    // with no Error, while {"-x", "--help"} gives Help with Error already set from "-x".
    if (options && (arg == "-h" || arg == "--help")) {
      parsed.Help = true;
      return parsed;
    }
    if (options && arg == "--version") {
      parsed.Version = true;
      return parsed;
    }
    // After "--", every argument counts as FILE, even "-h" or a second "--".
    if (options && arg == "--") {
      options = false;
    } else if (options && arg == "--arrays") {
      parsed.Arrays = true;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      if (parsed.Error.empty()) parsed.Error = "unknown option '" + arg + "'";
    } else if (parsed.File.empty()) {
      parsed.File = arg;
    } else if (parsed.Error.empty()) {
      parsed.Error = "one FILE at most ('" + parsed.File + "', then '" + arg + "')";
    }
  }
  return parsed;
}

std::string ProgramUsage() {
  return "Usage: quorvel [options] [FILE]\n"
         "       quorvel --arrays [FILE]\n"
         "\n"
         "Shows a texture kept in C or C++ source as a picture: paste or load a C array of\n"
         "hexadecimal literals (24-bit RGB888, one literal per colour component), press\n"
         "[ Compile ], and every triple becomes one pixel in the Rendered window. The\n"
         "drawing saves as a Windows BMP file, the texture as a raw .tex file.\n"
         "\n"
         "FILE is loaded into the source editor at start-up as Load From File loads it: C,\n"
         "C++ or header text in UTF-8 or Windows-1252, or an RTF document, whose visible\n"
         "text is used.\n"
         "\n"
         "When FILE holds a picture its source describes in another layout than the bytes\n"
         "[ Compile ] reads (an LVGL image, RGB565, a monochrome or indexed bitmap, XBM,\n"
         "XPM, a PNG kept as bytes, ...), it opens in the Arrays workspace instead, which\n"
         "shows the picture beside its source. A picture file (PNG, BMP, GIF, JPEG, PNM,\n"
         "TGA) is offered for conversion to C source there.\n"
         "\n"
         "Options:\n"
         "      --arrays    open the Arrays workspace, on FILE when one is given\n"
         "  -h, --help      show this text and exit\n"
         "      --version   show the version and exit\n"
         "Qt's own options are taken as well, for example -platform NAME or -display NAME.\n"
         "\n"
         "The windows need a display. Where there is none, start Quorvel in a virtual one:\n"
         "xvfb-run -a quorvel. quorvel-convert does the same work from the command line.\n"
         "\n"
         "Exit status:\n"
         "  0  the windows were closed, or Exit was pressed\n"
         "  1  there is no display to open the windows on\n"
         "  2  usage error: an unknown option, more than one FILE\n";
}

// QUORVEL_VERSION is concatenated as a C string, so it must expand to one. The text ends in a
// newline like the usage text.
std::string ProgramVersion() { return std::string("quorvel ") + QUORVEL_VERSION + "\n"; }

}  // namespace quorvel
