// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "Declarations.h"
#include "Errors.h"
#include "ImageFinder.h"
#include "MemorySink.h"
#include "OperationLog.h"
#include "PixelImage.h"
#include "SeparatorIndex.h"
#include "Surface.h"
#include "TextLines.h"

namespace quorvel::web {

/// The status codes the page's worker reads; the message says more.
enum Status : int {
  StatusDone = 0,
  StatusEmpty = 1,    ///< nothing to draw: the source is empty or nothing was read yet
  StatusError = 2,    ///< a conversion error, a size no picture can have, a refused decode
  StatusRefused = 3,  ///< bytes that hold a NUL (the editor refuses them)
  StatusNoMemory = 4,
};

/// The log lines, each ended by "\n", as their ANSI bytes (the page decodes windows-1252).
class TextLog : public OperationLog {
 public:
  void LogLine(std::string text) override;
  std::string Text;
};

/// What the page's one "window" holds between calls of the worker: the editor text, the
/// Compile's log and bitmap, the array reader's declarations and the last decoded picture.
/// Buffers handed to JavaScript stay valid until the next call that remakes them.
struct Session {
  std::u16string EditorText;  ///< the editor's text; a Compile takes it over (then it is empty)
  bool HoldsText = false;
  std::string PendingBytes;  ///< a file's bytes on their way to EditorText

  TextLog Log;
  std::string Message;
  std::string Json;

  // Exact mode: the render window's bitmap and the region shown.
  Surface View;
  SeparatorIndex Positions;
  std::int32_t Width = 0, Height = 0;
  std::vector<std::uint8_t> Rgba;
  MemorySink Bitmap;
  std::int32_t Column = -1;

  // Arrays mode: the text the reader reads (a file's own bytes, or the UTF-8 of a typed text;
  // its offsets count in it) and what it declares.
  std::string Utf8;
  bool ReaderTextIsBytes = false;  ///< Utf8 holds a file's bytes (set before the declarations)
  TextLines Lines;
  csource::SourceDeclarations Declarations;
  bool HoldsDeclarations = false;
  pixels::DecodedPicture Picture;
  pixels::ImageKind PictureKind = pixels::ImageKind::Raw;
  std::int32_t PictureArray = -1, PictureVariant = 0;
  // A raw picture as it was drawn: its layout, its elements' bytes (swapped when asked, padded
  // with zeros for a partial last row) and how many of those bytes the array really has, which
  // the inspector reads its pixels from.
  pixels::PixelLayout PictureLayout;
  std::vector<std::uint8_t> PictureBytes;
  std::int32_t PictureElementBits = 8;
  std::size_t PictureRealBytes = 0;
};

Session& TheSession();

/// Runs one step, turning whatever it raises into a status and a message, as the converter
/// does: exceptions do not cross into JavaScript.
template <class Step>
int Guarded(Step step) {
  Session& s = TheSession();
  try {
    return step(s);
  } catch (const std::bad_alloc&) {
    s.Message = "out of memory";
    return StatusNoMemory;
  } catch (const Exception& error) {
    s.Message = ErrorBoxText(error.Message());
    return StatusError;
  } catch (const std::exception& error) {
    s.Message = error.what();
    return StatusError;
  }
}

/// The top-left width x height region of the surface as RGBA bytes, top row first, and its
/// BMP as [ Save as bitmap ] writes it; beyond the surface, the brush colour.
void RegionRgbaAndBitmap(Session& s, const Surface& surface, std::int32_t width, std::int32_t height);

}  // namespace quorvel::web
