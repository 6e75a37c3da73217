// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArrayCatalog.h"

#include <algorithm>

#include "CSourceReader.h"
#include "FormatCodec.h"
#include "ImageFinder.h"
#include "PixelFormat.h"

namespace quorvel {

namespace {

// The apostrophe counts as a literal byte so that a C++ digit separator, as in 1'000, keeps the
// number in one extent when LiteralExtent scans it.
bool IsIdentifierByte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '\'';
}
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

/// Bytes of the UTF-8 character whose lead byte is c (1 for a stray continuation byte).
std::uint32_t Utf8Length(unsigned char c) {
  // Lead bytes F0 to F7 give 4, E0 to EF give 3 and C0 to DF give 2. F8 to FF, ASCII and
  // continuation bytes 80 to BF give 1, so a caller always moves forward at least one byte.
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}

// Two format names that are each other's byte-swapped partner; ByteSwappedFormat matches either
// side and answers with the other.
struct SwapPair {
  std::string_view a, b;
};
constexpr SwapPair kSwapPairs[] = {{"rgb565", "rgb565be"},   {"bgr565", "bgr565be"},   {"rgb888", "bgr888"},
                                   {"rgba8888", "abgr8888"}, {"bgra8888", "argb8888"}, {"xrgb8888", "bgrx8888"}};

}  // namespace

// Kept per row, at the same index as rows_: the whole finding, which decoding needs again, and a
// copy of its first candidate, which is empty when the finder had none.
struct ArrayCatalog::Finding {
  pixels::ArrayFinding Array;
  std::optional<pixels::ImageCandidate> Best;
};

// Reads the declarations once and asks the finder with a default request. Each finding becomes one
// row and one Finding, pushed together so rows_ and findings_ always share indices.
ArrayCatalog::ArrayCatalog(std::string text) : text_(std::move(text)) {
  decls_ = csource::ReadCSource(text_);
  pixels::FindResult found = pixels::FindImages(decls_, text_, pixels::FindRequest{});
  for (pixels::ArrayFinding& finding : found.Arrays) {
    // A finding that points at no declared array is dropped before either vector grows, so the two
    // stay aligned.
    if (finding.ArrayIndex < 0 || static_cast<std::size_t>(finding.ArrayIndex) >= decls_.Arrays.size()) continue;
    const csource::ArrayDecl& decl = decls_.Arrays[static_cast<std::size_t>(finding.ArrayIndex)];
    ArrayRow row;
    row.ArrayIndex = finding.ArrayIndex;
    row.VariantIndex = finding.VariantIndex;
    row.Name = finding.Name;
    row.Line = decl.Line;
    row.TypeText = decl.TypeText;
    row.Count = finding.ElementCount;
    row.ElementBits = finding.ElementBits;
    row.Begin = decl.Begin;
    row.End = decl.End;
    row.Problem = finding.Problem;
    Finding kept;
    if (!finding.Candidates.empty()) {
      // The front candidate is taken as the finder's pick; the others are not kept.
      const pixels::ImageCandidate& best = finding.Candidates.front();
      // Raw pixels by their format's name; the rest by what they are (none of these is a
      // format the user can choose: "auto" draws them).
      if (best.Kind == pixels::ImageKind::GimpHeader)
        row.Found.Format = "GIMP header";
      else if (best.Kind == pixels::ImageKind::Xpm)
        row.Found.Format = "XPM";
      else if (best.Layout.Format)
        row.Found.Format = std::string(best.Layout.Format->Name);
      else if (best.Container)
        row.Found.Format = std::string(best.Container->Name);
      // The layout's width wins and a zero there falls back to the container's; 0 is left when
      // neither gives one, read as unknown. Example: layout width 0 and container width 32 give
      // 32.
      row.Found.Width = best.Layout.Width ? best.Layout.Width : best.Container ? best.Container->Width : 0;
      row.Found.Height = best.Layout.Height ? best.Layout.Height : best.Container ? best.Container->Height : 0;
      row.Found.StrideBytes = best.Layout.StrideBytes;
      row.FormatFrom = best.FormatFrom;
      row.SizeFrom = best.SizeFrom;
      row.Confidence = best.Confidence;
      // The finder words every guess "inferred ..."; anything else it read in the source.
      row.FormatStated = !row.FormatFrom.empty() && row.FormatFrom.find("inferred") == std::string::npos;
      row.SizeStated = !row.SizeFrom.empty() && row.SizeFrom.find("inferred") == std::string::npos;
      // Only a raw candidate with a known pixel format counts as raw pixels. A refused candidate
      // also replaces the finding's problem with its refusal.
      row.RawPixels = best.Kind == pixels::ImageKind::Raw && best.Layout.Format != nullptr;
      if (best.Kind == pixels::ImageKind::Refused) row.Problem = best.Refusal;
      kept.Best = best;
    }
    // Moved only after every row field copied from it has been filled.
    kept.Array = std::move(finding);
    rows_.push_back(std::move(row));
    findings_.push_back(std::move(kept));
  }
}

ArrayCatalog::~ArrayCatalog() = default;

// Maps a row to the variant its values are read from. A negative VariantIndex reads as 0, and one
// past the end reads as the last variant; at() throws std::out_of_range for a row out of range.
const csource::ArrayVariant& ArrayCatalog::VariantOf(std::size_t row) const {
  const ArrayRow& r = rows_.at(row);
  const csource::ArrayDecl& decl = decls_.Arrays.at(static_cast<std::size_t>(r.ArrayIndex));
  const std::size_t variant = static_cast<std::size_t>(std::max(0, r.VariantIndex));
  return decl.Variants.at(std::min(variant, decl.Variants.size() - 1));
}

namespace {

// What the user picks wins: the array is read as raw pixels of that format, past the header and
// palette the finder found for raw pixels.
void ReadAsRaw(pixels::ImageCandidate& candidate, const pixels::PixelFormat& format) {
  // A candidate of another kind (file, header, XPM) is replaced by an empty one, so none of its
  // fields carry over; a raw one keeps the offset and palette the finder found. Non-indexed
  // formats lose any palette, and an indexed format with none is set to read an inline BGRA
  // palette.
  if (candidate.Kind != pixels::ImageKind::Raw) candidate = pixels::ImageCandidate{};
  candidate.Layout.Format = &format;
  if (!format.Indexed) {
    candidate.Layout.Palette = pixels::PaletteSource::None;
    candidate.Layout.PaletteColours.clear();
  } else if (candidate.Layout.Palette == pixels::PaletteSource::None) {
    candidate.Layout.Palette = pixels::PaletteSource::InlineBgra;
  }
}

}  // namespace

// Auto uses the found candidate, with only the user's sizes applied to raw pixels; a named format
// reads the array as raw pixels of that format. rows_.at checks the row, so findings_, of the same
// length, is indexed directly.
pixels::DecodeResult ArrayCatalog::Decode(std::size_t row, const ArrayView& view) const {
  const ArrayRow& r = rows_.at(row);
  const Finding& kept = findings_[row];
  pixels::ImageCandidate candidate = kept.Best.value_or(pixels::ImageCandidate{});
  const bool autoFormat = view.Format.empty() || view.Format == AutoFormat;
  // Auto with no candidate fails with the finding's problem when it has one, or else with a prompt
  // to choose a format.
  if (autoFormat && !kept.Best) return {std::nullopt, r.Problem.empty() ? "no format found: choose one" : r.Problem};
  if (!autoFormat) {
    const pixels::PixelFormat* format = pixels::FindPixelFormat(view.Format);
    if (format == nullptr) return {std::nullopt, "no pixel format called \"" + view.Format + "\""};
    ReadAsRaw(candidate, *format);
  }
  // Sizes apply to raw pixels; a whole file or a header states its own.
  if (candidate.Kind == pixels::ImageKind::Raw) {
    if (view.Width > 0) candidate.Layout.Width = view.Width;
    if (view.Height > 0) candidate.Layout.Height = view.Height;
    // The stride is always the view's, so a view stride of 0 (packed rows) replaces any stride the
    // finder found.
    candidate.Layout.StrideBytes = view.StrideBytes;
  }
  return pixels::DecodeCandidate(decls_, kept.Array, candidate);
}

// Gives a layout only for raw pixels: in auto, when the found candidate is raw with a format; with
// a named format, unless the array's elements are pointers to strings. Read falls back to Decode
// on an empty result.
std::optional<pixels::PixelLayout> ArrayCatalog::LayoutOf(std::size_t row, const ArrayView& view) const {
  const Finding& kept = findings_.at(row);
  const bool autoFormat = view.Format.empty() || view.Format == AutoFormat;
  pixels::ImageCandidate candidate = kept.Best.value_or(pixels::ImageCandidate{});
  if (autoFormat) {
    if (!kept.Best || kept.Best->Kind != pixels::ImageKind::Raw || !kept.Best->Layout.Format) return std::nullopt;
  } else {
    const pixels::PixelFormat* format = pixels::FindPixelFormat(view.Format);
    if (format == nullptr) return std::nullopt;
    ReadAsRaw(candidate, *format);
  }
  const csource::ArrayDecl& decl = decls_.Arrays.at(static_cast<std::size_t>(rows_[row].ArrayIndex));
  if (decl.PointerElements) return std::nullopt;
  if (view.Width > 0) candidate.Layout.Width = view.Width;
  if (view.Height > 0) candidate.Layout.Height = view.Height;
  candidate.Layout.StrideBytes = view.StrideBytes;
  return candidate.Layout;
}

pixels::ElementSpan ArrayCatalog::ElementsOf(std::size_t row) const {
  return pixels::ElementSpan{VariantOf(row).Values, rows_.at(row).ElementBits};
}

ArrayReading ArrayCatalog::Read(std::size_t row, const ArrayView& view) const {
  ArrayReading reading;
  reading.Layout = LayoutOf(row, view);
  if (!reading.Layout) {
    reading.Result = Decode(row, view);
    return reading;
  }
  const pixels::ElementSpan elements = ElementsOf(row);
  // Elements narrower than 8 bits count as one byte each, through the max with 1.
  reading.HaveBytes = elements.Values.size() * static_cast<std::size_t>(std::max(1, elements.ElementBits / 8));
  reading.NeededBytes = pixels::NeededBytes(*reading.Layout);
  const std::size_t rowBytes = pixels::RowBytes(*reading.Layout);
  // Decoded as is when the bytes suffice, the layout is unusable, the shortfall is a whole row or
  // more, or the element width is not 8, 16 or 32. Example: width 10 in rgb565 gives 20-byte rows.
  // Needing 200 bytes with 190 is short by 10 and is padded; with 180 it is short by 20 and
  // decoded as is.
  if (reading.NeededBytes <= reading.HaveBytes || rowBytes == 0 || !pixels::CheckLayout(*reading.Layout).empty() ||
      reading.NeededBytes - reading.HaveBytes >= rowBytes ||
      (elements.ElementBits != 8 && elements.ElementBits != 16 && elements.ElementBits != 32)) {
    reading.Result = pixels::DecodePixels(elements, *reading.Layout);
    return reading;
  }
  // The last row is short: drawn from the elements padded with zeros, the padded pixels then
  // made transparent and of no element, so that nothing reads as a literal that is not there.
  const int bytesPerElement = elements.ElementBits / 8;
  std::vector<std::uint32_t> padded(elements.Values.begin(), elements.Values.end());
  // Rounds the needed bytes up to whole elements: 201 bytes in 16-bit elements gives 101 elements,
  // and the added ones are zero.
  padded.resize((reading.NeededBytes + bytesPerElement - 1) / bytesPerElement, 0);
  reading.Result = pixels::DecodePixels(pixels::ElementSpan{padded, elements.ElementBits}, *reading.Layout);
  if (reading.Result.Picture) {
    pixels::DecodedPicture& picture = *reading.Result.Picture;
    const std::uint32_t firstMissing = static_cast<std::uint32_t>(elements.Values.size());
    // Index of the first pixel of the last row, with one SourceElement entry per pixel.
    const std::size_t lastRow = picture.SourceElement.size() - static_cast<std::size_t>(picture.Image.Width);
    for (std::size_t p = 0; p < picture.SourceElement.size(); ++p) {
      std::uint32_t& source = picture.SourceElement[p];
      // A pixel that starts in the padding, at or after the first element the array lacks.
      bool missing = source != pixels::NoSourceElement && source >= firstMissing;
      // A pixel whose first bytes are there and its last ones not is missing too.
      if (!missing && p >= lastRow) {
        const int x = static_cast<int>(p - lastRow);
        // ProbePixel gives nothing when the pixel's last byte lies past the elements, so a pixel
        // that is only partly there is marked missing.
        missing = !ProbePixel(elements, *reading.Layout, x, picture.Image.Height - 1);
      }
      if (!missing) continue;
      source = pixels::NoSourceElement;
      picture.Image.Pixels[p] = 0;
      ++reading.MissingPixels;
    }
  }
  return reading;
}

// Reads the layout at height 1, so NeededBytes minus one row's bytes leaves the bytes before the
// first row. The rows the remaining bytes fill are rounded up: 1000 bytes at 30-byte rows give 34.
// A vertical codec holds eight pixel rows per byte row, so 34 becomes 272, and the result is
// capped at 65535.
int ArrayCatalog::FollowedHeight(std::size_t row, const ArrayView& view) const {
  ArrayView one = view;
  one.Height = 1;
  if (view.Width <= 0) return 0;
  const auto layout = LayoutOf(row, one);
  if (!layout || layout->Format == nullptr) return 0;
  const std::size_t rowBytes = pixels::RowBytes(*layout);
  const std::size_t header = pixels::NeededBytes(*layout) - rowBytes;
  const pixels::ElementSpan elements = ElementsOf(row);
  const std::size_t have = elements.Values.size() * static_cast<std::size_t>(std::max(1, elements.ElementBits / 8));
  // A zero row size, or elements that do not reach past the header, give 0.
  if (rowBytes == 0 || have <= header) return 0;
  const pixels::FormatCodec* codec = pixels::CodecOf(layout->Format);
  const std::size_t rows = (have - header + rowBytes - 1) / rowBytes;
  const std::size_t height = codec && codec->Vertical ? rows * 8 : rows;
  return static_cast<int>(std::min<std::size_t>(height, 65535));
}

std::optional<PixelProbe> ArrayCatalog::Probe(std::size_t row, const pixels::PixelLayout& layout, int x, int y) const {
  if (row >= rows_.size()) return std::nullopt;
  return ProbePixel(ElementsOf(row), layout, x, y);
}

// Skips rows with no candidate, an inferred format or a problem. Returns true at the first other
// row whose stated picture is not raw, or is raw but not rgb888 in 8-bit elements.
bool ArrayCatalog::StatesOtherThanRgbBytes() const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const ArrayRow& row = rows_[i];
    if (!findings_[i].Best || !row.FormatStated || !row.Problem.empty()) continue;
    if (!row.RawPixels) return true;  // a file, a GIMP header, XPM
    if (row.Found.Format != "rgb888" || row.ElementBits != 8) return true;
  }
  return false;
}

// For an array of pointers, the element is its string literal; otherwise it is the element's
// offset in the row's variant. An array read from a string has one byte per element, so the extent
// is its escape sequence or the UTF-8 character at that offset, clamped to the text.
std::optional<std::pair<std::uint32_t, std::uint32_t>> ArrayCatalog::LiteralOf(std::size_t row,
                                                                               std::uint32_t element) const {
  if (row >= rows_.size()) return std::nullopt;
  const ArrayRow& r = rows_[row];
  const csource::ArrayDecl& decl = decls_.Arrays.at(static_cast<std::size_t>(r.ArrayIndex));
  if (decl.PointerElements) {
    if (element >= decl.Strings.size()) return std::nullopt;
    return LiteralExtent(text_, decl.Strings[element].Offset);
  }
  const csource::ArrayVariant& variant = VariantOf(row);
  if (element >= variant.Offsets.size()) return std::nullopt;
  const std::uint32_t offset = variant.Offsets[element];
  if (!decl.FromString) return LiteralExtent(text_, offset);
  // A byte of a string: its escape sequence, or the one character that gave it.
  if (offset < text_.size() && text_[offset] == '\\') return LiteralExtent(text_, offset);
  return std::pair{offset, std::min<std::uint32_t>(static_cast<std::uint32_t>(text_.size()),
                                                   offset + Utf8Length(static_cast<unsigned char>(text_[offset])))};
}

// Finds the last element whose literal starts at or before pos, so the blanks and comma after a
// literal belong to it. Example: with offsets 10, 14, 18 and pos 16, upper_bound stops at index 2,
// giving element 1; pos 8 gives nothing. The offsets must be ascending.
std::optional<std::uint32_t> ArrayCatalog::ElementAt(std::size_t row, std::uint32_t pos) const {
  if (row >= rows_.size()) return std::nullopt;
  const ArrayRow& r = rows_[row];
  if (pos < r.Begin || pos >= r.End) return std::nullopt;
  const csource::ArrayDecl& decl = decls_.Arrays.at(static_cast<std::size_t>(r.ArrayIndex));
  std::vector<std::uint32_t> stringOffsets;
  const std::vector<std::uint32_t>* offsets = &VariantOf(row).Offsets;
  if (decl.PointerElements) {
    for (const csource::StringItem& s : decl.Strings) stringOffsets.push_back(s.Offset);
    offsets = &stringOffsets;
  }
  const auto after = std::upper_bound(offsets->begin(), offsets->end(), pos);
  if (after == offsets->begin()) return std::nullopt;
  return static_cast<std::uint32_t>(after - offsets->begin() - 1);
}

std::pair<std::uint32_t, std::uint32_t> LiteralExtent(std::string_view text, std::uint32_t offset) {
  const std::size_t n = text.size();
  if (offset >= n) return {offset, offset};
  std::size_t i = offset;
  const char c = text[i];
  if (c == '\\') {
    ++i;
    if (i < n) {
      const char e = text[i++];
      if (e >= '0' && e <= '7') {
        for (int k = 0; k < 2 && i < n && text[i] >= '0' && text[i] <= '7'; ++k) ++i;
      } else if (e == 'x') {
        while (i < n && IsHexDigit(text[i])) ++i;
      } else if (e == 'u' || e == 'U') {
        for (int k = 0; k < (e == 'u' ? 4 : 8) && i < n && IsHexDigit(text[i]); ++k) ++i;
      }
    }
  } else if (c == '\'' || c == '"') {
    // A quoted literal: a backslash skips the byte after it, so \" does not end it, and a line
    // break ends an unclosed one. The closing quote is included, clamped to the end of the text.
    ++i;
    while (i < n && text[i] != c && text[i] != '\n') i += text[i] == '\\' ? 2 : 1;
    i = std::min(n, i + 1);
  } else if (c == '-' || IsIdentifierByte(c)) {
    // A minus and the blanks after it belong to the number, so "- 5" is one extent; a character
    // literal after them, as in -'a', ends where that literal ends.
    if (c == '-') {
      ++i;
      while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    }
    if (i < n && text[i] == '\'') return {offset, LiteralExtent(text, static_cast<std::uint32_t>(i)).second};
    // A line splice (backslash, line break) inside the literal belongs to it: the reader joined
    // the two halves.
    for (;;) {
      while (i < n && IsIdentifierByte(text[i])) ++i;
      // Skips line splices, a \r\n splice taking three bytes. The scan goes on only when an
      // identifier byte follows; otherwise the extent ends before the splice. Example: "12",
      // backslash, newline, "34" is one six-byte extent.
      std::size_t k = i;
      while (k + 1 < n && text[k] == '\\' && (text[k + 1] == '\n' || text[k + 1] == '\r'))
        k += text[k + 1] == '\r' && k + 2 < n && text[k + 2] == '\n' ? 3 : 2;
      if (k == i || k >= n || !IsIdentifierByte(text[k])) break;
      i = k;
    }
  } else {
    i += Utf8Length(static_cast<unsigned char>(c));
  }
  // i can run past the text after a skipped escape byte or a lead byte near the end, so the end is
  // clamped.
  return {offset, static_cast<std::uint32_t>(std::min(i, n))};
}

// Linear scan for the largest source at or below element. A later pixel replaces the pick only
// with a strictly larger source, so the first pixel of that source is kept, and an exact match
// ends the scan. Example: sources 0, 0, 2, 2, 5 and element 3 give pixel 2.
std::optional<std::size_t> PixelOfElement(const pixels::DecodedPicture& picture, std::uint32_t element) {
  std::optional<std::size_t> best;
  std::uint32_t bestSource = 0;
  const std::vector<std::uint32_t>& sources = picture.SourceElement;
  for (std::size_t p = 0; p < sources.size(); ++p) {
    const std::uint32_t s = sources[p];
    if (s == pixels::NoSourceElement || s > element) continue;
    if (!best || s > bestSource) {
      best = p;
      bestSource = s;
      if (s == element) break;
    }
  }
  return best;
}

bool ElementsInPixelOrder(const pixels::DecodedPicture& picture) {
  return std::is_sorted(picture.SourceElement.begin(), picture.SourceElement.end());
}

// Same answer by binary search. An exact hit gives its first pixel; otherwise the value before the
// insertion point is searched again to reach its first pixel. Example: with sources 0, 0, 2, 2, 5
// and element 3, lower_bound lands at index 4 and the value before is 2, whose first pixel is
// index 2.
std::optional<std::size_t> PixelOfOrderedElement(const pixels::DecodedPicture& picture, std::uint32_t element) {
  const std::vector<std::uint32_t>& sources = picture.SourceElement;
  auto at = std::lower_bound(sources.begin(), sources.end(), element);
  if (at != sources.end() && *at == element) return static_cast<std::size_t>(at - sources.begin());
  // Every source is above element, or there are none: no pixel comes from the array at or before
  // it.
  if (at == sources.begin()) return std::nullopt;
  // The nearest element before it that gives a pixel: that element's first pixel.
  at = std::lower_bound(sources.begin(), sources.end(), *(at - 1));
  return static_cast<std::size_t>(at - sources.begin());
}

// Returns an empty view when the format is in no pair.
std::string_view ByteSwappedFormat(std::string_view format) {
  for (const SwapPair& pair : kSwapPairs) {
    if (format == pair.a) return pair.b;
    if (format == pair.b) return pair.a;
  }
  return {};
}

}  // namespace quorvel
