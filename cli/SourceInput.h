#pragma once

#include <istream>
#include <string>

namespace quorvel {

/// The raw bytes of a source, or why they could not be read.
struct SourceBytes {
  std::string Bytes;
  int Error = 0;  // the errno of the failed open or read; 0 when Bytes holds everything
};

/// Every byte of the file at path, read to its end. Anything that can be opened and read
/// will do (a pipe or a device as well as a regular file); a folder fails with EISDIR.
SourceBytes ReadSourceFile(const std::string& path);

/// Every byte left in the stream (standard input). A stream that goes bad before its end
/// gives EIO.
SourceBytes ReadSourceStream(std::istream& in);

}  // namespace quorvel
