// SPDX-License-Identifier: GPL-3.0-or-later
#include "PassLog.h"

#include <string>

#include "CompilePass.h"
#include "ValueStore.h"

namespace quorvel::passlog {

// Each LogLine call writes one line; an empty string gives a blank line.
void Banner(OperationLog& log) {
  log.LogLine("");
  log.LogLine("---------------------------------------------------- ");
  log.LogLine("- Quorvel hex literal parser v0.6.0 ");
  log.LogLine("- Written by the Quorvel developers ");
  log.LogLine("");
  log.LogLine("- Initializing Engine ... ");
}

void Cleared(OperationLog& log) {
  log.LogLine("- Checked buffer " + std::to_string(ClearedValues) + " bytes was cleared.");
  log.LogLine("- Checking source code .. ");
}

// LogMessage frames this with a blank line before and after, under the emergency prefix.
void EmptySource(OperationLog& log) { log.LogMessage(lsEmergency, "There is no source availed to do check."); }

void Loading(OperationLog& log) {
  log.LogLine("- Parsed code loads on memory ... ");
  log.LogLine("- It may be takes long time if data size is large ! ");
}

// The blank line comes first; scannedLength is printed in decimal through std::to_string.
void Merged(OperationLog& log, std::uint64_t scannedLength) {
  log.LogLine("");
  log.LogLine("- Merged data size is " + std::to_string(scannedLength) + " bytes.");
  log.LogLine("- It will be do parsing for image data. ");
  log.LogLine("- It also may be takes long time if data size is large !!");
}

void AfterScan(OperationLog& log, const ScanResult& scan, std::int32_t valueCount) {
  // The notice is written only where Dropped() says so, and its text is built from the scan's
  // Separators.
  if (scan.Dropped()) log.LogLine(DroppedValuesNotice(scan.Separators));
  log.LogLine("- Parsing progress succefuly finished .");
  // valueCount, not the scanned length, is the total reported here.
  log.LogLine("- Total Data size is " + std::to_string(valueCount) + "bytes.");
  log.LogLine("");
}

}  // namespace quorvel::passlog
