// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "TreeScan.h"

namespace quorvel {

/// Writes the diagnostics as a SARIF 2.1.0 log of one run: the tool with every check as a
/// rule, and one result a diagnostic with its rule, level, message and place (the path as a
/// relative URI reference, or a file: URI for an absolute path; line and column, the column
/// counted in characters).
void WriteSarif(std::ostream& out, const std::vector<Diagnostic>& diagnostics, const std::string& toolVersion);

/// A path as a URI reference: unreserved characters and '/' as they are, anything else
/// percent-encoded; an absolute path as a file: URI; a leading "./" left out.
std::string PathUri(const std::string& path);

}  // namespace quorvel
