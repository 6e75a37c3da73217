// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string_view>

#include "AsciiSourceCheck.h"
#include "HexByteScanner.h"
#include "HexScanner.h"
#include "LowByteStore.h"
#include "ValueStore.h"

namespace quorvel {

/// The part of a source after one of its separators, judged and scanned on its own (by a
/// second thread, while the part before is read), into a store of its own, to be appended to
/// the pass over the part before (ByteCompilePass::Append). A separator ends every token, so the
/// scan after it starts as a scan at the start of a text does; only where its values go, after
/// the first part's, is known at the end.
template <class Store>
class BasicByteTailScan {
 public:
  BasicByteTailScan();

  /// Judges and scans the next bytes of the part. False when they make the source not
  /// eligible (see AsciiSourceCheck); nothing more is taken then.
  bool Feed(std::string_view bytes);

  /// The end of the part.
  void Finish() { result_ = scanner_.Finish(); }

  /// Whether every byte fed qualifies.
  bool Eligible() const { return check_.Eligible(); }
  /// What Finish found: the separators met; the first min(Separators, MaxValues) values are
  /// in Values().
  const ScanResult& Result() const { return result_; }
  const StoreEntry<Store>* Values() const { return store_->ValueBuffer; }
  /// The length of the part in the scanned text (lone line breaks grown to CR LF).
  std::uint64_t ScannedLength() const { return check_.ScannedLength(); }

private:
  // Allocated but not zeroed: only the pages of the entries scanned are ever touched.
 std::unique_ptr<Store> store_;
 AsciiSourceCheck check_{false};
 BasicHexByteScanner<Store> scanner_;
 ScanResult result_;
};

using ByteTailScan = BasicByteTailScan<ValueStore>;

}  // namespace quorvel
