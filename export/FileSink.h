// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "ByteSink.h"

namespace quorvel {

/// A file written through a POSIX descriptor, one write() per Write (requests beyond what
/// the kernel takes in one call are split). A write that moves fewer bytes than asked is a
/// failure, as the run-time's untyped file output treats it: the bytes it moved stay in the
/// file and LastError() is ShortWriteError. The destructor closes a file still open.
class FileSink : public ByteSink {
public:
  /// The run-time's "Disk full" number, reported for a short write (no errno tells why).
  static constexpr int ShortWriteError = 101;

  FileSink() = default;
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  /// Creates fileName, or cuts an existing file to zero bytes, for writing. Returns false
  /// with the errno in LastError() when it cannot. Closes a file opened before.
  bool Create(const std::string& fileName);
  bool IsOpen() const { return fd_ >= 0; }

  /// Assumes IsOpen(). A failed write leaves the file open; the caller decides.
  bool Write(const void* data, std::size_t n) override;
  int LastError() const override { return lastError_; }

  /// Closes the file. Returns false, with the errno in LastError(), when the close reports
  /// an error (the descriptor is released all the same). Closing a closed sink succeeds.
  bool Close();

private:
  int fd_ = -1;
  int lastError_ = 0;
};

}  // namespace quorvel
