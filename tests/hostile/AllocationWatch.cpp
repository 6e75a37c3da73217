// SPDX-License-Identifier: GPL-3.0-or-later
#include "AllocationWatch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Set only while an AllocationWatch is alive. Each allocation reads it with relaxed ordering,
// because it is a plain on/off switch with no data guarded by it.
std::atomic<bool> watching{false};
std::atomic<std::size_t> largest{0};

void* Allocate(std::size_t size) {
  if (watching.load(std::memory_order_relaxed)) {
    std::size_t seen = largest.load(std::memory_order_relaxed);
    // When compare_exchange_weak fails, it reloads `seen` with the stored value, so the loop ends
    // once the stored maximum is at least `size`. With largest 5 and concurrent requests of 10 and
    // 20, the result is 20 whichever thread wins first.
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
  }
  // A zero-byte new must still return a usable non-null pointer, and malloc(0) may return null, so
  // one byte is requested instead.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

AllocationWatch::AllocationWatch() {
  // The maximum is cleared before watching starts, so requests made before construction never show
  // in LargestRequest.
  largest = 0;
  watching = true;
}

AllocationWatch::~AllocationWatch() { watching = false; }

std::size_t AllocationWatch::LargestRequest() const { return largest.load(); }

// Replacements for the whole program. Delete has to be replaced with new: the sanitizers
// check that what new gave is given back the matching way.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// The nothrow forms turn Allocate's bad_alloc into a null return, as their callers expect.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Every form of new ends in malloc, so every form of delete uses free. The sized and nothrow
// variants ignore their extra argument.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
