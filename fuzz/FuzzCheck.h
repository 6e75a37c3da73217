// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <cstdlib>

namespace quorvel::fuzz {

/// Ends the run as a crash, so that libFuzzer saves the input, when a property does not hold.
inline void Require(bool holds, const char* property) { if (!holds) { std::fprintf(stderr, "property broken: %s\n", property); std::abort(); } }

}  // namespace quorvel::fuzz
