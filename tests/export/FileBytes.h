// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TempFolder.h"

/// The file's bytes, or nothing when it cannot be read as a file.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
