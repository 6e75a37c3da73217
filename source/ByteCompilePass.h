// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "AsciiSourceCheck.h"
#include "ByteTailScan.h"
#include "HexByteScanner.h"
#include "LowByteStore.h"
#include "OperationLog.h"
#include "ValueStore.h"

namespace quorvel {

/// The Compile pass over a source's bytes, skipping the editor's UTF-16 text, where that gives
/// the same outcome: when AsciiSourceCheck finds the bytes eligible (all ASCII, no NUL, no RTF
/// document). Then, for RunCompilePass over DecodeSourceBytes(bytes), it leaves the same
/// entries, ValueCount and return value, and writes the same log lines ("Merged data size"
/// counting the CR or LF each lone line break gains), except that store.SourceText is left
/// empty. Such bytes can raise no conversion error. Returns nothing, and touches neither the
/// store nor the log, when the bytes are not eligible: the caller takes the UTF-16 way. Leaves
/// IsParsed to the caller.
std::optional<bool> RunCompilePassOnBytes(ValueStore& store, std::string_view bytes, OperationLog& log);
/// The same pass keeping the low bytes alone.
std::optional<bool> RunCompilePassOnBytes(LowByteStore& store, std::string_view bytes, OperationLog& log);

/// The same pass over a source fed in pieces as it is read, so that the whole source is never
/// held. Each piece is judged, then scanned into the store; the log lines wait for Finish.
/// Until then every change to the store can be undone (Abandon): a source that turns out not
/// eligible, or a read that fails, leaves the store as it was.
///
/// `Store` is ValueStore, or LowByteStore for the low bytes alone (which has no SourceText to
/// empty).
template <class Store>
class BasicByteCompilePass {
 public:
  explicit BasicByteCompilePass(Store& store) : store_(store), scanner_(store) {}

  /// Judges and scans the next bytes. False when they make the source not eligible; nothing
  /// of them is scanned then, and the pass can only be abandoned.
  bool Feed(std::string_view bytes);

  /// The rest of the source, after the last byte fed (a separator), scanned apart and
  /// finished: its values follow this pass's at Finish. False, and nothing appended, when the
  /// rest is not eligible. The tail must outlive Finish.
  bool Append(const BasicByteTailScan<Store>& tail);

  /// The end of the source, eligible so far: finishes the scan, sets ValueCount, empties
  /// SourceText, writes the pass's log lines and returns what RunCompilePassOnBytes would.
  /// False (an empty source) after a Feed of nothing but empty pieces, or none.
  bool Finish(OperationLog& log);

  /// Puts back every entry, and nothing else was touched, as before the first Feed. For a pass
  /// that will not Finish: the source is not eligible, or reading it failed.
  void Abandon();

private:
  void Begin();
  void SecureEntries(std::int64_t end);

  Store& store_;
  AsciiSourceCheck check_;
  BasicHexByteScanner<Store> scanner_;
  bool begun_ = false;
  // Entries [0, secured_) are zero or saved in saved_ (pages with something in them, as the
  // pass found them), so that Abandon can put them back.
  std::int64_t secured_ = 0;
  std::vector<std::int32_t> savedPages_;  // page indexes
  std::vector<StoreEntry<Store>> saved_;  // their entries, a page after another
  const BasicByteTailScan<Store>* tail_ = nullptr;
};

using ByteCompilePass = BasicByteCompilePass<ValueStore>;

}  // namespace quorvel
