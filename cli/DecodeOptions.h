// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorvel {

/// A run of quorvel-convert that reads image arrays (--list or --decode) rather than compiling.
struct DecodeOptions {
  enum class Mode { List, Decode };
  Mode Command = Mode::List;
  std::string Source;  ///< a file name, or "-" for standard input
  bool Json = false;
  std::optional<std::string> PngFile;
  std::optional<std::string> BmpFile;
  std::string Format = "auto";  ///< "auto" or the table's name of the format asked for
  std::string FormatNote;       ///< what an LVGL spelling of --format was read as, for standard error
  std::string Array;            ///< "" = the largest image-like array
  int Width = 0;                ///< 0 = found
  int Height = 0;
  int StrideBytes = 0;
  bool Quiet = false;  ///< -q/--quiet: nothing on standard error but failures
  bool Help = false;
};

struct DecodeParse {
  DecodeOptions Options;
  std::string Error;  ///< empty when usable
};

/// Whether the arguments ask for --list or --decode (before any "--").
bool IsDecodeRequest(const std::vector<std::string>& args);

/// Reads the arguments of a --list or --decode run: "--list SOURCE" / "--decode SOURCE" (or
/// SOURCE elsewhere), --json, --png FILE, --bmp FILE, --format NAME, --array NAME, --width N,
/// --height N, --stride BYTES, -o FILE (a bitmap for a name ending .bmp, else a PNG); values
/// after a blank or "=". --format takes the names ResolveFormatName knows. --decode without an
/// output writes NAME.png (see RunDecodeRequest). Errors: both modes, an unknown option or
/// format (with the nearest name), a number that is no whole number from 1 to 65535 (stride: 1
/// to 2^30), no SOURCE, a second output of one kind, options of the other mode.
DecodeParse ParseDecodeArguments(const std::vector<std::string>& args);

/// The help text of these two modes.
std::string DecodeUsage();

}  // namespace quorvel
