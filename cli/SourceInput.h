#pragma once

#include <istream>
#include <string>
#include <string_view>

namespace quorvel {

/// The raw bytes of a source, or why they could not be read: a read-only mapping of a
/// regular file, or the bytes of anything else (a pipe, a device, a stream) read into memory.
class SourceInput {
 public:
  /// Every byte of the file at path. Anything that can be opened and read will do; a folder
  /// fails with EISDIR. A regular file is mapped rather than copied: a large source then costs
  /// no copy and no memory of its own. (Like every program that maps its input, the
  /// converter would be stopped by SIGBUS if another process cut the file short meanwhile.)
  static SourceInput FromFile(const std::string& path);

  /// Every byte left in the stream (standard input). A stream that goes bad before its end
  /// gives EIO.
  static SourceInput FromStream(std::istream& in);

  SourceInput(SourceInput&& other) noexcept;
  SourceInput& operator=(SourceInput&&) = delete;
  SourceInput(const SourceInput&) = delete;
  ~SourceInput();

  /// The bytes; empty after a failure.
  std::string_view Bytes() const;
  /// The errno of the failed open or read; 0 when Bytes() holds everything.
  int Error() const { return error_; }

 private:
  SourceInput() = default;

  void* mapping_ = nullptr;
  std::size_t mappedSize_ = 0;
  std::string read_;
  int error_ = 0;
};

}  // namespace quorvel
