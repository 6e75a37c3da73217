// SPDX-License-Identifier: GPL-3.0-or-later
// The editor text and the exact mode of the page: the Compile pass, View Texture and Save as
// bitmap, the very functions quorvel-convert runs, behind plain C exports for the page's worker.
//
// The worker asks for a buffer (qv_text_buffer, qv_bytes_buffer), writes the source into it and
// says it is there (qv_text_done, qv_load_bytes). qv_compile takes that text over, as the
// converter's Compile does, so a large source is not held twice; the worker sends it again when
// the array reader wants it afterwards.

#include <cstdint>
#include <optional>
#include <string>

#include <emscripten/emscripten.h>

#include "BitmapFile.h"
#include "ByteSink.h"
#include "CompilePass.h"
#include "Errors.h"
#include "IntConvert.h"
#include "SourceLoader.h"
#include "TextureView.h"
#include "ValueStore.h"
#include "WebSession.h"

using namespace quorvel;
using namespace quorvel::web;

namespace {

class RefusingSink : public ByteSink {
public:
  bool Write(const void*, std::size_t) override { return false; }
  int LastError() const override { return 0; }
};

void ForgetText(Session& s) {
  s.HoldsText = false;
  s.HoldsDeclarations = false;
  s.Declarations = {};
  std::string().swap(s.Utf8);
  s.ReaderTextIsBytes = false;
  s.Lines.Clear();
  s.Picture = {};
  s.PictureArray = -1;
}

}  // namespace

extern "C" {

/// Room for an editor text of `units` UTF-16 units; the worker writes the text there, then
/// calls qv_text_done.
EMSCRIPTEN_KEEPALIVE char16_t* qv_text_buffer(std::size_t units) {
  Session& s = TheSession();
  try {
    ForgetText(s);
    s.EditorText.assign(units, u'\0');
    return s.EditorText.data();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

EMSCRIPTEN_KEEPALIVE void qv_text_done() { TheSession().HoldsText = true; }

/// Room for a file of `size` bytes; then qv_load_bytes.
EMSCRIPTEN_KEEPALIVE char* qv_bytes_buffer(std::size_t size) {
  Session& s = TheSession();
  try {
    ForgetText(s);
    std::u16string().swap(s.EditorText);
    s.PendingBytes.assign(size, '\0');
    return s.PendingBytes.data();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

/// Load From File over the bytes in qv_bytes_buffer: they become the editor text.
EMSCRIPTEN_KEEPALIVE int qv_load_bytes() {
  return Guarded([](Session& s) {
    s.Message.clear();
    std::optional<std::u16string> text = DecodeSourceBytes(s.PendingBytes);
    // The array reader reads the file's own bytes, as quorvel-convert --decode does.
    s.Utf8 = std::move(s.PendingBytes);
    s.PendingBytes = {};
    s.ReaderTextIsBytes = true;
    if (!text) {
      s.Message = "it holds a NUL byte, so it is no source text";
      return static_cast<int>(StatusRefused);
    }
    s.EditorText = std::move(*text);
    s.HoldsText = true;
    return static_cast<int>(StatusDone);
  });
}

/// [ Compile ] over the editor text, which it takes over (with the reader's text and
/// declarations: the worker hands the source over again for the array reader).
EMSCRIPTEN_KEEPALIVE int qv_compile() {
  return Guarded([](Session& s) {
    s.Log.Text.clear();
    s.Message.clear();
    s.Positions.Clear();
    std::u16string text = std::move(s.EditorText);
    s.EditorText = {};
    ForgetText(s);
    ValueStore& store = Store();
    // A conversion error propagates as in the window: the pass stops with the store as it left it.
    store.IsParsed = RunCompilePassConsuming(store, std::move(text), s.Log);
    if (!store.IsParsed) {
      s.Message = "the source is empty: nothing to draw";
      return static_cast<int>(StatusEmpty);
    }
    return static_cast<int>(StatusDone);
  });
}

/// View Texture at the two size texts (an empty text is "256"), then the top-left width x
/// height region as the bitmap save writes it: qv_rgba() and qv_bmp() until the next call.
/// maxPixels bounds what the page will hold (RGBA and BMP, 4 bytes a pixel each).
EMSCRIPTEN_KEEPALIVE int qv_view(const char* widthText, const char* heightText, std::uint32_t maxPixels) {
  return Guarded([&](Session& s) {
    s.Message.clear();
    std::vector<std::uint8_t>().swap(s.Rgba);
    std::vector<std::uint8_t>().swap(s.Bitmap.Bytes);
    if (!Store().IsParsed) {
      s.Message = "nothing compiled yet";
      return static_cast<int>(StatusEmpty);
    }
    const std::int32_t width = StrToInt(*widthText ? widthText : "256");
    const std::int32_t height = StrToInt(*heightText ? heightText : "256");
    DrawTextureView(s.View, Store(), width, SurfaceSize, SurfaceSize);
    // Sides below 1 and files too large for a BMP are the writer's own refusals, with its own
    // words: it raises them before its first write, which this sink refuses.
    try {
      RefusingSink probe;
      WriteBitmap(probe, s.View, width, height);
    } catch (const EWriteError&) {
      // The size is one a BMP can hold.
    }
    if (width >= 1 && height >= 1 && static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > maxPixels) {
      s.Message = "Bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels is too large for the page";
      return static_cast<int>(StatusError);
    }
    RegionRgbaAndBitmap(s, s.View, width, height);
    return static_cast<int>(StatusDone);
  });
}

EMSCRIPTEN_KEEPALIVE const char* qv_log() { return TheSession().Log.Text.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* qv_message() { return TheSession().Message.c_str(); }
EMSCRIPTEN_KEEPALIVE std::int32_t qv_value_count() { return Store().ValueCount; }
EMSCRIPTEN_KEEPALIVE std::int32_t qv_width() { return TheSession().Width; }
EMSCRIPTEN_KEEPALIVE std::int32_t qv_height() { return TheSession().Height; }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* qv_rgba() { return TheSession().Rgba.data(); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* qv_bmp() { return TheSession().Bitmap.Bytes.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t qv_bmp_size() { return TheSession().Bitmap.Bytes.size(); }

/// Where the literal of stored value `index` starts in the compiled text: its 1-based line;
/// qv_value_column() then gives the 1-based column (UTF-16 units of the compiled text, which
/// has one unit where the editor had a surrogate pair). -1 when no separator stored it.
EMSCRIPTEN_KEEPALIVE std::int32_t qv_value_line(std::int32_t index) {
  return Guarded([&](Session& s) -> int {
    const std::optional<TextPosition> at = s.Positions.LiteralStart(Store().SourceText, index);
    s.Column = at ? at->Column : -1;
    return at ? at->Line : -1;
  });
}
EMSCRIPTEN_KEEPALIVE std::int32_t qv_value_column() { return TheSession().Column; }

}  // extern "C"
