// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorvel {

/// What one quorvel-convert run is asked to do, as read from its arguments.
struct ConvertOptions {
  std::string Source;                // the first SOURCE: a file name, or "-" for standard input
  std::vector<std::string> Sources;  // every SOURCE in the order given (one unless OutDir is set)
  std::string WidthText = "256";     // the width edit's text, exactly as given (may be empty)
  std::string HeightText = "256";    // the height edit's text, exactly as given (may be empty)
  std::optional<std::string> BmpFile;
  std::optional<std::string> TexFile;
  std::optional<std::string> PngFile;
  // With an output folder, --bmp, --png and --tex name no file: each asks for its kind of file
  // for every source, named after the source inside OutDir.
  std::optional<std::string> OutDir;
  bool WriteBmp = false;
  bool WriteTex = false;
  bool WritePng = false;
  unsigned Jobs = 0;  // conversions at once with OutDir; 0: as many as the usable cores
  bool Quiet = false;
  bool Help = false;     // -h/--help met: print the usage and do nothing else
  bool Version = false;  // --version met: print the version and do nothing else

  bool AnyOutput() const { return BmpFile || TexFile || PngFile || WriteBmp || WriteTex || WritePng; }
};

/// The outcome of reading the arguments: the options, or a usage error.
struct ArgumentParse {
  ConvertOptions Options;
  std::string Error;  // empty when the arguments are usable
};

/// Reads the arguments (without the program name) left to right. Options take their value
/// as the next argument or after "=" ("--width 64", "--width=64"); a later --width or --height
/// replaces an earlier one; "--" ends the options; "-" alone is a SOURCE. The first -h/--help
/// or --version ends the reading with Help or Version set, whatever follows. Errors: an unknown
/// option, a missing value (the next argument being one of the options counts as missing:
/// "--bmp --tex x.tex" forgot the bitmap's name), an output option given twice, a second
/// SOURCE, no SOURCE, no output file.
/// With --out-dir DIR anywhere before "--" (not as another option's value), --bmp, --png and
/// --tex take no value, any number of SOURCEs may follow, and --jobs N (N >= 1) is accepted;
/// the output names, "-" and clashes between sources are for PlanBatch to judge.
ArgumentParse ParseConvertArguments(const std::vector<std::string>& args);

/// The text -h/--help prints.
std::string ConvertUsage();

}  // namespace quorvel
