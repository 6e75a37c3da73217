// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

/// What the source editor holds after loading these bytes, or nothing when it refuses them both
/// as rich text and as plain text, which it does for any text holding a NUL.
/// Bytes starting "{\rtf" give their visible text (RtfToText) unless that fails or holds a NUL;
/// then, like every other file, they are read as plain text: UTF-16 when the bytes start with
/// its byte order mark (FF FE little-endian, FE FF big-endian) and the rest is a whole number of
/// units (a lone surrogate becomes U+FFFD, as the editor shows it); else UTF-8 when the bytes
/// are strictly valid UTF-8 (a leading byte order mark dropped), Windows-1252 otherwise. Line
/// breaks are kept as they are. Empty bytes give empty text.
std::optional<std::u16string> DecodeSourceBytes(std::string_view bytes);

/// One read of a source: fills at most `size` bytes at `into` and returns how many (> 0), 0 at
/// the end, or a negative errno when the read fails.
using SourceReadSome = std::function<std::ptrdiff_t(char* into, std::size_t size)>;

/// Whether a reading stops at a NUL that refuses a source (text), or keeps every byte (a
/// picture file, whose bytes are no text).
enum class NulRule { StopAtRefusedNul, KeepEveryByte };

/// The bytes of a source as far as they were read.
class SourceBytes {
public:
  std::string_view Bytes() const { return {data_.get(), size_}; }
  /// The errno of a failed read; 0 when the bytes were read to their end (or to a refused NUL).
  int Error = 0;
  /// Reading stopped at a NUL that no reading of these bytes accepts (DecodeSourceBytes would
  /// refuse them whatever follows); Bytes() then ends before it.
  bool HoldsNul = false;

private:
  friend SourceBytes ReadSourceBytes(const SourceReadSome& readSome, std::size_t sizeHint, NulRule rule);
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
};

/// Reads a source to its end, one readSome() at a time, and stops at the first NUL that makes
/// DecodeSourceBytes refuse the source whatever follows: any NUL byte in plain text, a zero
/// unit in UTF-16 text. An endless or giant input holding one (a device, a pipe of zeros, a
/// sparse file) is so refused after its first 64 KiB at most; memory grows with the bytes kept
/// only. An RTF document is read to its end, since NULs are legitimate in the groups the
/// editor skips and after the document. sizeHint (the size of a regular file, or 0) lets a
/// large file be read into one block; the input may be longer or shorter than it says.
/// NulRule::KeepEveryByte reads every byte to the end, NULs included.
SourceBytes ReadSourceBytes(const SourceReadSome& readSome, std::size_t sizeHint = 0,
                            NulRule rule = NulRule::StopAtRefusedNul);

/// ReadSourceBytes over an open descriptor (a regular file, a pipe, a device, a terminal),
/// interrupted reads retried. Reads what is there when the file changes meanwhile: a file cut
/// short gives the bytes that were there, never a fault.
SourceBytes ReadSourceDescriptor(int fd, NulRule rule = NulRule::StopAtRefusedNul);

/// Whether path names an existing regular file (following symbolic links): false for a folder,
/// a device, a pipe or a missing name.
bool IsExistingFile(const std::string& path);

/// The editor text of the whole file at path (ReadSourceDescriptor, DecodeSourceBytes). Raises
/// CannotOpenFile(path) when the file cannot be opened or read to its end, EStreamError
/// "Failed to Load Stream" when DecodeSourceBytes refuses its content. Never waits for a
/// writer: a pipe without one reads as empty.
std::u16string LoadSourceFile(const std::string& path);

}  // namespace quorvel
