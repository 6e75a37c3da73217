// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "HexScanKernels.h"
#include "HexScanner.h"
#include "LowByteStore.h"
#include "ValueStore.h"

namespace quorvel {

/// The scan of ScanHexLiterals over a source's bytes, fed in pieces of any size as they are
/// read: a token, a "0x" or a CR LF may straddle two pieces. The values go to the store as the
/// scan of the same text as UTF-16 units would store them, provided every byte is ASCII (a byte
/// >= 0x80 is of no class here, unlike the character it stands for). Raises nothing: an ASCII
/// token is always a hexadecimal number. Touches neither ValueCount nor IsParsed. `Store` is
/// ValueStore, or LowByteStore for the low bytes alone.
template <class Store>
class BasicHexByteScanner {
 public:
  explicit BasicHexByteScanner(Store& store, hexscan::Classifier classifier = hexscan::Fastest())
      : store_(store), classifier_(classifier) {}

  /// Scans the next bytes. The last bytes of a piece that make no whole block of 64 wait for
  /// the next piece (or Finish).
  void Feed(std::string_view bytes);

  /// Scans what is left; the result covers every byte fed.
  ScanResult Finish();

  /// The highest entry index, plus one, that the next Feed of `size` bytes may write: the
  /// separators so far plus every byte waiting or coming.
  std::int64_t WriteBound(std::size_t size) const {
    return state_.Separators + static_cast<std::int64_t>(pendingSize_ + size);
  }

private:
  static constexpr std::size_t kBlockBytes = 64;

  Store& store_;
  hexscan::Classifier classifier_;
  hexscan::ByteScanState state_;
  char pending_[kBlockBytes] = {};
  std::size_t pendingSize_ = 0;
};

using HexByteScanner = BasicHexByteScanner<ValueStore>;

}  // namespace quorvel
