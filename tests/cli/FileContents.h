#pragma once

#include <string>

#include "TempFolder.h"

/// Reads the bytes of a file; false when it cannot be read.
bool ReadFile(const std::string& path, std::string& bytes);
bool FileExists(const std::string& path);
