// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "TempFolder.h"

/// Reads the bytes of a file; false when it cannot be read.
bool ReadFile(const std::string& path, std::string& bytes);
bool FileExists(const std::string& path);
/// The bytes of a file, or "" when it cannot be read.
std::string ReadOrEmpty(const std::string& path);

/// A C array of `pixels` triples, pixel k = ((k + seed) mod 256, k div 256 mod 256, 0x55),
/// four triples a line.
std::string GeneratedSource(int pixels, int seed = 0);

/// Two whole pixels.
inline constexpr const char* kSmallSource = "{ 0x10, 0x20, 0x30, 0x40, 0x50, 0x60 }";
