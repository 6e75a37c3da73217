// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <istream>
#include <string>
#include <string_view>

#include "SourceLoader.h"

namespace quorvel {

/// The raw bytes of a source as the converter reads them: through the loader's one reading
/// path (ReadSourceBytes), which stops at a NUL that refuses the source and never maps the
/// file, so a file cut short meanwhile gives the bytes that were there instead of a fault.
class SourceInput {
 public:
  /// The file at path: anything that can be opened and read will do (a pipe waits for its
  /// writer, as it does for every program reading one); a folder fails with EISDIR.
  static SourceInput FromFile(const std::string& path, NulRule rule = NulRule::StopAtRefusedNul);

  /// The process's standard input, the descriptor fd; a negative fd stands for one that was
  /// closed when the program started.
  static SourceInput FromDescriptor(int fd);

  /// Every byte left in the stream. A stream that goes bad before its end gives EIO.
  static SourceInput FromStream(std::istream& in, NulRule rule = NulRule::StopAtRefusedNul);

  /// The bytes; empty after a failure, those before the NUL when HoldsNul().
  std::string_view Bytes() const { return source_.Bytes(); }
  /// The errno of the failed open or read; 0 when Bytes() holds everything.
  int Error() const { return source_.Error; }
  /// Reading stopped at a NUL: the source is no text.
  bool HoldsNul() const { return source_.HoldsNul; }
  /// Standard input was closed (Error() is EBADF then).
  bool Closed() const { return closed_; }

 private:
  SourceBytes source_;
  bool closed_ = false;
};

}  // namespace quorvel
