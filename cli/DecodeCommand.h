// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "ImageFinder.h"

namespace quorvel {

/// Runs quorvel-convert's --list or --decode over its arguments (IsDecodeRequest holds):
/// reads the source as bytes, finds its arrays, lists them on `out` or draws one into the
/// --png and --bmp files. Messages go to `err`. Returns a ConvertExit status.
int RunDecodeRequest(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

/// One line about a candidate: "rgb565 96x72 stride 192 (format: ...; size: ...) confidence 0.95".
std::string DescribeCandidate(const pixels::ImageCandidate& c);

}  // namespace quorvel
