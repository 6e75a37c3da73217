// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "OperationLog.h"

/// An operation log that keeps its lines for the test to read.
class RecordingLog : public quorvel::OperationLog {
public:
  void LogLine(std::string text) override { Lines.push_back(std::move(text)); }
  std::vector<std::string> Lines;
};
