#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorvel {

/// What one quorvel-convert run is asked to do, as read from its arguments.
struct ConvertOptions {
  std::string Source;              // a file name, or "-" for standard input
  std::string WidthText = "256";   // the width edit's text, exactly as given (may be empty)
  std::string HeightText = "256";  // the height edit's text, exactly as given (may be empty)
  std::optional<std::string> BmpFile;
  std::optional<std::string> TexFile;
  std::optional<std::string> PngFile;
  bool Quiet = false;
  bool Help = false;     // -h/--help met: print the usage and do nothing else
  bool Version = false;  // --version met: print the version and do nothing else

  bool AnyOutput() const { return BmpFile || TexFile || PngFile; }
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
ArgumentParse ParseConvertArguments(const std::vector<std::string>& args);

/// The text -h/--help prints.
std::string ConvertUsage();

}  // namespace quorvel
