// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

/// What one in-process run of the converter gave back.
struct ConvertRun {
  int Code = -1;
  std::string Out;  // standard output
  std::string Err;  // standard error
};

/// Runs the converter on the arguments, with `input` as standard input.
ConvertRun RunConvert(const std::vector<std::string>& args, const std::string& input = {});
