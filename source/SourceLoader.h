#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

/// What the source editor holds after loading these bytes, or nothing when it refuses them both
/// as rich text and as plain text, which it does for any text holding a NUL.
/// Bytes starting "{\rtf" give their visible text (RtfToText) unless that fails or holds a NUL;
/// then, like every other file, they are read as plain text: UTF-8 when the bytes are strictly
/// valid UTF-8 (a leading byte order mark dropped), Windows-1252 otherwise. Line breaks are kept
/// as they are. Empty bytes give empty text.
std::optional<std::u16string> DecodeSourceBytes(std::string_view bytes);

/// Whether path names an existing regular file (following symbolic links): false for a folder,
/// a device, a pipe or a missing name.
bool IsExistingFile(const std::string& path);

/// The editor text of the whole file at path (DecodeSourceBytes). Raises CannotOpenFile(path)
/// when the file cannot be opened or read to its end, EStreamError "Failed to Load Stream" when
/// DecodeSourceBytes refuses its content.
std::u16string LoadSourceFile(const std::string& path);

}  // namespace quorvel
