// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace quorvel {

/// Where a writer's bytes go. The writers only ever append, in order, so a sink needs no
/// seeking; a file and a byte vector behave the same to them.
class ByteSink {
public:
  virtual ~ByteSink() = default;

  /// Writes n bytes after those written before. Returns false on failure, with LastError()
  /// telling why (an errno value, or FileSink::ShortWriteError).
  virtual bool Write(const void* data, std::size_t n) = 0;

  /// The code of the last failure; 0 while nothing has failed.
  virtual int LastError() const = 0;
};

}  // namespace quorvel
