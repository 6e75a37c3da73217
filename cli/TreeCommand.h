// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quorvel {

/// Runs quorvel-convert's tree commands over their arguments (IsTreeRequest holds): walks the
/// paths, reads every file once on up to --jobs threads, and lists (on `out`, streamed in the
/// order of the paths), checks (diagnostics on `out` once the whole tree is read, sorted by path,
/// line and column; --sarif FILE besides) and draws (--gallery DIR) the pictures. Files that
/// cannot be read, and those that are no text, are reported on `err` one by one; the run goes
/// on. Returns a ConvertExit status; --check gives 1 when an error (with --werror, a warning)
/// was found.
int RunTreeRequest(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace quorvel
