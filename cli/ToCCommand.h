// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "PictureSource.h"

namespace quorvel {

/// What one quorvel-convert --to-c run is asked to do.
struct ToCOptions {
  std::string Picture;                // a file name, or "-" for standard input
  std::string Output;                 // the C file, or "-" for standard output
  std::optional<std::string> Format;  // the table's name; nothing: the layout's own (rgb888; lvgl rgb565; xbm mono-lsb)
  std::string FormatNote;             // what an LVGL spelling of --format was read as
  std::optional<std::string> Name;    // nothing: made from the picture's file name
  csource::PictureSourceRequest Request;
  bool Quiet = false;
  bool Help = false;
};

/// The outcome of reading the arguments: the options, or a usage error.
struct ToCParse {
  ToCOptions Options;
  std::string Error;  // empty when the arguments are usable
};

/// Whether the arguments ask for --to-c (before any "--").
bool IsToCRequest(const std::vector<std::string>& args);

/// Reads the --to-c arguments (without the program name), as the other options are read:
/// a value as the next argument or after "=", a later option replacing an earlier one, "--"
/// ending the options, "-" alone naming standard input.
ToCParse ParseToCArguments(const std::vector<std::string>& args);

/// The text --to-c --help prints.
std::string ToCUsage();

/// quorvel-convert --to-c: decodes the picture (PNG, BMP, GIF, JPEG, PNM, TGA) and writes it
/// as C source. The source goes to the file (to `out` for "-"); notes about composited alpha
/// and reduced colours, and any error, go to `err`. Exit status as ConvertExit: 1 for a
/// picture that does not decode or cannot be written in the format and layout asked for.
int RunToC(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace quorvel
