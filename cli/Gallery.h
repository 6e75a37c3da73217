// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "TreeScan.h"

namespace quorvel {

/// Writes the gallery's index.html: every picture of the files (thumbnails already written
/// below the gallery folder by ScanFile) with its path, line, name, format and size. Links are
/// relative (sourceLinks[i] is file i as seen from the folder), so the folder opens from disk in
/// any browser, without a server and without scripts.
void WriteGalleryPage(std::ostream& out, const std::vector<FileScan>& files,
                      const std::vector<std::string>& sourceLinks);

/// Text for HTML: & < > " ' as entities.
std::string HtmlEscaped(const std::string& text);

}  // namespace quorvel
