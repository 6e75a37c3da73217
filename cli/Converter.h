// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace quorvel {

/// quorvel-convert's exit status.
enum ConvertExit : int {
  ConvertDone = 0,
  ConvertNothingDrawn = 1,  // empty source, a conversion error, or too little memory (message on the error stream)
  ConvertUsageError = 2,    // unknown option, no SOURCE, no output asked for, outputs over the source or each other
  ConvertFileError = 3,     // a file could not be read or written (the message names it and why)
};

/// One run of quorvel-convert over its arguments (without the program name): the source is
/// loaded as Load From File loads it (from `in` for "-"), compiled as [ Compile ] compiles it,
/// drawn as View Texture draws it onto a fresh surface that is all black first, and saved by
/// the writers of [ Save as bitmap ] and [ Save To Texuture ] (and as PNG), in the order
/// --bmp, --png, --tex; the first failure ends the run. The operation log goes to `err`
/// unless quiet, one line per "\n", followed by any error message; `out` gets only the text
/// of --help and --version (a failure to write it is a file error). Works on a store of its own
/// that keeps the low byte of every value (all that the outputs read), kept from run to run as
/// the windowed program keeps Store(), so runs in one process follow each other as Compiles in
/// one window do.
/// With --out-dir, every SOURCE is converted so on a store of its own that is as fresh as a new
/// process's (never Store()), --jobs N at once, each source's log and message reaching `err`
/// as one block in the order of the sources; the status is the highest of theirs (see
/// ConvertUsage for the refusals that end such a run before it starts).
/// Before anything is read or written, outputs are refused that are the source itself (by
/// device and inode: a link or a hard link to it too) or one file twice. Each output replaces
/// its file only once whole (ReplacingFileSink): on any failure the old file stays.
int RunConverter(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

/// The same, with SOURCE "-" read from the descriptor (the program's standard input); a
/// negative descriptor stands for a standard input that was closed at start.
int RunConverter(const std::vector<std::string>& args, int inputDescriptor, std::ostream& out, std::ostream& err);

}  // namespace quorvel
