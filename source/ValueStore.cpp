// SPDX-License-Identifier: GPL-3.0-or-later
#include "ValueStore.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#define QUORVEL_PAGE_MAP 1
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quorvel {

void ValueStore::ResetForPass() {
  // Page by page, and only where something is set: a store fresh from static storage (the
  // batch converter's, every run) is neither written nor read, so its pages are never made
  // private copies of the zero page, nor mapped to it.
  const std::vector<bool> untouched = UntouchedPages(0, ClearedValues);
  for (std::int32_t at = 0; at < ClearedValues; at += StorePageEntries) {
    if (untouched[at / StorePageEntries]) continue;
    if (!AllZero(at, StorePageEntries)) std::fill_n(ValueBuffer + at, StorePageEntries, 0);
  }
}

bool ValueStore::AllZero(std::int64_t first, std::int64_t count) const {
  return std::all_of(ValueBuffer + first, ValueBuffer + first + count, [](std::int32_t v) { return v == 0; });
}

std::vector<bool> ValueStore::UntouchedPages(std::int64_t first, std::int64_t count) const {
  const std::int64_t pages = (count + StorePageEntries - 1) / StorePageEntries;
  std::vector<bool> untouched(static_cast<std::size_t>(pages), false);
#ifdef QUORVEL_PAGE_MAP
  // /proc/self/pagemap: one 64-bit word per page of memory; bit 63 says it is present, bit 62
  // that it was swapped out. Neither: the page was never touched, and reads as zeros.
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pageSize <= 0 || pages == 0) return untouched;
  const auto address = [&](std::int64_t entry) { return reinterpret_cast<std::uintptr_t>(ValueBuffer + entry); };
  const std::uintptr_t firstPage = address(first) / static_cast<std::uintptr_t>(pageSize);
  const std::uintptr_t endPage = (address(first + count) + static_cast<std::uintptr_t>(pageSize) - 1) / static_cast<std::uintptr_t>(pageSize);
  std::vector<std::uint64_t> map(endPage - firstPage);
  const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return untouched;
  const auto wanted = static_cast<ssize_t>(map.size() * sizeof(std::uint64_t));
  const ssize_t got = ::pread(fd, map.data(), static_cast<std::size_t>(wanted), static_cast<off_t>(firstPage * sizeof(std::uint64_t)));
  ::close(fd);
  if (got != wanted) return untouched;
  constexpr std::uint64_t kPresentOrSwapped = std::uint64_t{3} << 62;
  for (std::int64_t k = 0; k < pages; ++k) {
    const std::int64_t entry = first + k * StorePageEntries;
    const std::int64_t last = std::min(entry + StorePageEntries, first + count);
    const std::uintptr_t from = address(entry) / static_cast<std::uintptr_t>(pageSize) - firstPage;
    const std::uintptr_t to = (address(last) + static_cast<std::uintptr_t>(pageSize) - 1) / static_cast<std::uintptr_t>(pageSize) - firstPage;
    bool never = true;
    for (std::uintptr_t p = from; p < to && never; ++p) never = (map[p] & kPresentOrSwapped) == 0;
    untouched[static_cast<std::size_t>(k)] = never;
  }
#endif
  return untouched;
}

ValueStore& Store() {
  static ValueStore store;  // zero-initialised static storage
  return store;
}

}  // namespace quorvel
