// SPDX-License-Identifier: GPL-3.0-or-later
#include "ByteTailScan.h"

namespace quorvel {

template <class Store>
BasicByteTailScan<Store>::BasicByteTailScan() : store_(new Store), scanner_(*store_) {}

template <class Store>
bool BasicByteTailScan<Store>::Feed(std::string_view bytes) {
  if (!check_.Feed(bytes)) return false;
  scanner_.Feed(bytes);
  return true;
}

template class BasicByteTailScan<ValueStore>;
template class BasicByteTailScan<LowByteStore>;

}  // namespace quorvel
