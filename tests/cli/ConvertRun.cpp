// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConvertRun.h"

#include <sstream>

#include "Converter.h"

// The input string becomes the converter's standard input and both output streams are string
// buffers, so a test compares exact texts without starting a process.
ConvertRun RunConvert(const std::vector<std::string>& args, const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out, err;
  ConvertRun run;
  run.Code = quorvel::RunConverter(args, in, out, err);
  run.Out = out.str();
  run.Err = err.str();
  return run;
}
