// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

/// Where the editor text of a source goes while it is read: UTF-8, piece by piece, so that
/// a large source never exists as a whole anywhere but in the editor.
class Utf8TextSink {
 public:
  virtual ~Utf8TextSink() = default;
  /// How many bytes are likely to come (a hint: more or fewer may come).
  virtual void Expect(std::size_t bytes) { (void)bytes; }
  /// Appends the next piece: whole characters, never part of one.
  virtual void Append(std::string_view utf8) = 0;
  /// Keeps the first `size` bytes appended and drops the rest (size is never more than
  /// what was appended). A source found not to be UTF-8 after all is read again from there.
  virtual void Truncate(std::size_t size) = 0;
};

/// One read of a source at an offset: fills at most `size` bytes at `into` with the bytes from
/// `offset` on and returns how many (> 0), 0 at the end, or a negative errno.
using SourceReadAt = std::function<std::ptrdiff_t(char* into, std::size_t size, std::uint64_t offset)>;

/// How a streamed source ended.
enum class Utf8ReadOutcome {
  Loaded,      ///< the sink holds the whole editor text
  ReadFailed,  ///< a read failed; the sink holds part of the text
  Refused,     ///< DecodeSourceBytes refuses the bytes (a NUL); the sink holds part of the text
};

/// UTF-16 as the editor stores it: UTF-8, with '?' for a surrogate without its partner.
std::string EditorUtf8(std::u16string_view text);

/// Gives `sink` what DecodeSourceBytes makes of the source's bytes, in EditorUtf8, reading
/// `pieceSize` bytes at a time (at least 16). Plain text goes through in pieces: valid UTF-8
/// as its own bytes (a leading byte order mark dropped), Windows-1252 converted. When a
/// source read as UTF-8 turns out not to be, the sink is cut back to its first non-ASCII
/// character and the rest is read again as Windows-1252. A NUL refuses plain text at the
/// piece that holds it. Rich text and UTF-16 (which need their whole bytes) are read whole.
/// sizeHint (the file's size, or 0) is passed to Expect.
Utf8ReadOutcome ReadUtf8SourceText(const SourceReadAt& readAt, std::uint64_t sizeHint, Utf8TextSink& sink,
                                   std::size_t pieceSize = std::size_t{1} << 20);

/// The editor text, in EditorUtf8, that Load From File makes of a source's bytes held in memory
/// (ReadUtf8SourceText over them): a byte order mark dropped, UTF-16 and Windows-1252
/// converted, rich text's visible text. Nothing when the editor refuses the bytes (a NUL).
/// Offsets into the result are the editor's positions.
std::optional<std::string> SourceTextUtf8(std::string_view bytes);

/// LoadSourceFile's text, in EditorUtf8, given to `sink` as ReadUtf8SourceText reads it.
/// Raises as LoadSourceFile does: CannotOpenFile(path) when the file cannot be opened or
/// read, EStreamError "Failed to Load Stream" when its content is refused; the sink then
/// holds part of the text, which the caller discards.
void LoadSourceFileUtf8(const std::string& path, Utf8TextSink& sink);

}  // namespace quorvel
