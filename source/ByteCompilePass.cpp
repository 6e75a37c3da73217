// SPDX-License-Identifier: GPL-3.0-or-later
#include "ByteCompilePass.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "PassLog.h"

namespace quorvel {

namespace {

constexpr std::int64_t kSecureStep = std::int64_t{1} << 20;

/// The log lines and the count of a completed pass over bytes whose scanned text is `length`
/// units long, as the pass over the editor's text writes them (the scan itself logs nothing).
template <class Store>
bool EndBytePass(Store& store, OperationLog& log, std::uint64_t length, const ScanResult& scan) {
  passlog::Banner(log);
  if constexpr (std::is_same_v<Store, ValueStore>) std::u16string().swap(store.SourceText);
  passlog::Cleared(log);
  if (length == 0) {
    passlog::EmptySource(log);
    return false;
  }
  passlog::Loading(log);
  passlog::Merged(log, length);
  store.ValueCount = scan.Count;
  passlog::AfterScan(log, scan, store.ValueCount);
  return true;
}

/// Entries [0, ClearedValues) set to 0, as ValueStore::ResetForPass sets them.
void ResetEntries(ValueStore& store) { store.ResetForPass(); }
void ResetEntries(LowByteStore& store) {
  const std::vector<bool> untouched = store.UntouchedPages(0, ClearedValues);
  for (std::int32_t at = 0; at < ClearedValues; at += StorePageEntries)
    if (!untouched[at / StorePageEntries] && !store.AllZero(at, StorePageEntries))
      std::fill_n(store.ValueBuffer + at, StorePageEntries, 0);
}

template <class Store>
std::optional<bool> CompileBytes(Store& store, std::string_view bytes, OperationLog& log) {
  AsciiSourceCheck check;
  if (!check.Feed(bytes)) return std::nullopt;
  ResetEntries(store);
  BasicHexByteScanner<Store> scanner(store);
  scanner.Feed(bytes);
  return EndBytePass(store, log, check.ScannedLength(), scanner.Finish());
}

}  // namespace

std::optional<bool> RunCompilePassOnBytes(ValueStore& store, std::string_view bytes, OperationLog& log) {
  return CompileBytes(store, bytes, log);
}

std::optional<bool> RunCompilePassOnBytes(LowByteStore& store, std::string_view bytes, OperationLog& log) {
  return CompileBytes(store, bytes, log);
}

template <class Store>
void BasicByteCompilePass<Store>::SecureEntries(std::int64_t end) {
  if (end <= secured_) return;
  // Ahead in steps of a million entries, so that the system is asked about untouched pages a
  // few times a pass; each page is judged once, before the scan writes into it.
  end = std::min<std::int64_t>((end + kSecureStep - 1) / kSecureStep * kSecureStep, MaxValues);
  const std::vector<bool> untouched = store_.UntouchedPages(secured_, end - secured_);
  for (std::size_t k = 0; secured_ < end; secured_ += StorePageEntries, ++k) {
    if (untouched[k] || store_.AllZero(secured_, StorePageEntries)) continue;
    // The entries first: should the index not fit in memory, Abandon never reads past them.
    const StoreEntry<Store>* page = store_.ValueBuffer + secured_;
    saved_.insert(saved_.end(), page, page + StorePageEntries);
    savedPages_.push_back(static_cast<std::int32_t>(secured_ / StorePageEntries));
  }
}

template <class Store>
void BasicByteCompilePass<Store>::Begin() {
  begun_ = true;
  // The reset, undoable: the cleared entries are saved first.
  SecureEntries(ClearedValues);
  for (const std::int32_t page : savedPages_) {
    const std::int64_t first = std::int64_t{page} * StorePageEntries;
    std::fill_n(store_.ValueBuffer + first, std::min<std::int64_t>(StorePageEntries, MaxValues - first), 0);
  }
}

template <class Store>
bool BasicByteCompilePass<Store>::Feed(std::string_view bytes) {
  if (!check_.Feed(bytes)) return false;
  if (!begun_) Begin();
  SecureEntries(scanner_.WriteBound(bytes.size()));
  scanner_.Feed(bytes);
  return true;
}

template <class Store>
bool BasicByteCompilePass<Store>::Append(const BasicByteTailScan<Store>& tail) {
  if (!tail.Eligible()) return false;
  tail_ = &tail;
  return true;
}

template <class Store>
bool BasicByteCompilePass<Store>::Finish(OperationLog& log) {
  if (!begun_) Begin();
  ScanResult scan = scanner_.Finish();
  std::uint64_t length = check_.ScannedLength();
  if (tail_) {
    const ScanResult& rest = tail_->Result();
    if (scan.Separators < MaxValues) {
      const std::int64_t count = std::min<std::int64_t>(rest.Separators, MaxValues - scan.Separators);
      std::copy_n(tail_->Values(), count, store_.ValueBuffer + scan.Separators);
    }
    scan = ScanResult::Of(scan.Separators + rest.Separators);
    length += tail_->ScannedLength();
  }
  std::vector<StoreEntry<Store>>().swap(saved_);
  std::vector<std::int32_t>().swap(savedPages_);
  return EndBytePass(store_, log, length, scan);
}

template <class Store>
void BasicByteCompilePass<Store>::Abandon() {
  // The scan wrote below its bound only, into secured pages; every secured page not saved
  // was all zero.
  std::fill_n(store_.ValueBuffer, std::min(scanner_.WriteBound(0), secured_), 0);
  for (std::size_t k = 0; k < savedPages_.size(); ++k) {
    const std::int64_t first = std::int64_t{savedPages_[k]} * StorePageEntries;
    const std::int64_t entries = std::min<std::int64_t>(StorePageEntries, MaxValues - first);
    std::copy_n(saved_.data() + k * StorePageEntries, entries, store_.ValueBuffer + first);
  }
  std::vector<StoreEntry<Store>>().swap(saved_);
  std::vector<std::int32_t>().swap(savedPages_);
  secured_ = 0;
  begun_ = false;
}

template class BasicByteCompilePass<ValueStore>;
template class BasicByteCompilePass<LowByteStore>;

}  // namespace quorvel
