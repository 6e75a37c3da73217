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
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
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

void AppendField(std::string& json, const char* name, std::string_view value) {
  json += ",\"";
  json += name;
  json += "\":";
  AppendJsonString(json, value);
}

void AppendCandidate(std::string& json, const pixels::ImageCandidate& c) {
  json += "{\"kind\":";
  AppendJsonString(json, pixels::ImageKindName(c.Kind));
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

/// Element values with their bytes swapped: each 16- or 32-bit element reversed; in a byte
/// array each group of a 16- or 32-bit pixel's bytes. Other pixels in bytes have nothing to swap.
bool SwapBytes(std::vector<std::uint32_t>& values, int elementBits, int bitsPerPixel) {
  if (elementBits == 16) {
    for (std::uint32_t& v : values) v = ((v & 0xFFu) << 8) | ((v >> 8) & 0xFFu);
    return true;
  }
  if (elementBits == 32) {
    for (std::uint32_t& v : values) v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    return true;
  }
  const std::size_t group = bitsPerPixel == 16 ? 2 : bitsPerPixel == 32 ? 4 : 1;
  if (group == 1) return false;
  for (std::size_t i = 0; i + group <= values.size(); i += group)
    std::reverse(values.begin() + static_cast<std::ptrdiff_t>(i),
                 values.begin() + static_cast<std::ptrdiff_t>(i + group));
  return true;
}

bool IsVertical(const pixels::PixelFormat& format) { return format.Name == "mono-vertical"; }

/// Bytes before the first row: the header, and an LVGL palette stored in front of the indices.
std::size_t FirstRowByte(const pixels::PixelLayout& layout) {
  std::size_t at = layout.OffsetBytes;
  if (layout.Palette == pixels::PaletteSource::InlineBgra && layout.Format)
    at += 4u * (std::size_t{1} << layout.Format->BitsPerPixel);
  return at;
}

/// The byte offset in the text of element `element` of the drawn array (or string, for XPM).
bool ElementOffset(const Session& s, std::uint32_t element, std::uint32_t& offset) {
  const csource::ArrayDecl& a = s.Declarations.Arrays[static_cast<std::size_t>(s.PictureArray)];
  if (s.PictureKind == pixels::ImageKind::Xpm) {
    if (element >= a.Strings.size()) return false;
    offset = a.Strings[element].Offset;
    return true;
  }
  const csource::ArrayVariant& v = a.Variants[static_cast<std::size_t>(s.PictureVariant)];
  if (element >= v.Offsets.size()) return false;
  offset = v.Offsets[element];
  return true;
}

void AppendNumber(std::string& json, const char* name, std::int64_t value) {
  json += ",\"";
  json += name;
  json += "\":" + std::to_string(value);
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

/// Draws declaration `array` (#if variant `variantIndex`) as --decode would with --array NAME
/// and the given format ("auto" or "": found), width, height and stride (0: found). Two things
/// --decode does not do: swapBytes swaps each element's (or a byte array's pixel's) bytes, and
/// a typed width without a height takes as many rows as the bytes begin, the last one partial
/// (its missing pixels transparent). qv_json() gives the candidate drawn with the bytes left
/// unused or missing (or, when there is none, the finding with its problem); qv_picture_rgba()
/// (straight alpha) and qv_picture_elements() (per pixel, the first element it came from) the
/// picture; up to 2048 x 2048 also qv_bmp(), the bitmap --decode --bmp writes.
EMSCRIPTEN_KEEPALIVE int qv_decode(std::int32_t array, std::int32_t variantIndex, const char* formatName,
                                   std::int32_t width, std::int32_t height, std::int32_t stride, std::int32_t swapBytes,
                                   std::uint32_t maxPixels) {
  return Guarded([&](Session& s) {
    s.Message.clear();
    s.Json.clear();
    s.Picture = {};
    s.PictureKind = pixels::ImageKind::Raw;
    s.PictureLayout = {};
    std::vector<std::uint8_t>().swap(s.PictureBytes);
    s.PictureRealBytes = 0;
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
      if (f.ArrayIndex == array && f.VariantIndex == variantIndex) finding = &f;
    if (!finding) {
      s.Message = "no such array";
      return static_cast<int>(StatusEmpty);
    }
    if (finding->Candidates.empty()) {
      s.Message = finding->Name + ": " + (finding->Problem.empty() ? "size not found" : finding->Problem) +
                  "; give the width and height (and the format)";
      return static_cast<int>(StatusError);
    }
    pixels::ImageCandidate candidate = finding->Candidates.front();
    pixels::PixelLayout& layout = candidate.Layout;
    const bool raw = candidate.Kind == pixels::ImageKind::Raw && layout.Format != nullptr;
    const int elementBits = finding->ElementBits;
    const int elementBytes = std::max(elementBits / 8, 1);
    std::vector<std::uint32_t> values;
    bool swapped = false;
    std::size_t realBytes = 0, neededBytes = 0;
    if (raw) {
      values = s.Declarations.Arrays[static_cast<std::size_t>(array)]
                   .Variants.at(static_cast<std::size_t>(variantIndex))
                   .Values;
      if (swapBytes) swapped = SwapBytes(values, elementBits, layout.Format->BitsPerPixel);
      realBytes = values.size() * static_cast<std::size_t>(elementBytes);
      // Height follows Width: as many rows as the bytes begin, the last one perhaps partial.
      const std::size_t rowBytes = pixels::RowBytes(layout);
      const std::size_t before = FirstRowByte(layout);
      if (width > 0 && height <= 0 && !IsVertical(*layout.Format) && rowBytes > 0 && realBytes > before) {
        const std::size_t rows = (realBytes - before + rowBytes - 1) / rowBytes;
        if (rows >= 1 && rows <= 65535) layout.Height = static_cast<int>(rows);
      }
      neededBytes = pixels::NeededBytes(layout);
    }
    if (layout.Width >= 1 && layout.Height >= 1 &&
        static_cast<std::uint64_t>(layout.Width) * static_cast<std::uint64_t>(layout.Height) > maxPixels) {
      s.Message =
          std::to_string(layout.Width) + " x " + std::to_string(layout.Height) + " pixels is too large for the page";
      return static_cast<int>(StatusError);
    }
    // A partial last row is drawn from what there is; a typed height the bytes cannot fill is
    // refused by the decoder, as the converter refuses it.
    if (raw && width > 0 && height <= 0 && neededBytes > realBytes)
      values.resize((neededBytes + static_cast<std::size_t>(elementBytes) - 1) / static_cast<std::size_t>(elementBytes),
                    0);
    pixels::DecodeResult result = raw ? pixels::DecodePixels(pixels::ElementSpan{values, elementBits}, layout)
                                      : pixels::DecodeCandidate(s.Declarations, *finding, candidate);
    if (!result.Picture) {
      s.Message = finding->Name + ": " + result.Error;
      return static_cast<int>(StatusError);
    }
    if (raw) {
      // Pixels past the array's end are no colour of its own: transparent, and no element's.
      const std::size_t realElements = realBytes / static_cast<std::size_t>(elementBytes);
      for (std::size_t i = 0; i < result.Picture->SourceElement.size(); ++i) {
        std::uint32_t& element = result.Picture->SourceElement[i];
        if (element != pixels::NoSourceElement && element >= realElements) {
          element = pixels::NoSourceElement;
          result.Picture->Image.Pixels[i] = 0;
        }
      }
      s.PictureBytes.reserve(values.size() * static_cast<std::size_t>(elementBytes));
      for (const std::uint32_t v : values)
        for (int k = 0; k < elementBytes; ++k) s.PictureBytes.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
      s.PictureLayout = layout;
      s.PictureElementBits = elementBits;
      s.PictureRealBytes = realBytes;
    }
    s.Json.clear();
    AppendCandidate(s.Json, candidate);
    s.Json.pop_back();
    s.Json += std::string(",\"swapped\":") + (swapped ? "true" : "false");
    s.Json +=
        std::string(",\"swappable\":") +
        (raw && (elementBits > 8 || layout.Format->BitsPerPixel == 16 || layout.Format->BitsPerPixel == 32) ? "true"
                                                                                                            : "false");
    AppendNumber(s.Json, "unusedBytes",
                 raw && realBytes > neededBytes ? static_cast<std::int64_t>(realBytes - neededBytes) : 0);
    AppendNumber(s.Json, "missingBytes",
                 raw && neededBytes > realBytes ? static_cast<std::int64_t>(neededBytes - realBytes) : 0);
    AppendNumber(s.Json, "elementBits", elementBits);
    s.Json += '}';
    s.Picture = std::move(*result.Picture);
    s.PictureKind = candidate.Kind;
    s.PictureArray = array;
    s.PictureVariant = variantIndex;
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

/// What the inspector shows of pixel (x, y) of the drawn picture, as JSON in qv_json(): the
/// first and last element holding its bits, the first one's value as the source writes it,
/// where both are in the text; for a raw picture also the pixel's bytes (as decoded, swapped
/// when asked), for a pixel narrower than a byte its value and the bit number of its lowest
/// bit in that byte. 1 when there is no such pixel.
EMSCRIPTEN_KEEPALIVE int qv_pixel(std::int32_t x, std::int32_t y) {
  Session& s = TheSession();
  s.Json.clear();
  if (!s.HoldsDeclarations || s.PictureArray < 0 || x < 0 || y < 0 || x >= s.Width || y >= s.Height) return StatusEmpty;
  const std::size_t pixel =
      static_cast<std::size_t>(y) * static_cast<std::size_t>(s.Width) + static_cast<std::size_t>(x);
  std::uint32_t first = s.Picture.SourceElement[pixel];
  std::uint32_t last = first;
  std::string json = "{\"ok\":true";
  const pixels::PixelLayout& layout = s.PictureLayout;
  if (layout.Format && first != pixels::NoSourceElement) {
    const int bpp = layout.Format->BitsPerPixel;
    const std::size_t rowBytes = pixels::RowBytes(layout);
    const std::size_t elementBytes = static_cast<std::size_t>(std::max(s.PictureElementBits / 8, 1));
    std::size_t byte = 0;
    int bit = -1;
    if (IsVertical(*layout.Format)) {
      byte = FirstRowByte(layout) + static_cast<std::size_t>(y / 8) * rowBytes + static_cast<std::size_t>(x);
      bit = y % 8;
    } else {
      const std::size_t bitAt = (FirstRowByte(layout) + static_cast<std::size_t>(y) * rowBytes) * 8 +
                                static_cast<std::size_t>(x) * static_cast<std::size_t>(bpp);
      byte = bitAt / 8;
      // Sub-byte pixels sit leftmost in the high bits, except in the low-bit-first format.
      if (bpp < 8)
        bit = layout.Format->Name == "mono-lsb" ? static_cast<int>(bitAt % 8) : 8 - bpp - static_cast<int>(bitAt % 8);
    }
    const std::size_t size = bpp < 8 ? 1 : static_cast<std::size_t>(bpp / 8);
    if (byte + size <= s.PictureBytes.size()) {
      json += ",\"bytes\":[";
      for (std::size_t k = 0; k < size; ++k) {
        if (k) json += ',';
        json += std::to_string(s.PictureBytes[byte + k]);
      }
      json += ']';
      last = static_cast<std::uint32_t>(std::min(byte + size - 1, s.PictureRealBytes - 1) / elementBytes);
      if (bit >= 0) {
        AppendNumber(json, "bit", bit);
        AppendNumber(json, "bitValue", (s.PictureBytes[byte] >> bit) & ((1 << bpp) - 1));
      }
    }
  }
  if (first != pixels::NoSourceElement) {
    const csource::ArrayDecl& a = s.Declarations.Arrays[static_cast<std::size_t>(s.PictureArray)];
    AppendNumber(json, "element", first);
    AppendNumber(json, "lastElement", last);
    if (s.PictureKind != pixels::ImageKind::Xpm) {
      const csource::ArrayVariant& v = a.Variants[static_cast<std::size_t>(s.PictureVariant)];
      if (first < v.Values.size()) AppendNumber(json, "value", v.Values[first]);
    }
    std::uint32_t offset = 0;
    if (ElementOffset(s, first, offset)) {
      AppendNumber(json, "line", s.Lines.LineOf(offset));
      AppendNumber(json, "column", s.Lines.ColumnOf(offset));
    }
    if (ElementOffset(s, last, offset)) {
      AppendNumber(json, "lastLine", s.Lines.LineOf(offset));
      AppendNumber(json, "lastColumn", s.Lines.ColumnOf(offset));
    }
  }
  json += '}';
  s.Json = std::move(json);
  return StatusDone;
}

/// The element of the drawn picture's array whose literal is at or before the 1-based line and
/// column of the text (the caret), on the same line as it or between two of them; -1 when the
/// caret is outside the array.
EMSCRIPTEN_KEEPALIVE std::int32_t qv_element_at(std::uint32_t line, std::uint32_t column) {
  const Session& s = TheSession();
  if (!s.HoldsDeclarations || s.PictureArray < 0) return -1;
  const std::uint32_t offset = s.Lines.OffsetOf(line, column);
  const csource::ArrayDecl& a = s.Declarations.Arrays[static_cast<std::size_t>(s.PictureArray)];
  std::vector<std::uint32_t> xpm;
  const std::vector<std::uint32_t>* offsets = &xpm;
  if (s.PictureKind == pixels::ImageKind::Xpm) {
    for (const csource::StringItem& item : a.Strings) xpm.push_back(item.Offset);
  } else {
    offsets = &a.Variants[static_cast<std::size_t>(s.PictureVariant)].Offsets;
  }
  const auto after = std::upper_bound(offsets->begin(), offsets->end(), offset);
  if (after == offsets->begin()) return -1;
  const std::size_t element = static_cast<std::size_t>(after - offsets->begin()) - 1;
  if (after == offsets->end() && s.Lines.LineOf(offset) != s.Lines.LineOf(offsets->back())) return -1;
  return static_cast<std::int32_t>(element);
}

}  // extern "C"
