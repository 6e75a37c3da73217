#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace quorvel {

/// quorvel-convert's exit status.
enum ConvertExit : int {
  ConvertDone = 0,
  ConvertNothingDrawn = 1,  // empty source, or a conversion error (message on the error stream)
  ConvertUsageError = 2,    // unknown option, no SOURCE, no output asked for
  ConvertFileError = 3,     // a file could not be read or written (the message names it and why)
};

/// One run of quorvel-convert over its arguments (without the program name): the source is
/// loaded as Load From File loads it (from `in` for "-"), compiled as [ Compile ] compiles it,
/// drawn as View Texture draws it onto a fresh surface that is all black first, and saved by
/// the writers of [ Save as bitmap ] and [ Save To Texuture ] (and as PNG), in the order
/// --bmp, --png, --tex; the first failure ends the run. The operation log goes to `err`
/// unless quiet, one line per "\n", followed by any error message; `out` gets only the text
/// of --help and --version. Works on Store(), as the windowed program does, so runs in one
/// process follow each other as Compiles in one window do.
int RunConverter(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace quorvel
