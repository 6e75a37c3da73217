#pragma once

#include <cstdint>
#include <string>

namespace quorvel::bench {

/// A C array of `literals` hex literals ("0x3f, "), `perLine` to a line (0: all on one
/// line), as an xxd-style texture export looks. The values follow a fixed pattern.
std::string GenerateCSource(std::int64_t literals, int perLine);

}  // namespace quorvel::bench
