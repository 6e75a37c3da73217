// SPDX-License-Identifier: GPL-3.0-or-later
#include "ByteTailScan.h"

namespace quorvel {

ByteTailScan::ByteTailScan() : store_(new ValueStore), scanner_(*store_) {}

bool ByteTailScan::Feed(std::string_view bytes) {
  if (!check_.Feed(bytes)) return false;
  scanner_.Feed(bytes);
  return true;
}

}  // namespace quorvel
