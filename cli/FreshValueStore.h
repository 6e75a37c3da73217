// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

#include "ValueStore.h"

namespace quorvel {

/// A value store of one's own that can be made new again cheaply, for a thread that converts
/// one source after another. Renew() gives a store as fresh as a new process's: every entry
/// zero, not only the ClearedValues that a pass resets, so what an earlier, larger source left
/// beyond them can never reach a later picture (which reads up to ValueCount + 2 entries).
/// The 16 MiB come from the system's zero pages: untouched entries cost no memory and no
/// time, and making the store new gives back only the pages a conversion wrote.
class FreshValueStore {
 public:
  /// Holds no memory until the first Renew().
  FreshValueStore() = default;
  ~FreshValueStore();
  FreshValueStore(const FreshValueStore&) = delete;
  FreshValueStore& operator=(const FreshValueStore&) = delete;

  /// The store, all zero, ValueCount 0, not parsed, no SourceText. The reference from an
  /// earlier call is invalid afterwards. Throws std::bad_alloc when the memory cannot be had.
  ValueStore& Renew();

 private:
  void Map();
  void Unmap();

  void* block_ = nullptr;
  ValueStore* store_ = nullptr;
};

}  // namespace quorvel
