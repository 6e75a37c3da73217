// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvel {

/// For each span of `spanBytes` bytes from `begin` up to begin + bytes (the last one shorter
/// where it ends there): true where the system tells that no page under the span was ever
/// touched (never read nor written), so that it reads as zeros and costs no memory yet. Where
/// the system cannot tell (not Linux, or its page map cannot be read), every span is false.
std::vector<bool> UntouchedSpans(const void* begin, std::int64_t bytes, std::int64_t spanBytes);

}  // namespace quorvel
