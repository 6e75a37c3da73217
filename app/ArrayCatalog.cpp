#include "ArrayCatalog.h"

#include <algorithm>
#include <cmath>

#include "CSourceReader.h"
#include "PixelFormat.h"

#if __has_include("ImageFinder.h")
#include "ImageFinder.h"
#define QUORVEL_HAS_IMAGE_FINDER 1
#endif

namespace quorvel {

namespace {

bool IsIdentifierByte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '\'';
}
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

/// Bytes of the UTF-8 character whose lead byte is c (1 for a stray continuation byte).
std::uint32_t Utf8Length(unsigned char c) {
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}

/// Element width as the decoder reads it: the declared one, else the smallest that holds
/// every value (a plain `int` table of bytes is bytes).
int DecoderElementBits(const csource::ArrayDecl& decl, const csource::ArrayVariant& variant) {
  if (decl.FromString) return 8;
  if (decl.ElementBits == 8 || decl.ElementBits == 16 || decl.ElementBits == 32) return decl.ElementBits;
  std::uint32_t widest = 0;
  for (std::uint32_t v : variant.Values) widest |= v;
  return widest <= 0xFFu ? 8 : widest <= 0xFFFFu ? 16 : 32;
}

struct SwapPair {
  std::string_view a, b;
};
constexpr SwapPair kSwapPairs[] = {{"rgb565", "rgb565be"},  {"bgr565", "bgr565be"}, {"rgb888", "bgr888"},
                                   {"rgba8888", "abgr8888"}, {"bgra8888", "argb8888"}, {"xrgb8888", "bgrx8888"}};

}  // namespace

struct ArrayCatalog::Finding {
#ifdef QUORVEL_HAS_IMAGE_FINDER
  pixels::ArrayFinding Array;
  std::optional<pixels::ImageCandidate> Best;
#endif
};

ArrayCatalog::ArrayCatalog(std::string text) : text_(std::move(text)) {
  decls_ = csource::ReadCSource(text_);
#ifdef QUORVEL_HAS_IMAGE_FINDER
  pixels::FindResult found = pixels::FindImages(decls_, text_, pixels::FindRequest{});
  for (pixels::ArrayFinding& finding : found.Arrays) {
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
      const pixels::ImageCandidate& best = finding.Candidates.front();
      if (best.Layout.Format) row.Found.Format = std::string(best.Layout.Format->Name);
      else if (best.Container) row.Found.Format = std::string(best.Container->Name);
      row.Found.Width = best.Layout.Width ? best.Layout.Width : best.Container ? best.Container->Width : 0;
      row.Found.Height = best.Layout.Height ? best.Layout.Height : best.Container ? best.Container->Height : 0;
      row.Found.StrideBytes = best.Layout.StrideBytes;
      row.FormatFrom = best.FormatFrom;
      row.SizeFrom = best.SizeFrom;
      if (best.Kind == pixels::ImageKind::Refused) row.Problem = best.Refusal;
      kept.Best = best;
    }
    kept.Array = std::move(finding);
    rows_.push_back(std::move(row));
    findings_.push_back(std::move(kept));
  }
#else
  // Without the finder: every array, drawn by default in the format its element width
  // suggests, square when its pixel count is a square.
  for (std::size_t i = 0; i < decls_.Arrays.size(); ++i) {
    const csource::ArrayDecl& decl = decls_.Arrays[i];
    const csource::ArrayVariant& variant = decl.Variants.front();
    ArrayRow row;
    row.ArrayIndex = static_cast<int>(i);
    row.Name = decl.Name;
    row.Line = decl.Line;
    row.TypeText = decl.TypeText;
    row.Count = decl.PointerElements ? decl.Strings.size() : variant.Values.size();
    row.ElementBits = DecoderElementBits(decl, variant);
    row.Begin = decl.Begin;
    row.End = decl.End;
    row.Found.Format = row.ElementBits == 16 ? "rgb565" : row.ElementBits == 32 ? "argb8888"
                       : row.Count % 3 == 0  ? "rgb888"
                                             : "gray8";
    row.FormatFrom = "element width";
    const std::size_t bytesPerPixel = row.ElementBits == 8 && row.Found.Format == "rgb888" ? 3 : 1;
    const std::size_t pixelCount = row.Count / bytesPerPixel;
    const auto side = static_cast<std::size_t>(std::llround(std::sqrt(static_cast<double>(pixelCount))));
    if (side > 0 && side * side == pixelCount && side <= 65535) {
      row.Found.Width = row.Found.Height = static_cast<int>(side);
      row.SizeFrom = "square";
    } else {
      row.Problem = "size not found";
    }
    rows_.push_back(std::move(row));
    findings_.emplace_back();
  }
#endif
}

ArrayCatalog::~ArrayCatalog() = default;

const csource::ArrayVariant& ArrayCatalog::VariantOf(std::size_t row) const {
  const ArrayRow& r = rows_.at(row);
  const csource::ArrayDecl& decl = decls_.Arrays.at(static_cast<std::size_t>(r.ArrayIndex));
  const std::size_t variant = static_cast<std::size_t>(std::max(0, r.VariantIndex));
  return decl.Variants.at(std::min(variant, decl.Variants.size() - 1));
}

pixels::DecodeResult ArrayCatalog::Decode(std::size_t row, const ArrayView& view) const {
  const ArrayRow& r = rows_.at(row);
  const std::string formatName = view.Format.empty() ? r.Found.Format : view.Format;
  const pixels::PixelFormat* format = pixels::FindPixelFormat(formatName);
#ifdef QUORVEL_HAS_IMAGE_FINDER
  const Finding& kept = findings_[row];
  pixels::ImageCandidate candidate = kept.Best.value_or(pixels::ImageCandidate{});
  const bool sameAsFound = kept.Best && formatName == r.Found.Format && (view.Width == 0 || view.Width == r.Found.Width) &&
                           (view.Height == 0 || view.Height == r.Found.Height) && view.StrideBytes == r.Found.StrideBytes;
  if (!sameAsFound) {
    // What the user picks wins: the array is read as raw pixels of that format and size,
    // past the header and palette the finder found.
    if (format == nullptr) return {std::nullopt, "no pixel format called \"" + formatName + "\""};
    if (candidate.Kind != pixels::ImageKind::Raw) {
      candidate = pixels::ImageCandidate{};
    }
    candidate.Layout.Format = format;
    if (view.Width > 0) candidate.Layout.Width = view.Width;
    if (view.Height > 0) candidate.Layout.Height = view.Height;
    candidate.Layout.StrideBytes = view.StrideBytes;
    if (!format->Indexed) {
      candidate.Layout.Palette = pixels::PaletteSource::None;
    } else if (candidate.Layout.Palette == pixels::PaletteSource::None) {
      candidate.Layout.Palette = pixels::PaletteSource::InlineBgra;
    }
  }
  return pixels::DecodeCandidate(decls_, kept.Array, candidate);
#else
  if (format == nullptr) return {std::nullopt, "no pixel format called \"" + formatName + "\""};
  pixels::PixelLayout layout;
  layout.Format = format;
  layout.Width = view.Width > 0 ? view.Width : r.Found.Width;
  layout.Height = view.Height > 0 ? view.Height : r.Found.Height;
  layout.StrideBytes = view.StrideBytes;
  if (format->Indexed) layout.Palette = pixels::PaletteSource::InlineBgra;
  const csource::ArrayVariant& variant = VariantOf(row);
  return pixels::DecodePixels(pixels::ElementSpan{variant.Values, r.ElementBits}, layout);
#endif
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> ArrayCatalog::LiteralOf(std::size_t row,
                                                                              std::uint32_t element) const {
  const ArrayRow& r = rows_.at(row);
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

std::optional<std::uint32_t> ArrayCatalog::ElementAt(std::size_t row, std::uint32_t pos) const {
  const ArrayRow& r = rows_.at(row);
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
    ++i;
    while (i < n && text[i] != c && text[i] != '\n') i += text[i] == '\\' ? 2 : 1;
    i = std::min(n, i + 1);
  } else if (c == '-' || IsIdentifierByte(c)) {
    if (c == '-') {
      ++i;
      while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    }
    if (i < n && text[i] == '\'') return {offset, LiteralExtent(text, static_cast<std::uint32_t>(i)).second};
    while (i < n && IsIdentifierByte(text[i])) ++i;
  } else {
    i += Utf8Length(static_cast<unsigned char>(c));
  }
  return {offset, static_cast<std::uint32_t>(std::min(i, n))};
}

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

std::string_view ByteSwappedFormat(std::string_view format) {
  for (const SwapPair& pair : kSwapPairs) {
    if (format == pair.a) return pair.b;
    if (format == pair.b) return pair.a;
  }
  return {};
}

}  // namespace quorvel
