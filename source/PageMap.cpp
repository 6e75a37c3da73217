// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageMap.h"

#include <algorithm>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#define QUORVEL_PAGE_MAP 1
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quorvel {

std::vector<bool> UntouchedSpans(const void* begin, std::int64_t bytes, std::int64_t spanBytes) {
  // Rounds up, so spanBytes must be positive: 10000 bytes in 4096-byte spans give 3 spans, the
  // last 1808 bytes long.
  const std::int64_t spans = (bytes + spanBytes - 1) / spanBytes;
  // Starting all false makes every early return below mean that nothing is known untouched.
  std::vector<bool> untouched(static_cast<std::size_t>(spans), false);
#ifdef QUORVEL_PAGE_MAP
  // /proc/self/pagemap: one 64-bit word per page of memory; bit 63 says it is present, bit 62
  // that it was swapped out. Neither: the page was never touched, and reads as zeros.
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pageSize <= 0 || spans == 0) return untouched;
  const auto page = static_cast<std::uintptr_t>(pageSize);
  const auto start = reinterpret_cast<std::uintptr_t>(begin);
  const std::uintptr_t firstPage = start / page;
  // Rounding the end up takes in a partly covered last page; the map gets one word per page in
  // between.
  const std::uintptr_t endPage = (start + static_cast<std::uintptr_t>(bytes) + page - 1) / page;
  std::vector<std::uint64_t> map(endPage - firstPage);
  const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return untouched;
  const auto wanted = static_cast<ssize_t>(map.size() * sizeof(std::uint64_t));
  // /proc/self/pagemap holds one word per virtual page, indexed by page number, so the read starts
  // at firstPage times eight bytes.
  const ssize_t got =
      ::pread(fd, map.data(), static_cast<std::size_t>(wanted), static_cast<off_t>(firstPage * sizeof(std::uint64_t)));
  ::close(fd);
  if (got != wanted) return untouched;
  constexpr std::uint64_t kPresentOrSwapped = std::uint64_t{3} << 62;
  for (std::int64_t k = 0; k < spans; ++k) {
    const std::uintptr_t from = (start + static_cast<std::uintptr_t>(k * spanBytes)) / page - firstPage;
    const std::uintptr_t last = start + static_cast<std::uintptr_t>(std::min((k + 1) * spanBytes, bytes));
    // With a page-aligned start, 4096-byte pages and 8192-byte spans over 10000 bytes, span 1 ends
    // at byte 10000 and covers page 2 only.
    const std::uintptr_t to = (last + page - 1) / page - firstPage;
    bool never = true;
    for (std::uintptr_t p = from; p < to && never; ++p) never = (map[p] & kPresentOrSwapped) == 0;
    untouched[static_cast<std::size_t>(k)] = never;
  }
#else
  (void)begin;
#endif
  return untouched;
}

}  // namespace quorvel
