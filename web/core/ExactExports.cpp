// The exact mode of the page: the Compile pass, View Texture and Save as bitmap, the very
// functions quorvel-convert runs, behind plain C exports for the page's worker. The worker owns
// one instance of this module, so the state below is the page's one "window".
//
// Memory handed to JavaScript: the worker asks for a buffer (qv_text_buffer, qv_bytes_buffer),
// writes into it, then calls the Compile; results (log, message, RGBA, BMP) stay valid until
// the next call that makes them. Every export returns a status instead of throwing: exceptions
// do not cross into JavaScript.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <emscripten/emscripten.h>

#include "BitmapFile.h"
#include "CompilePass.h"
#include "Errors.h"
#include "IntConvert.h"
#include "MemorySink.h"
#include "OperationLog.h"
#include "SourceLoader.h"
#include "Surface.h"
#include "TextureView.h"
#include "ValueStore.h"
#include "SeparatorIndex.h"

namespace quorvel::web {

namespace {

/// The status codes the worker reads; the message (qv_message) says more.
enum Status : int {
  StatusDone = 0,
  StatusEmpty = 1,     // nothing to draw: the source is empty or no Compile has completed
  StatusError = 2,     // a conversion error or a size no bitmap can hold
  StatusRefused = 3,   // bytes that hold a NUL (the editor refuses them)
  StatusNoMemory = 4,
};

/// The log lines, each ended by "\n", as their ANSI bytes (the page decodes windows-1252).
class TextLog : public OperationLog {
public:
  void LogLine(std::string text) override {
    Text += text;
    Text += '\n';
  }
  std::string Text;
};

struct Session {
  std::u16string PendingText;   // the editor text being handed over
  std::string PendingBytes;     // a dropped file's bytes being handed over
  TextLog Log;
  std::string Message;
  Surface View;                 // the render window's bitmap
  bool Drawn = false;
  std::int32_t Width = 0, Height = 0;
  std::vector<std::uint8_t> Rgba;
  MemorySink Bitmap;
  SeparatorIndex Positions;     // of the text the last Compile scanned
  std::int32_t Column = -1;
};

Session& TheSession() {
  static Session session;
  return session;
}

/// Runs one step, turning whatever it raises into a status and a message, as the converter does.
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

/// Compile over the editor text: the store becomes what the windows' store would be.
int CompileText(Session& s, std::u16string&& text) {
  ValueStore& store = Store();
  s.Drawn = false;
  s.Positions.Clear();
  // A conversion error propagates as in the window: the pass stops with the store as it left it.
  store.IsParsed = RunCompilePassConsuming(store, std::move(text), s.Log);
  if (!store.IsParsed) {
    s.Message = "the source is empty: nothing to draw";
    return StatusEmpty;
  }
  return StatusDone;
}

}  // namespace

}  // namespace quorvel::web

using quorvel::web::Session;
using quorvel::web::TheSession;
using namespace quorvel;
using namespace quorvel::web;

extern "C" {

/// Room for an editor text of `units` UTF-16 units; the worker writes the text there.
EMSCRIPTEN_KEEPALIVE char16_t* qv_text_buffer(std::size_t units) {
  try {
    TheSession().PendingText.assign(units, u'\0');
    return TheSession().PendingText.data();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

/// Room for a file of `size` bytes.
EMSCRIPTEN_KEEPALIVE char* qv_bytes_buffer(std::size_t size) {
  try {
    TheSession().PendingBytes.assign(size, '\0');
    return TheSession().PendingBytes.data();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

/// [ Compile ] over the text in qv_text_buffer (pasted or typed).
EMSCRIPTEN_KEEPALIVE int qv_compile_text() {
  return Guarded([](Session& s) {
    s.Log.Text.clear();
    s.Message.clear();
    std::u16string text = std::move(s.PendingText);
    s.PendingText = {};
    return CompileText(s, std::move(text));
  });
}

/// Load From File over the bytes in qv_bytes_buffer, then [ Compile ].
EMSCRIPTEN_KEEPALIVE int qv_compile_bytes() {
  return Guarded([](Session& s) {
    s.Log.Text.clear();
    s.Message.clear();
    std::optional<std::u16string> text = DecodeSourceBytes(s.PendingBytes);
    std::string().swap(s.PendingBytes);
    if (!text) {
      s.Message = "it holds a NUL byte, so it is no source text";
      return static_cast<int>(StatusRefused);
    }
    return CompileText(s, std::move(*text));
  });
}

/// View Texture at the two size texts (an empty text is "256"), then the top-left width x
/// height region as the bitmap save writes it: qv_rgba() and qv_bmp() until the next call.
EMSCRIPTEN_KEEPALIVE int qv_view(const char* widthText, const char* heightText, std::uint32_t maxPixels) {
  return Guarded([&](Session& s) {
    s.Message.clear();
    s.Drawn = false;
    std::vector<std::uint8_t>().swap(s.Rgba);
    std::vector<std::uint8_t>().swap(s.Bitmap.Bytes);
    if (!Store().IsParsed) {
      s.Message = "nothing compiled yet";
      return static_cast<int>(StatusEmpty);
    }
    const std::string w = *widthText ? widthText : "256";
    const std::string h = *heightText ? heightText : "256";
    const std::int32_t width = StrToInt(w);
    const std::int32_t height = StrToInt(h);
    DrawTextureView(s.View, Store(), width, SurfaceSize, SurfaceSize);
    // The page holds the picture in memory twice (RGBA and BMP): refuse what it cannot show
    // before the writer would try. Sides below 1 are the writer's own refusal.
    if (width >= 1 && height >= 1 && static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > maxPixels) {
      s.Message = "Bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels is too large for the page";
      return static_cast<int>(StatusError);
    }
    WriteBitmap(s.Bitmap, s.View, width, height);
    // The canvas shows the same pixels as the BMP, top row first. A surface word's bytes are
    // R, G, B, 0xFF in memory: RGBA already.
    s.Rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    const std::uint32_t brush = Surface::WordOf(s.View.BrushColor & 0xFFFFFFu);
    auto* out = reinterpret_cast<std::uint32_t*>(s.Rgba.data());
    for (std::int32_t y = 0; y < height; ++y) {
      const std::int32_t inside = y < s.View.Height() ? std::min(width, s.View.Width()) : 0;
      if (inside > 0) out = std::copy_n(s.View.Row(y), inside, out);
      out = std::fill_n(out, width - inside, brush);
    }
    s.Width = width;
    s.Height = height;
    s.Drawn = true;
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
