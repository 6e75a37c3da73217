// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Errors.h"
#include "LowByteStore.h"
#include "OperationLog.h"
#include "ValueStore.h"

namespace quorvel {

/// The largest body a save writes: its length has to fit a 32-bit signed integer.
inline constexpr std::uint64_t MaxTextureBodyBytes = 2147483647;

/// The body goes to the file in blocks of this many bytes (the last one shorter): a write
/// failure is reported for the first block that fails, with every block before it on disk.
inline constexpr std::size_t TextureWriteBlockBytes = 64 * 1024;

/// Bytes of the body for a width and height: W x H x 3, or 0 when a side is below 1.
/// Exact for every pair of int32 (the result may exceed MaxTextureBodyBytes).
std::uint64_t TextureBodyBytes(std::int32_t width, std::int32_t height);

/// The 8-byte header: W, then H, each a 32-bit little-endian signed integer.
std::array<std::uint8_t, 8> TextureHeader(std::int32_t width, std::int32_t height);

/// The body alone: TextureBodyBytes(width, height) bytes, zero where no pixel lands. The
/// pixel view is walked with `width` as the column count; pixel (x, y) goes to offset
/// (y * width + x) * 3 as R, G, B, and pixels with y >= height are dropped. Precondition:
/// TextureBodyBytes(width, height) <= MaxTextureBodyBytes (std::length_error otherwise).
std::vector<std::uint8_t> BuildTextureBody(const ValueStore& store, std::int32_t width, std::int32_t height);

/// Bytes [offset, offset + size) of the body BuildTextureBody gives, written to out, for a
/// body made block by block. The range must lie inside TextureBodyBytes(width, height).
void FillTextureBody(const ValueStore& store, std::int32_t width, std::int32_t height, std::uint64_t offset,
                     std::uint8_t* out, std::size_t size);
/// The same from the low bytes alone: the bytes a ValueStore holding these low bytes gives.
void FillTextureBody(const LowByteStore& store, std::int32_t width, std::int32_t height, std::uint64_t offset,
                     std::uint8_t* out, std::size_t size);

/// How a texture save ended without raising.
enum class TextureSaveOutcome {
  Completed,    // the whole file is written and closed
  NotParsed,    // refused: nothing parsed
  TooLarge,     // refused: the body would pass MaxTextureBodyBytes
  OpenFailed,   // the file could not be created or cut (the silent end)
  WriteFailed,  // a body write failed; the bytes before it are in the file
};

struct TextureSaveResult {
  TextureSaveOutcome Outcome = TextureSaveOutcome::Completed;
  int Error = 0;  // OpenFailed, WriteFailed: the errno, or ReplacingFileSink::ShortWriteError; else 0
  int Cause = 0;  // OpenFailed, WriteFailed: the errno behind Error, a short write's included
};

/// The I/O error a save raises for a failed header write or close: EInOutError with its
/// run-time code, and the errno behind it for callers that say more than the code does.
class ETextureWriteError : public EInOutError {
public:
  ETextureWriteError(int code, int cause) : EInOutError(code), Cause(cause) {}
  int Cause;
};

/// What the name holds after a save that failed part-way.
enum class TextureFailureKeeps {
  WhatWasWritten,  // the header and the blocks before the failure (the windows' save)
  OldFile,         // the file it held before, or none (the batch converter)
};

/// The whole texture save once a file name is chosen. Checks come before the file is opened,
/// so a save refused for want of a parse, a bad edit text or a too large size leaves an
/// existing file as it was:
/// - nothing parsed: showOperationPage(), "[!] Can not save texture before parsing .", end;
/// - showOperationPage(), "[i] Saving Texture binary file ...";
/// - W from widthText, then H from heightText (StrToInt; an empty text raises EConvertError);
/// - a body over MaxTextureBodyBytes: a "[!] " line, end;
/// - the file is created (ReplacingFileSink: a temporary beside it that takes its name once
///   whole, so that an interrupted save never leaves a cut file); if it cannot be, the save ends
///   silently;
/// - W and H are written; a failure raises ETextureWriteError (file closed first);
/// - the body is made and goes out block by block (memory stays one block, whatever the size);
///   at the first failed write, "[!] ERROR : Can not write data
///   to disk ! " and "[!] ERROR = 0x" + the errno (or 101 for a short write) in 8 upper-case
///   hex digits, the file is closed, end;
/// - the file is closed, "[i] Completed writing to " + the name without its folder.
/// A failing close raises ETextureWriteError. Its codes go through InOutCodeFromErrno. After a
/// failed write or close the name holds what `keeps` says: with WhatWasWritten, the bytes
/// before the failure, as a file written in place would; a signal that ends the process
/// meanwhile leaves the old file in any case.
/// showOperationPage may be empty (nothing to show, e.g. the batch converter).
/// Returns how the save ended, for callers that have to report it beyond the log (the batch
/// converter's exit code); the windowed program ignores it.
TextureSaveResult SaveTextureFile(const std::string& fileName, const ValueStore& store, std::string_view widthText,
                                  std::string_view heightText, OperationLog& log,
                                  const std::function<void()>& showOperationPage,
                                  TextureFailureKeeps keeps = TextureFailureKeeps::WhatWasWritten);
/// The same save from the low bytes alone (the batch converter's store): the same file.
TextureSaveResult SaveTextureFile(const std::string& fileName, const LowByteStore& store, std::string_view widthText,
                                  std::string_view heightText, OperationLog& log,
                                  const std::function<void()>& showOperationPage,
                                  TextureFailureKeeps keeps = TextureFailureKeeps::WhatWasWritten);

}  // namespace quorvel
