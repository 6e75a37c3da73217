// SPDX-License-Identifier: GPL-3.0-or-later
// The converter's own operator new: large blocks ask for transparent huge pages.
//
// A run whose source is not plain ASCII (read whole, then decoded to the editor's UTF-16
// text) allocates a few large, short-lived buffers (the source's bytes and the decoded text,
// some 20 and 40 MB for a 19 MB source) and touches every page of them once. (An ASCII
// source is read in small pieces and needs none.) With 4 KiB pages that is some 30,000 page faults, a third of the run; with
// 2 MiB pages a few hundred. The advice is only a hint: where the system has huge pages
// off, or none free, the blocks are ordinary memory. Linked into the executable alone, so
// the libraries and their tests keep the standard allocator.

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
// Below this a block spans too few whole huge pages to be worth the advice.
constexpr std::size_t kLargeBlock = 4 * kHugePage;

void* Allocate(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (!block) throw std::bad_alloc();
  if (size >= kLargeBlock) {
    // malloc serves such a block from a mapping of its own; advise the whole huge pages in it.
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t begin = (at + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (at + size) & ~(kHugePage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
  return block;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
// The nothrow forms too (std::stable_sort's buffer comes from them): every block must come
// from, and go back to, the same allocator.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
