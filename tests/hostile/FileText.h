// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "TempFolder.h"

/// The whole content of a file, or "<missing>" when there is no such file.
std::string FileText(const std::string& path);
/// Creates or replaces a file with the given bytes.
void WriteText(const std::string& path, const std::string& bytes);
