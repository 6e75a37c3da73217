// SPDX-License-Identifier: GPL-3.0-or-later
#include "FreshValueStore.h"

#include <cstdlib>
#include <new>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#define QUORVEL_FRESH_STORE_MMAP 1
#endif

namespace quorvel {

namespace {

constexpr std::size_t kBytes = sizeof(ValueStore);

}  // namespace

FreshValueStore::~FreshValueStore() { Unmap(); }

void FreshValueStore::Map() {
#ifdef QUORVEL_FRESH_STORE_MMAP
  // A new anonymous mapping reads as zero until written, page by page: a store as a new
  // process's static one is, for the price of the pages a conversion touches.
  void* block = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // Every pass reads the first ClearedValues entries (4 MiB) to clear them: on 4 KiB pages
  // that is a thousand faults per source, most of a small source's time. Huge pages read as
  // the one shared huge zero page until written. Only advice: without it the store is the same.
  ::madvise(block, kBytes, MADV_HUGEPAGE);
#endif
#else
  // calloc of a block this large takes fresh pages from the system, which it knows are zero.
  void* block = std::calloc(1, kBytes);
  if (!block) throw std::bad_alloc();
#endif
  block_ = block;
  // Default-initialised on purpose: a value-initialised ValueStore would write 16 MiB of zeros
  // over memory that is already zero, and touch every page of it.
  store_ = new (block_) ValueStore;
}

void FreshValueStore::Unmap() {
  if (!block_) return;
  store_->~ValueStore();
#ifdef QUORVEL_FRESH_STORE_MMAP
  ::munmap(block_, kBytes);
#else
  std::free(block_);
#endif
  block_ = nullptr;
  store_ = nullptr;
}

ValueStore& FreshValueStore::Renew() {
  // Unmapping and mapping again, rather than clearing: only the pages written are given back,
  // and the entries read nowhere are never touched.
  Unmap();
  Map();
  return *store_;
}

}  // namespace quorvel
