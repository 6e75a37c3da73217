// SPDX-License-Identifier: GPL-3.0-or-later
#include "MemorySink.h"

namespace quorvel {

bool MemorySink::Write(const void* data, std::size_t n) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // Appends after earlier writes, so Bytes holds the whole stream in order.
  Bytes.insert(Bytes.end(), bytes, bytes + n);
  // There is no failure result: running out of memory raises from insert instead.
  return true;
}

}  // namespace quorvel
