// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string>

#include "OperationLog.h"

namespace quorvel {

/// The operation log of the batch converter: each line, as its bytes, followed by "\n" on a
/// stream (standard error), flushed at once so a slow pass shows its progress. A quiet log
/// drops every line.
class StreamLog : public OperationLog {
public:
  StreamLog(std::ostream& out, bool quiet) : out_(out), quiet_(quiet) {}

  void LogLine(std::string text) override;

private:
  std::ostream& out_;
  bool quiet_;
};

}  // namespace quorvel
