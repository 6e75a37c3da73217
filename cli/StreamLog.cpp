// SPDX-License-Identifier: GPL-3.0-or-later
#include "StreamLog.h"

namespace quorvel {

void StreamLog::LogLine(std::string text) {
  if (quiet_) return;
  out_ << text << '\n';
  out_.flush();
}

}  // namespace quorvel
