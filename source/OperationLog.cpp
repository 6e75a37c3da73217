// SPDX-License-Identifier: GPL-3.0-or-later
#include "OperationLog.h"

namespace quorvel {

// Reached only for a byte outside the four enumerators, which the switch does not cover.
const char* OperationLog::SeverityPrefix(TLogSeverity severity) {
  switch (severity) {
    case lsWarning: return "[WARNNING] : ";
    case lsError: return "[ERROR] : ";
    case lsFatalError: return "[FATAL ERROR] : ";
    case lsEmergency: return "[EMERGENCY ERROR] : ";
  }
  return nullptr;
}

void OperationLog::LogMessage(TLogSeverity severity, std::string text) {
  LogLine("");
  // Testing the pointer first keeps a null prefix out of the string concatenation.
  if (const char* prefix = SeverityPrefix(severity)) LogLine(prefix + text);
  LogLine("");
}

}  // namespace quorvel
