// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "ByteSink.h"

namespace quorvel {

/// Collects the bytes in memory; never fails (short of running out of memory).
class MemorySink : public ByteSink {
public:
  bool Write(const void* data, std::size_t n) override;
  int LastError() const override { return 0; }

  std::vector<std::uint8_t> Bytes;
};

}  // namespace quorvel
