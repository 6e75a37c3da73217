// SPDX-License-Identifier: GPL-3.0-or-later
#include "HexByteScanner.h"

#include <algorithm>
#include <cstring>

namespace quorvel {

template <class Store>
void BasicHexByteScanner<Store>::Feed(std::string_view bytes) {
  if (bytes.empty()) return;  // its data may be null, which memcpy must not be given
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  if (pendingSize_ != 0) {
    const std::size_t take = std::min(kBlockBytes - pendingSize_, left);
    std::memcpy(pending_ + pendingSize_, p, take);
    pendingSize_ += take;
    p += take;
    left -= take;
    if (pendingSize_ < kBlockBytes) return;
    hexscan::ScanByteBlocks(state_, pending_, 1, store_, classifier_);
    pendingSize_ = 0;
  }
  const std::size_t whole = left / kBlockBytes;
  if (whole != 0) hexscan::ScanByteBlocks(state_, p, whole, store_, classifier_);
  pendingSize_ = left % kBlockBytes;
  std::memcpy(pending_, p + whole * kBlockBytes, pendingSize_);
}

template <class Store>
ScanResult BasicHexByteScanner<Store>::Finish() {
  if (pendingSize_ != 0) {
    // Byte 0 is of no class: the padding neither opens, collects nor closes anything.
    std::memset(pending_ + pendingSize_, 0, kBlockBytes - pendingSize_);
    hexscan::ScanByteBlocks(state_, pending_, 1, store_, classifier_);
    pendingSize_ = 0;
  }
  return ScanResult::Of(state_.Separators);
}

template class BasicHexByteScanner<ValueStore>;
template class BasicHexByteScanner<LowByteStore>;

}  // namespace quorvel
