// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

#include "Declarations.h"

namespace quorvel::csource {

/// Reads the declarations of a C or C++ source without running or including anything:
/// arrays (with #if blocks inside an initializer giving one variant per branch), arrays of
/// strings, struct initializers with their nested arrays, scalars, defines and comments. Every
/// offset is a byte offset into text, which must stay alive as long as offsets are used.
/// Line splices (a backslash before a line break) are taken out first and lone CRs end lines,
/// as a compiler reads them; offsets and lines still count in text as it is written.
/// Time is linear in the text; memory is the values found (two 32-bit words each) plus the
/// comments and names. Texts of 4 GiB or more are refused (Problems says so).
SourceDeclarations ReadCSource(std::string_view text);

}  // namespace quorvel::csource
