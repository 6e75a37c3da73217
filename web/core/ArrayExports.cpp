// SPDX-License-Identifier: GPL-3.0-or-later
// The arrays mode of the page: the C source reader lists every array with the format and size
// found for it (and where they came from), and one of them is drawn, by the same reader, finder
// and decoder as quorvel-convert --list and --decode: a file's own bytes are read, as the
// converter reads them; a typed or pasted text as its UTF-8.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include <emscripten/emscripten.h>

#include "BitmapFile.h"
#include "CSourceReader.h"
#include "ImageFinder.h"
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

const char* KindName(pixels::ImageKind kind) {
  switch (kind) {
    case pixels::ImageKind::Raw: return "raw";
    case pixels::ImageKind::Container: return "container";
    case pixels::ImageKind::GimpHeader: return "gimp-header";
    case pixels::ImageKind::Xpm: return "xpm";
    case pixels::ImageKind::Refused: return "refused";
  }
  return "";
}

void AppendField(std::string& json, const char* name, std::string_view value) {
  json += ",\"";
  json += name;
  json += "\":";
  AppendJsonString(json, value);
}

void AppendCandidate(std::string& json, const pixels::ImageCandidate& c) {
  json += "{\"kind\":";
  AppendJsonString(json, KindName(c.Kind));
  AppendField(json, "format", c.Layout.Format ? c.Layout.Format->Name : "");
  json += ",\"width\":" + std::to_string(c.Layout.Width) + ",\"height\":" + std::to_string(c.Layout.Height);
  json += ",\"stride\":" + std::to_string(c.Layout.StrideBytes) + ",\"offset\":" + std::to_string(c.Layout.OffsetBytes);
  AppendField(json, "container", c.Container ? c.Container->Name : "");
  AppendField(json, "refusal", c.Refusal);
  AppendField(json, "formatFrom", c.FormatFrom);
  AppendField(json, "sizeFrom", c.SizeFrom);
  AppendField(json, "strideFrom", c.StrideFrom);
  AppendField(json, "paletteFrom", c.PaletteFrom);
  char confidence[16];
  std::snprintf(confidence, sizeof confidence, "%.2f", c.Confidence);
  json += ",\"confidence\":";
  json += confidence;
  json += '}';
}

/// The finder's answer as JSON for the page: one entry per array (and #if variant) with its
/// candidates, best first, the chosen one, the formats and the reader's problems.
std::string FindingsJson(const csource::SourceDeclarations& d, const pixels::FindResult& found) {
  std::string json = "{\"arrays\":[";
  for (std::size_t i = 0; i < found.Arrays.size(); ++i) {
    const pixels::ArrayFinding& f = found.Arrays[i];
    const csource::ArrayDecl& a = d.Arrays[static_cast<std::size_t>(f.ArrayIndex)];
    if (i) json += ',';
    json += "{\"name\":";
    AppendJsonString(json, f.Name);
    AppendField(json, "declaration", a.Name);
    json += ",\"array\":" + std::to_string(f.ArrayIndex) + ",\"variant\":" + std::to_string(f.VariantIndex);
    json += ",\"line\":" + std::to_string(a.Line);
    AppendField(json, "type", a.TypeText);
    json += ",\"elementBits\":" + std::to_string(f.ElementBits) + ",\"count\":" + std::to_string(f.ElementCount);
    json += std::string(",\"imageLike\":") + (f.ImageLike ? "true" : "false");
    AppendField(json, "problem", f.Problem);
    json += ",\"candidates\":[";
    for (std::size_t k = 0; k < f.Candidates.size(); ++k) {
      if (k) json += ',';
      AppendCandidate(json, f.Candidates[k]);
    }
    json += "]}";
  }
  json += "],\"chosen\":" + std::to_string(found.Chosen);
  AppendField(json, "error", found.Error);
  json += ",\"formats\":[";
  bool first = true;
  for (const pixels::PixelFormat& f : pixels::AllPixelFormats()) {
    if (!first) json += ',';
    first = false;
    json += "{\"name\":";
    AppendJsonString(json, f.Name);
    json += ",\"bits\":" + std::to_string(f.BitsPerPixel);
    AppendField(json, "summary", f.Summary);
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

/// Reads the declarations of the reader's text once per text.
void EnsureDeclarations(Session& s) {
  if (s.HoldsDeclarations) return;
  if (s.Utf8.empty() && !s.ReaderTextIsBytes) s.Utf8 = Utf8Of(s.EditorText);
  s.Lines.Index(s.Utf8);
  s.Declarations = csource::ReadCSource(s.Utf8);
  s.HoldsDeclarations = true;
}

}  // namespace

extern "C" {

/// Reads the source's declarations and finds format and size for every array, as --list
/// does; qv_json() then gives the findings. The text stays, so the arrays can be drawn again.
EMSCRIPTEN_KEEPALIVE int qv_read_arrays() {
  return Guarded([](Session& s) {
    s.Message.clear();
    s.Json.clear();
    if (!s.HoldsText && !s.ReaderTextIsBytes) {
      s.Message = "no source yet";
      return static_cast<int>(StatusEmpty);
    }
    EnsureDeclarations(s);
    s.Json = FindingsJson(s.Declarations, pixels::FindImages(s.Declarations, s.Utf8, {}));
    return static_cast<int>(StatusDone);
  });
}

EMSCRIPTEN_KEEPALIVE const char* qv_json() { return TheSession().Json.c_str(); }

/// Draws declaration `array` (#if variant `variant`) as --decode would with --array NAME and
/// the given format ("auto" or "": found), width, height and stride (0: found). qv_json() gives
/// the candidate drawn (or, when there is none, the finding with its problem); qv_picture_rgba()
/// (straight alpha) and qv_picture_elements() (per pixel, the first element it came from) the
/// picture; up to 2048 x 2048 also qv_bmp(), the bitmap --decode --bmp writes.
EMSCRIPTEN_KEEPALIVE int qv_decode(std::int32_t array, std::int32_t variant, const char* formatName, std::int32_t width,
                                   std::int32_t height, std::int32_t stride, std::uint32_t maxPixels) {
  return Guarded([&](Session& s) {
    s.Message.clear();
    s.Json.clear();
    s.Picture = {};
    s.PictureKind = pixels::ImageKind::Raw;
    std::vector<std::uint8_t>().swap(s.Bitmap.Bytes);
    if (!s.HoldsText && !s.ReaderTextIsBytes) {
      s.Message = "no source yet";
      return static_cast<int>(StatusEmpty);
    }
    EnsureDeclarations(s);
    if (array < 0 || static_cast<std::size_t>(array) >= s.Declarations.Arrays.size()) {
      s.Message = "no such array";
      return static_cast<int>(StatusEmpty);
    }
    pixels::FindRequest request;
    request.Array = s.Declarations.Arrays[static_cast<std::size_t>(array)].Name;
    request.Format = formatName;
    request.Width = std::max(width, 0);
    request.Height = std::max(height, 0);
    request.StrideBytes = std::max(stride, 0);
    const pixels::FindResult found = pixels::FindImages(s.Declarations, s.Utf8, request);
    if (!found.Error.empty()) {
      s.Message = found.Error;
      return static_cast<int>(StatusError);
    }
    const pixels::ArrayFinding* finding = nullptr;
    for (const pixels::ArrayFinding& f : found.Arrays)
      if (f.ArrayIndex == array && f.VariantIndex == variant) finding = &f;
    if (!finding) {
      s.Message = "no such array";
      return static_cast<int>(StatusEmpty);
    }
    if (finding->Candidates.empty()) {
      s.Message = finding->Name + ": " + (finding->Problem.empty() ? "size not found" : finding->Problem) +
                  "; give the width and height (and the format)";
      return static_cast<int>(StatusError);
    }
    const pixels::ImageCandidate& candidate = finding->Candidates.front();
    s.Json.clear();
    AppendCandidate(s.Json, candidate);
    const pixels::PixelLayout& layout = candidate.Layout;
    if (layout.Width >= 1 && layout.Height >= 1 &&
        static_cast<std::uint64_t>(layout.Width) * static_cast<std::uint64_t>(layout.Height) > maxPixels) {
      s.Message = std::to_string(layout.Width) + " x " + std::to_string(layout.Height) + " pixels is too large for the page";
      return static_cast<int>(StatusError);
    }
    pixels::DecodeResult result = pixels::DecodeCandidate(s.Declarations, *finding, candidate);
    if (!result.Picture) {
      s.Message = finding->Name + ": " + result.Error;
      return static_cast<int>(StatusError);
    }
    s.Picture = std::move(*result.Picture);
    s.PictureKind = candidate.Kind;
    s.PictureArray = array;
    s.PictureVariant = variant;
    s.Width = s.Picture.Image.Width;
    s.Height = s.Picture.Image.Height;
    // The bitmap through the windows' own writer: the picture on a drawing surface, alpha
    // dropped, which gives the bytes --decode --bmp writes. The surface is 2048 pixels square;
    // larger pictures get the PNG only.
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

/// Where element `element` of the drawn picture's array came from: its 1-based line; then
/// qv_value_column() its 1-based column in characters. XPM pictures count strings, the others
/// values. -1 when there is no such element.
EMSCRIPTEN_KEEPALIVE std::int32_t qv_element_line(std::uint32_t element) {
  Session& s = TheSession();
  s.Column = -1;
  if (!s.HoldsDeclarations || s.PictureArray < 0) return -1;
  const csource::ArrayDecl& a = s.Declarations.Arrays[static_cast<std::size_t>(s.PictureArray)];
  std::uint32_t offset;
  if (s.PictureKind == pixels::ImageKind::Xpm) {
    if (element >= a.Strings.size()) return -1;
    offset = a.Strings[element].Offset;
  } else {
    const csource::ArrayVariant& v = a.Variants[static_cast<std::size_t>(s.PictureVariant)];
    if (element >= v.Offsets.size()) return -1;
    offset = v.Offsets[element];
  }
  s.Column = static_cast<std::int32_t>(s.Lines.ColumnOf(offset));
  return static_cast<std::int32_t>(s.Lines.LineOf(offset));
}

}  // extern "C"
