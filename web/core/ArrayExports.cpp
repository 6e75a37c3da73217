// The arrays mode of the page: the C source reader lists every array of the editor text, and
// one of them is drawn with the format, size and stride the page gives, by the same reader and
// decoder the converter's --list and --decode use.

#include <algorithm>
#include <cstdint>
#include <string>

#include <emscripten/emscripten.h>

#include "BitmapFile.h"
#include "CSourceReader.h"
#include "PixelFormat.h"
#include "PixelLayout.h"
#include "WebSession.h"

using namespace quorvel;
using namespace quorvel::web;

namespace {

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static const char digits[] = "0123456789abcdef";
          out += "\\u00";
          out += digits[(c >> 4) & 0xF];
          out += digits[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

/// The editor text as UTF-8, which the reader's offsets count in. A lone surrogate (a broken
/// paste) becomes U+FFFD.
std::string Utf8Of(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

/// The element width the decoder reads: the declared one, bytes where the type says nothing,
/// the low 32 bits of 64-bit elements.
int ElementBitsOf(const csource::ArrayDecl& array) {
  if (array.ElementBits == 16 || array.ElementBits == 32) return array.ElementBits;
  if (array.ElementBits == 64) return 32;
  return 8;
}

std::string ArraysJson(const csource::SourceDeclarations& d) {
  std::string json = "{\"arrays\":[";
  for (std::size_t i = 0; i < d.Arrays.size(); ++i) {
    const csource::ArrayDecl& a = d.Arrays[i];
    if (i) json += ',';
    json += "{\"name\":";
    AppendJsonString(json, a.Name);
    json += ",\"line\":" + std::to_string(a.Line) + ",\"type\":";
    AppendJsonString(json, a.TypeText);
    json += ",\"elementBits\":" + std::to_string(ElementBitsOf(a));
    json += ",\"strings\":" + std::to_string(a.Strings.size());
    json += ",\"condition\":";
    AppendJsonString(json, a.Condition);
    json += ",\"bounds\":[";
    for (std::size_t b = 0; b < a.Bounds.size(); ++b) {
      if (b) json += ',';
      AppendJsonString(json, a.Bounds[b].Text);
    }
    json += "],\"variants\":[";
    for (std::size_t v = 0; v < a.Variants.size(); ++v) {
      if (v) json += ',';
      json += "{\"condition\":";
      AppendJsonString(json, a.Variants[v].Condition);
      json += ",\"count\":" + std::to_string(a.Variants[v].Values.size()) + '}';
    }
    json += "]}";
  }
  json += "],\"formats\":[";
  bool first = true;
  for (const pixels::PixelFormat& f : pixels::AllPixelFormats()) {
    if (!first) json += ',';
    first = false;
    json += "{\"name\":";
    AppendJsonString(json, f.Name);
    json += ",\"bits\":" + std::to_string(f.BitsPerPixel) + ",\"summary\":";
    AppendJsonString(json, f.Summary);
    json += '}';
  }
  json += "],\"problems\":[";
  for (std::size_t i = 0; i < d.Problems.size(); ++i) {
    if (i) json += ',';
    AppendJsonString(json, d.Problems[i]);
  }
  json += "]}";
  return json;
}

const csource::ArrayVariant* VariantAt(const Session& s, std::int32_t array, std::int32_t variant) {
  if (!s.HoldsDeclarations || array < 0 || static_cast<std::size_t>(array) >= s.Declarations.Arrays.size()) return nullptr;
  const csource::ArrayDecl& a = s.Declarations.Arrays[static_cast<std::size_t>(array)];
  if (variant < 0 || static_cast<std::size_t>(variant) >= a.Variants.size()) return nullptr;
  return &a.Variants[static_cast<std::size_t>(variant)];
}

}  // namespace

extern "C" {

/// Reads the editor text's declarations; qv_json() then lists the arrays, the formats and the
/// reader's problems. The text stays, so the arrays can be drawn again and again.
EMSCRIPTEN_KEEPALIVE int qv_read_arrays() {
  return Guarded([](Session& s) {
    s.Message.clear();
    s.Json.clear();
    if (!s.HoldsText) {
      s.Message = "no source yet";
      return static_cast<int>(StatusEmpty);
    }
    if (!s.HoldsDeclarations) {
      s.Utf8 = Utf8Of(s.EditorText);
      s.Lines.Index(s.Utf8);
      s.Declarations = csource::ReadCSource(s.Utf8);
      s.HoldsDeclarations = true;
    }
    s.Json = ArraysJson(s.Declarations);
    return static_cast<int>(StatusDone);
  });
}

EMSCRIPTEN_KEEPALIVE const char* qv_json() { return TheSession().Json.c_str(); }

/// Draws variant `variant` of array `array` as format `formatName` at width x height with a
/// row stride in bytes (0: packed rows); indexed formats take their palette from before the
/// indices. qv_rgba() (straight alpha), qv_elements() (per pixel, the index of the first element
/// it came from) and, up to 2048 x 2048, qv_bmp() until the next call.
EMSCRIPTEN_KEEPALIVE int qv_decode(std::int32_t array, std::int32_t variant, const char* formatName, std::int32_t width,
                                   std::int32_t height, std::int32_t stride, std::uint32_t maxPixels) {
  return Guarded([&](Session& s) {
    s.Message.clear();
    s.Picture = {};
    std::vector<std::uint8_t>().swap(s.Rgba);
    std::vector<std::uint8_t>().swap(s.Bitmap.Bytes);
    const csource::ArrayVariant* values = VariantAt(s, array, variant);
    if (!values) {
      s.Message = "no such array";
      return static_cast<int>(StatusEmpty);
    }
    pixels::PixelLayout layout;
    layout.Format = pixels::FindPixelFormat(formatName);
    if (!layout.Format) {
      s.Message = std::string("unknown pixel format \"") + formatName + "\"";
      return static_cast<int>(StatusError);
    }
    if (width >= 1 && height >= 1 && static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > maxPixels) {
      s.Message = std::to_string(width) + " x " + std::to_string(height) + " pixels is too large for the page";
      return static_cast<int>(StatusError);
    }
    layout.Width = width;
    layout.Height = height;
    layout.StrideBytes = std::max(stride, 0);
    if (layout.Format->Indexed) layout.Palette = pixels::PaletteSource::InlineBgra;
    const pixels::ElementSpan elements{values->Values, ElementBitsOf(s.Declarations.Arrays[static_cast<std::size_t>(array)])};
    pixels::DecodeResult result = pixels::DecodePixels(elements, layout);
    if (!result.Picture) {
      s.Message = result.Error;
      return static_cast<int>(StatusError);
    }
    s.Picture = std::move(*result.Picture);
    s.Width = s.Picture.Image.Width;
    s.Height = s.Picture.Image.Height;
    // The BMP the windows write, through the same writer: the picture on a drawing surface,
    // alpha dropped. The surface is 2048 pixels square; larger pictures get the PNG only.
    if (s.Width <= SurfaceSize && s.Height <= SurfaceSize) {
      Surface surface;
      surface.EnsureCreated();
      for (std::int32_t y = 0; y < s.Height; ++y) {
        const pixels::Rgba* row = s.Picture.Image.Pixels.data() + static_cast<std::size_t>(y) * s.Width;
        std::uint32_t* out = surface.Row(y);
        for (std::int32_t x = 0; x < s.Width; ++x) out[x] = Surface::WordOf(row[x] & 0xFFFFFFu);
      }
      WriteBitmap(s.Bitmap, surface, s.Width, s.Height);
    }
    return static_cast<int>(StatusDone);
  });
}

/// The decoded picture's pixels as RGBA bytes (Rgba words are R | G << 8 | B << 16 | A << 24,
/// little-endian in memory).
EMSCRIPTEN_KEEPALIVE const std::uint8_t* qv_picture_rgba() {
  return reinterpret_cast<const std::uint8_t*>(TheSession().Picture.Image.Pixels.data());
}
EMSCRIPTEN_KEEPALIVE const std::uint32_t* qv_picture_elements() { return TheSession().Picture.SourceElement.data(); }

/// Where element `element` of the array's variant was written: its 1-based line; then
/// qv_value_column() its 1-based column in characters. -1 when there is no such element.
EMSCRIPTEN_KEEPALIVE std::int32_t qv_element_line(std::int32_t array, std::int32_t variant, std::uint32_t element) {
  Session& s = TheSession();
  const csource::ArrayVariant* values = VariantAt(s, array, variant);
  if (!values || element >= values->Offsets.size()) {
    s.Column = -1;
    return -1;
  }
  const std::uint32_t offset = values->Offsets[element];
  s.Column = static_cast<std::int32_t>(s.Lines.ColumnOf(offset));
  return static_cast<std::int32_t>(s.Lines.LineOf(offset));
}

}  // extern "C"
