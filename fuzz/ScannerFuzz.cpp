// SPDX-License-Identifier: GPL-3.0-or-later
// The path of a loaded file: bytes → editor text → Compile → pixel view on the surface. The
// scan is checked against a plain reading of the class rules, one unit at a time, and the
// drawing against the pixel view's placement rule.
//
// Input: a 6-byte header, then the file's bytes:
//   [0..3] the view's width W, int32 little-endian (any value, the extremes included)
//   [4], [5] the display's width and height, int8 (what FillDisplayRect clips)
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AnsiCodePage.h"
#include "CompilePass.h"
#include "Errors.h"
#include "FuzzCheck.h"
#include "InputReader.h"
#include "HexScanner.h"
#include "LineLog.h"
#include "SourceLoader.h"
#include "Surface.h"
#include "TextureView.h"
#include "ValueStore.h"

using namespace quorvel;
using quorvel::fuzz::Require;

namespace {

constexpr std::size_t HeaderBytes = 6;

struct ReferenceScan {
  std::vector<std::int32_t> values;  // every separator's value, past MaxValues too
  bool convertError = false;         // the scan ends at values.size() with the error
};

/// Line breaks as CR LF, a surrogate pair as one '?', every other unit through the code page.
std::u16string PrepareByRules(std::u16string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u == u'\r' || u == u'\n') {
      out += u"\r\n";
      if (u == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out += u'?';
      ++i;
    } else {
      out += UnitFromAnsi(static_cast<unsigned char>(AnsiFromUnit(u)));
    }
  }
  return out;
}

bool IsHexDigitByte(unsigned char b) { return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F'); }

/// The class rules read literally: the flag, the token as ANSI bytes, one value per separator.
ReferenceScan ScanByRules(std::u16string_view text) {
  ReferenceScan scan;
  bool open = false;
  std::string token;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned low = text[i] & 0xFFu;
    if (low == 'x' || low == 'X') {
      if (i > 0 && (text[i - 1] & 0xFFu) == '0') open = true;
    } else if (IsHexDigitByte(static_cast<unsigned char>(low))) {
      if (open) token.push_back(AnsiFromUnit(text[i]));
    } else if (low == ',' || low == '}') {
      std::int32_t value = 0;
      if (!token.empty() && token.size() <= 8) {
        std::uint32_t v = 0;
        for (char c : token) {
          const auto b = static_cast<unsigned char>(c);
          if (!IsHexDigitByte(b)) {
            scan.convertError = true;
            return scan;
          }
          v = v * 16 + static_cast<std::uint32_t>(b <= '9' ? b - '0' : (b | 0x20) - 'a' + 10);
        }
        value = static_cast<std::int32_t>(v);
      }
      scan.values.push_back(value);
      token.clear();
      open = false;
    }
  }
  return scan;
}

Surface& TheSurface() {
  static Surface surface;
  return surface;
}

void CheckPixel(const Surface& surface, const ValueStore& store, std::int32_t width, std::int32_t k) {
  const std::int64_t column = width >= 1 ? k % width : 0;
  const std::int64_t row = width >= 1 ? k / width : k;
  if (column >= SurfaceSize || row >= SurfaceSize) return;
  Require(surface.Pixel(column, row) == store.Pixel(k).Color(), "pixel k is drawn at its column and row");
}

void CheckDrawing(const ValueStore& store, std::int32_t width, std::int32_t displayWidth, std::int32_t displayHeight) {
  Surface& surface = TheSurface();
  DrawTextureView(surface, store, width, displayWidth, displayHeight);
  const std::int32_t count = store.PixelCount();
  for (std::int32_t k = 0; k < count && k < 64; ++k) CheckPixel(surface, store, width, k);
  CheckPixel(surface, store, width, count - 1);
  // The first place after the last pixel is black where the display fill reached it and no
  // earlier pixel sits there.
  const std::int64_t column = width >= 1 ? count % width : 0;
  const std::int64_t row = width >= 1 ? count / width : count;
  if (column < displayWidth && row < displayHeight && column < SurfaceSize && row < SurfaceSize)
    Require(surface.Pixel(column, row) == clBlack, "no pixel beyond the pixel view");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < HeaderBytes) return 0;
  fuzz::InputReader in(data, HeaderBytes);
  const auto width = in.Take<std::int32_t>();
  const auto displayWidth = in.Take<std::int8_t>();
  const auto displayHeight = in.Take<std::int8_t>();
  const std::string_view bytes(reinterpret_cast<const char*>(data + HeaderBytes), size - HeaderBytes);

  const std::optional<std::u16string> text = DecodeSourceBytes(bytes);
  if (!text) {
    Require(bytes.find('\0') != std::string_view::npos, "only a text holding a NUL is refused");
    return 0;
  }
  Require(text->size() <= bytes.size(), "decoding never adds units");

  ValueStore& store = Store();
  const std::int32_t countBefore = store.ValueCount;
  fuzz::LineLog log;
  bool completed = false;
  std::optional<std::string> error;
  try {
    completed = RunCompilePass(store, *text, log);
  } catch (const EConvertError& e) {
    error = e.Message();
  }
  if (text->empty()) {
    Require(!completed && !error, "an empty text finds no source");
    Require(store.ValueCount == countBefore, "an empty text keeps the count");
    Require(store.ValueBuffer[0] == 0 && store.ValueBuffer[ClearedValues - 1] == 0, "the pass resets the store");
    return 0;
  }
  Require(store.SourceText == PrepareByRules(*text), "the pass scans the text with CR LF breaks, through the code page");

  const ReferenceScan expected = ScanByRules(store.SourceText);
  Require(expected.convertError == error.has_value(), "the conversion error where the rules find a bad token");
  const std::size_t stored = std::min<std::size_t>(expected.values.size(), MaxValues);
  for (std::size_t i = 0; i < stored; ++i) Require(store.ValueBuffer[i] == expected.values[i], "entry i holds separator i's value");
  for (std::size_t i = stored; i < stored + 16 && i < ClearedValues; ++i)
    Require(store.ValueBuffer[i] == 0, "entries after the last separator stay reset");
  if (error) {
    Require(error->starts_with("'$") && error->ends_with("' is not a valid integer value"), "the conversion error's text");
    Require(store.ValueCount == countBefore, "a failed pass keeps the count");
    return 0;
  }
  Require(completed, "a non-empty text completes");
  Require(store.ValueCount == static_cast<std::int32_t>(stored), "the count is the separators stored");
  Require(log.Lines.size() >= 3 && log.Lines[log.Lines.size() - 2] == "- Total Data size is " + std::to_string(stored) + "bytes.",
          "the totals line");
  const bool noticed = std::any_of(log.Lines.begin(), log.Lines.end(), [](const std::string& line) { return line.starts_with("[!] "); });
  Require((expected.values.size() > MaxValues) == noticed, "the dropped-values notice when values are dropped");

  CheckDrawing(store, width, displayWidth, displayHeight);
  return 0;
}
