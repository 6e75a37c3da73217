// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace quorvel::bench {

/// A C array of `literals` hex literals ("0x3f, "), `perLine` to a line (0: all on one
/// line), as an xxd-style texture export looks. The values follow a fixed pattern.
std::string GenerateCSource(std::int64_t literals, int perLine);

/// What `xxd -i NAME` writes for a width x height RGB888 texture whose every channel varies
/// (twelve literals a line, then the length variable): 77.6 MB at 2048 x 2048.
std::string GenerateXxdSource(const std::string& name, int width, int height);

}  // namespace quorvel::bench
