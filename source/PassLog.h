// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "HexScanner.h"
#include "OperationLog.h"

// The progress lines of a Compile pass, shared by the pass over the editor's text and the pass
// over a source's bytes, which must write the same lines in the same order.
namespace quorvel::passlog {

/// The banner, up to "- Initializing Engine ... ".
void Banner(OperationLog& log);
/// The store's reset and "- Checking source code .. ".
void Cleared(OperationLog& log);
/// The emergency message of an empty source.
void EmptySource(OperationLog& log);
/// The two lines before the scanned text is made.
void Loading(OperationLog& log);
/// The lines between the scanned text, of this length, and the scan.
void Merged(OperationLog& log, std::uint64_t scannedLength);
/// The dropped-values notice where the scan had one, and the totals.
void AfterScan(OperationLog& log, const ScanResult& scan, std::int32_t valueCount);

}  // namespace quorvel::passlog
