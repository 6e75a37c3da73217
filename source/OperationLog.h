// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

/// Severity of a framed log message; stored in one byte.
enum TLogSeverity : std::uint8_t { lsWarning = 0, lsError = 1, lsFatalError = 2, lsEmergency = 3 };

/// The operation log: plain lines of ANSI text, only ever appended.
class OperationLog {
public:
  virtual ~OperationLog() = default;

  /// Appends one line (the text may be empty).
  virtual void LogLine(std::string text) = 0;

  /// An empty line, the severity's prefix followed by the text, an empty line. A severity
  /// outside the four writes the two empty lines only.
  void LogMessage(TLogSeverity severity, std::string text);

  /// "[WARNNING] : ", "[ERROR] : ", "[FATAL ERROR] : ", "[EMERGENCY ERROR] : ", or nullptr.
  static const char* SeverityPrefix(TLogSeverity severity);
};

}  // namespace quorvel
