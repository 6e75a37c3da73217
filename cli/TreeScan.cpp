// SPDX-License-Identifier: GPL-3.0-or-later
#include "TreeScan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <nlohmann/json.hpp>

#include "CSourceReader.h"
#include "Errors.h"
#include "ImageFinder.h"
#include "OutputFiles.h"
#include "PictureFile.h"
#include "PixelFormat.h"
#include "PixelLayout.h"
#include "SourceInput.h"
#include "Utf8SourceReader.h"

namespace quorvel {

namespace {

// The 1-based column of a byte offset, in characters (UTF-8 sequences count once).
std::uint32_t ColumnAt(std::string_view text, std::size_t offset) {
  // A byte offset past the end is clamped to the end, so the column is then that of the text's
  // last position.
  offset = std::min(offset, text.size());
  // The search for the line's start begins one byte before the offset, so a newline standing
  // exactly at the offset belongs to the earlier line. Offset 0 skips the search, because offset -
  // 1 would wrap around.
  const std::size_t newline = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
  const std::size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
  std::uint32_t column = 1;
  // Only UTF-8 continuation bytes (10xxxxxx) are left uncounted. For example, in "ab\n\xC3\xA9x"
  // with the offset at 'x' (5), the line starts at 3; byte 0xC3 counts and 0xA9 does not, so the
  // column is 2.
  for (std::size_t i = lineStart; i < offset; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  return column;
}

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Where a word stands as a word in text[from, to), or npos.
std::size_t FindWord(std::string_view text, std::string_view word, std::size_t from, std::size_t to) {
  // Matches may not run past `to`, but the boundary check after a match still looks at the byte
  // following it in the whole text.
  to = std::min(to, text.size());
  if (word.empty() || from >= to) return std::string_view::npos;
  // Cutting the view at `to` keeps find() from returning a match that ends beyond the range.
  const std::string_view range = text.substr(0, to);
  for (std::size_t at = range.find(word, from); at != std::string_view::npos; at = range.find(word, at + 1)) {
    const bool before = at == 0 || !IsWordChar(text[at - 1]);
    // Because the byte after a match must not be a word character, "const" is not found inside
    // "constexpr". CheckConst therefore searches for both words.
    const bool after = at + word.size() >= text.size() || !IsWordChar(text[at + word.size()]);
    if (before && after) return at;
  }
  return std::string_view::npos;
}

// This is the format word shown in listings and JSON. A container with no known container type
// reads "file", and a raw layout with no pixel format reads "?".
std::string FormatWord(const pixels::ImageCandidate& c) {
  switch (c.Kind) {
    case pixels::ImageKind::Container:
      return c.Container ? std::string(c.Container->Name) : "file";
    case pixels::ImageKind::GimpHeader:
      return "gimp-header";
    case pixels::ImageKind::Xpm:
      return "xpm";
    case pixels::ImageKind::Refused:
      return "refused";
    case pixels::ImageKind::Raw:
      break;
  }
  return c.Layout.Format ? std::string(c.Layout.Format->Name) : "?";
}

std::uint64_t HashOf(const csource::ArrayDecl& a, const csource::ArrayVariant& v, int bits) {
  // Each 64-bit input is folded in byte by byte, low byte first: the byte is XORed in, then the
  // hash is multiplied by the constant prime.
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](std::uint64_t x) {
    for (int i = 0; i < 8; ++i) {
      h ^= (x >> (i * 8)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  // The element width goes in first, so equal values at different widths hash differently.
  mix(static_cast<std::uint64_t>(bits));
  // For arrays of strings (such as XPM), each string's length goes in before its bytes. That keeps
  // {"ab","c"} and {"a","bc"} apart, and the numeric values are not used at all.
  if (!a.Strings.empty()) {
    for (const csource::StringItem& s : a.Strings) {
      mix(s.Bytes.size());
      for (unsigned char c : s.Bytes) h = (h ^ c) * 1099511628211ull;
    }
    return h;
  }
  // Only the low `bits` bits of each value count, e.g. mask 0xFF for 8-bit elements. At 32 bits or
  // more the mask is all ones, which also avoids shifting 1u by 32.
  const std::uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
  for (std::uint32_t x : v.Values) mix(x & mask);
  return h;
}

// The fields of an initializer as the LVGL descriptor checks look them up.
const csource::StructField* FieldNamed(const csource::StructDecl& s, std::string_view name) {
  // A field matches either by its member name or by a designator ending in "." plus the name, so
  // ".header.cf" is found as "cf".
  for (const csource::StructField& x : s.Fields)
    if (x.MemberName == name || x.Designator.ends_with("." + std::string(name))) return &x;
  return nullptr;
}

// Bits a pixel of an LVGL colour format by its name, and the bytes of the palette before the
// indices; 0 bits when the name is none the check knows.
struct LvglBits {
  int Bits = 0;
  std::size_t Palette = 0;
  bool AlphaPlane = false;  // RGB565A8: an 8-bit alpha plane after the colours
};

LvglBits LvglFormatBits(const std::string& cf) {
  static const std::map<std::string, int, std::less<>> kBits = {
      {"L8", 8},        {"I1", 1},        {"I2", 2},        {"I4", 4},        {"I8", 8},
      {"A1", 1},        {"A2", 2},        {"A4", 4},        {"A8", 8},        {"RGB888", 24},
      {"ARGB8888", 32}, {"XRGB8888", 32}, {"RGB565", 16},   {"ARGB8565", 24}, {"RGB565A8", 16},
      {"AL88", 16},     {"ARGB1555", 16}, {"ARGB4444", 16}, {"ARGB2222", 8},  {"RGB565_SWAPPED", 16}};
  constexpr std::string_view kPrefix = "LV_COLOR_FORMAT_";
  // Names without the LVGL 9 prefix, including LVGL 8 "LV_IMG_CF_" ones, give 0 bits. The stride
  // check then does not run.
  if (!cf.starts_with(kPrefix)) return {};
  const auto it = kBits.find(cf.substr(kPrefix.size()));
  if (it == kBits.end()) return {};
  LvglBits b;
  b.Bits = it->second;
  // Indexed formats carry a palette of 2^bits colours of 4 bytes each. I4, for example, gives 4 <<
  // 4 = 64 bytes, and I8 gives 1024.
  if (cf[kPrefix.size()] == 'I') b.Palette = std::size_t{4} << b.Bits;
  // The earlier lookup already pinned the suffix to a known name, so this is true only for
  // LV_COLOR_FORMAT_RGB565A8.
  b.AlphaPlane = cf.ends_with("RGB565A8");
  return b;
}

std::string ContainerOf(const csource::ArrayDecl& a) {
  // Only the first variant is examined, and at least 4 elements are needed to compare the
  // signature bytes.
  if (a.Variants.empty() || a.Variants[0].Values.size() < 4) return "";
  const std::vector<std::uint32_t>& v = a.Variants[0].Values;
  // File signatures are read only from byte-wide elements. Wider elements would pack several bytes
  // into each value.
  if (a.ElementBits > 8) return "";
  auto b = [&](std::size_t i) { return v[i] & 0xFF; };
  if (b(0) == 0x89 && b(1) == 'P' && b(2) == 'N' && b(3) == 'G') return "PNG";
  if (b(0) == 0xFF && b(1) == 0xD8 && b(2) == 0xFF) return "JPEG";
  return "";
}

std::size_t PayloadBytes(const csource::ArrayVariant& v, const csource::ArrayDecl& a) {
  // A width of 0 is read as bytes. Widths under 8 bits give 0 bytes per element here.
  const int bits = a.ElementBits > 0 ? a.ElementBits : 8;
  return v.Values.size() * static_cast<std::size_t>(bits / 8);
}

// Whether a finding is worth listing as a picture of a tree. In a tree of code most small arrays
// and strings are tables and texts, and the finder can read almost any of them as some tiny
// picture; what the source states is always taken, a guess only for a byte array of some size.
bool IsPicture(const csource::ArrayDecl& a, const pixels::ArrayFinding& f, const pixels::ImageCandidate& c) {
  // A confidence at or above this marks a candidate whose format or size came from the source
  // rather than from a guess.
  constexpr double kStatedConfidence = 0.6;   // the finder's guesses stay below this
  constexpr std::size_t kSmallestGuess = 64;  // bytes: an 8 x 8 picture of 8 bits
  // Refused candidates are always listed, so that the reason for the refusal is shown.
  if (c.Kind == pixels::ImageKind::Refused || c.Confidence >= kStatedConfidence) return true;
  // Elements narrower than a byte count as one byte each here.
  const std::size_t bytes = f.ElementCount * static_cast<std::size_t>(std::max(1, f.ElementBits / 8));
  // A guess survives only as a numeric array of at least 64 bytes. A 32-element byte table with a
  // low confidence is therefore dropped.
  return !a.FromString && a.Strings.empty() && bytes >= kSmallestGuess;
}

class FileScanner {
 public:
  // The scanner holds only references. The scan, the settings, the text and the declarations must
  // all outlive Run.
  FileScanner(FileScan& scan, const ScanSettings& settings, std::string_view text,
              const csource::SourceDeclarations& decls)
      : scan_(scan), settings_(settings), text_(text), decls_(decls) {}

  void Run(std::size_t fileIndex) {
    // The finder gets a default request, so every array of the file is considered.
    const pixels::FindResult found = pixels::FindImages(decls_, text_, pixels::FindRequest{});
    // An array can yield several findings, one per #if variant; this flag makes the not-const
    // check warn about each array once.
    std::vector<bool> constChecked(decls_.Arrays.size(), false);
    for (const pixels::ArrayFinding& f : found.Arrays) {
      // Findings the finder marked with a problem, or with no candidate, are not pictures of the
      // tree.
      if (!f.ImageLike || f.Candidates.empty() || !f.Problem.empty()) continue;
      const csource::ArrayDecl& a = decls_.Arrays[static_cast<std::size_t>(f.ArrayIndex)];
      // Only the first candidate is used: its layout, format and confidence describe the picture.
      const pixels::ImageCandidate& c = f.Candidates.front();
      if (!IsPicture(a, f, c)) continue;
      TreePicture p;
      p.Line = a.Line;
      p.Column = NameColumn(a);
      p.Name = f.Name;
      p.Kind = pixels::ImageKindName(c.Kind);
      p.Format = FormatWord(c);
      p.Width = c.Layout.Width;
      p.Height = c.Layout.Height;
      p.StrideBytes = c.Layout.StrideBytes;
      p.OffsetBytes = c.Layout.OffsetBytes;
      p.FormatFrom = c.FormatFrom;
      p.SizeFrom = c.SizeFrom;
      p.Refusal = c.Refusal;
      p.Confidence = c.Confidence;
      p.ElementCount = f.ElementCount;
      p.ElementBits = f.ElementBits;
      p.ArrayIndex = f.ArrayIndex;
      if (settings_.Checks) {
        // An array without variants (such as a string array) is hashed against an empty variant,
        // so only its strings and width count.
        const csource::ArrayVariant* v =
            a.Variants.empty() ? nullptr : &a.Variants[static_cast<std::size_t>(f.VariantIndex)];
        static const csource::ArrayVariant kNone;
        // The hash is taken only when checks run, because CheckTree compares it for duplicate
        // pixels.
        p.PixelHash = HashOf(a, v ? *v : kNone, f.ElementBits);
        CheckSize(p, f, c);
        if (!constChecked[static_cast<std::size_t>(f.ArrayIndex)]) {
          constChecked[static_cast<std::size_t>(f.ArrayIndex)] = true;
          CheckConst(a, p);
        }
        // The display check applies only when a display was given and the picture has a known
        // width. It fires when either side exceeds the display.
        if (settings_.DisplayWidth > 0 && p.Width > 0 &&
            (p.Width > settings_.DisplayWidth || p.Height > settings_.DisplayHeight))
          Add(p, Severity::Warning,
              p.Name + " is " + Size(p.Width, p.Height) + ", larger than the " +
                  Size(settings_.DisplayWidth, settings_.DisplayHeight) + " display",
              "larger-than-display");
      }
      // The thumbnail name uses the file index and the picture's position in the list before
      // sorting, which keeps names distinct within a run as long as file indices differ.
      if (!settings_.GalleryFolder.empty())
        Thumbnail(p, f, c,
                  "thumbs/" + std::to_string(fileIndex) + "-" + std::to_string(scan_.Pictures.size()) + ".png");
      scan_.Pictures.push_back(std::move(p));
    }
    // Pictures are listed in line order. The stable sort keeps the finder's order for pictures on
    // one line.
    std::stable_sort(scan_.Pictures.begin(), scan_.Pictures.end(),
                     [](const TreePicture& a, const TreePicture& b) { return a.Line < b.Line; });
    // Descriptor checks run after the pictures; they read the declarations, not the picture list.
    if (settings_.Checks) {
      Descriptors();
      // When several defines match, the last in declaration order sets the file's LVGL major
      // version, which CheckTree weighs.
      for (const csource::Define& d : decls_.Defines)
        if (d.Name == "LVGL_VERSION_MAJOR" && d.Value)
          scan_.LvglMajor = static_cast<int>(*d.Value), scan_.LvglMajorLine = d.Line;
    }
  }

 private:
  static std::string Size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

  // Each diagnostic takes its position from the picture's line and column, so descriptors pass a
  // TreePicture holding only those two.
  void Add(const TreePicture& p, Severity level, std::string text, std::string check) {
    scan_.Diagnostics.push_back({scan_.Path, p.Line, p.Column, level, std::move(text), std::move(check)});
  }

  // The name is searched between the declaration's start and its initializer, or its end if it has
  // no initializer.
  std::uint32_t NameColumn(const csource::ArrayDecl& a) const {
    const std::size_t end = a.InitBegin > a.Begin ? a.InitBegin : a.End;
    // Only the part after the last '.' is searched. With no '.', rfind gives npos and npos + 1 is
    // 0, so the whole name is used.
    const std::string_view name = std::string_view(a.Name).substr(a.Name.rfind('.') + 1);
    // Members of a struct are not searched by name; they fall back to the start of the
    // declaration.
    const std::size_t at = a.ParentStruct >= 0 ? std::string_view::npos : FindWord(text_, name, a.Begin, end);
    return ColumnAt(text_, at == std::string_view::npos ? a.Begin : at);
  }

  // A stated size against the elements there are: too few is an error, bytes left over a warning.
  void CheckSize(const TreePicture& p, const pixels::ArrayFinding& f, const pixels::ImageCandidate& c) {
    // Only raw pixel layouts with a format and a stated size are checked. Inferred sizes fit the
    // array by construction.
    if (c.Kind != pixels::ImageKind::Raw || !c.Layout.Format || c.SizeFrom.empty() ||
        c.SizeFrom.starts_with("inferred"))
      return;
    // A size read from a comment over a string is prose about the text, not its layout.
    const csource::ArrayDecl& a = decls_.Arrays[static_cast<std::size_t>(f.ArrayIndex)];
    if (a.FromString && c.SizeFrom.starts_with("comment")) return;
    // A second plane the decoder leaves out is no unused data.
    if (c.FormatFrom.find("RGB565A8") != std::string::npos) return;
    // Sub-byte elements count as one byte, as in IsPicture.
    const std::size_t elementBytes = static_cast<std::size_t>(std::max(1, f.ElementBits / 8));
    const std::size_t have = f.ElementCount * elementBytes;
    // When the layout needs 0 bytes, no size can be compared.
    const std::size_t need = pixels::NeededBytes(c.Layout);
    if (need == 0) return;
    const std::string what = p.Name + ": " + Size(p.Width, p.Height) + " " + p.Format + " (size: " + c.SizeFrom + ")";
    const std::string holds =
        std::to_string(f.ElementCount) + " elements of " + std::to_string(f.ElementBits) + " bits";
    if (have < need) {
      // The shortfall is rounded up to whole elements. For example, with 32-bit elements, need 100
      // and have 96 give (4 + 3) / 4 = 1 element short.
      const std::size_t missing = (need - have + elementBytes - 1) / elementBytes;
      Add(p, Severity::Error,
          what + " needs " + std::to_string(need) + " bytes, but the array holds " + holds + " (" +
              std::to_string(missing) + " elements short)",
          "size-exceeds-data");
    } else if (have - need >= elementBytes) {
      Add(p, Severity::Warning,
          what + " uses " + std::to_string(need) + " bytes of " + holds + ": " +
              std::to_string((have - need) / elementBytes) +
              ((have - need) / elementBytes == 1 ? " element" : " elements") + " unused",
          "size-leaves-unused");
    }
  }

  // A picture that is not const is copied into RAM at start-up.
  void CheckConst(const csource::ArrayDecl& a, const TreePicture& p) {
    if (!a.Strings.empty()) return;  // XPM's array of pointers: the strings stay in flash
    // The declaration's words before its initializer are searched for the qualifier.
    std::size_t from = a.Begin, to = a.InitBegin > a.Begin ? a.InitBegin : a.End;
    // For a member of a struct initializer, the qualifier stands on the struct's declaration, so
    // the search covers the struct's text up to its opening brace.
    if (a.ParentStruct >= 0) {
      const csource::StructDecl& s = decls_.Structs[static_cast<std::size_t>(a.ParentStruct)];
      from = s.Begin;
      // If there is no brace, or the brace lies beyond the struct, the struct's end bounds the
      // search.
      to = text_.find('{', s.Begin);
      if (to == std::string_view::npos || to > s.End) to = s.End;
    } else if (a.Bounds.empty()) {
      return;  // a pointer to a string literal: the literal is read-only storage anyway
    }
    // Both words are needed, because FindWord does not find "const" inside "constexpr".
    if (FindWord(text_, "const", from, to) != std::string_view::npos ||
        FindWord(text_, "constexpr", from, to) != std::string_view::npos)
      return;
    Add(p, Severity::Warning, p.Name + " is not const: it is copied into RAM at start-up (declare it const)",
        "not-const");
  }

  // Any initialized struct with a "cf" field is taken as a possible LVGL image descriptor. Each
  // one kept is recorded for CheckTree's version check, then checked against its payload array.
  void Descriptors() {
    for (const csource::StructDecl& s : decls_.Structs) {
      const csource::StructField* cf = FieldNamed(s, "cf");
      if (cf == nullptr) continue;
      // A named constant is preferred over the field's raw text, so the prefix tests see e.g.
      // "LV_COLOR_FORMAT_I4".
      const std::string cfName = cf->Identifier.empty() ? cf->Text : cf->Identifier;
      LvglDescriptor d;
      d.Line = s.Line;
      const std::size_t at = FindWord(text_, s.Name, s.Begin, s.End);
      d.Column = ColumnAt(text_, at == std::string_view::npos ? s.Begin : at);
      d.Name = s.Name;
      // The version is decided in a fixed order: the cf name's prefix, then the header field
      // unique to each version, then the declared type. The v8 test comes first at each step.
      if (cfName.starts_with("LV_IMG_CF_"))
        d.Version = 8, d.Marker = cfName;
      else if (FieldNamed(s, "always_zero"))
        d.Version = 8, d.Marker = ".header.always_zero";
      else if (cfName.starts_with("LV_COLOR_FORMAT_"))
        d.Version = 9, d.Marker = cfName;
      else if (FieldNamed(s, "magic"))
        d.Version = 9, d.Marker = ".header.magic";
      else if (s.TypeText.find("lv_img_dsc_t") != std::string::npos)
        d.Version = 8, d.Marker = "lv_img_dsc_t";
      else if (s.TypeText.find("lv_image_dsc_t") != std::string::npos)
        d.Version = 9, d.Marker = "lv_image_dsc_t";
      // A descriptor with no decidable version is neither recorded nor checked.
      if (d.Version == 0) continue;  // a struct with a "cf" field that is no LVGL descriptor
      scan_.Descriptors.push_back(d);
      TreePicture where;
      where.Line = d.Line;
      where.Column = d.Column;
      const csource::ArrayDecl* payload = nullptr;
      // The payload is either an array the field itself initializes, or an array named by
      // identifier.
      if (const csource::StructField* data = FieldNamed(s, "data")) {
        if (data->ArrayIndex >= 0)
          payload = &decls_.Arrays[static_cast<std::size_t>(data->ArrayIndex)];
        else if (!data->Identifier.empty())
          payload = decls_.FindArray(data->Identifier);
      }
      // A payload of strings, one without values, or one that cannot be found cannot be measured
      // in bytes, so the remaining checks are skipped.
      if (payload == nullptr || payload->Variants.empty() || !payload->Strings.empty()) continue;
      const std::string container = ContainerOf(*payload);
      // A PNG or JPEG payload is an error unless the colour format name contains "RAW".
      if (!container.empty() && cfName.find("RAW") == std::string::npos)
        Add(where, Severity::Error,
            "descriptor " + s.Name + " says .header.cf = " + cf->Text + ", but " + payload->Name + " holds a " +
                container + " file (its colour format is " +
                (d.Version == 8 ? "LV_IMG_CF_RAW_ALPHA" : "LV_COLOR_FORMAT_RAW_ALPHA") + ")",
            "lvgl-format-payload");
      // data_size matches if any variant has that many bytes. The message reports the byte count
      // of the last variant.
      if (const csource::StructField* size = FieldNamed(s, "data_size"); size && size->Value) {
        bool matches = false;
        std::size_t bytes = 0;
        for (const csource::ArrayVariant& v : payload->Variants) {
          bytes = PayloadBytes(v, *payload);
          matches |= static_cast<std::int64_t>(bytes) == *size->Value;
        }
        if (!matches)
          Add(where, Severity::Error,
              "descriptor " + s.Name + " says data_size = " + size->Text + ", but " + payload->Name + " holds " +
                  std::to_string(bytes) + " bytes",
              "lvgl-data-size");
      }
      const csource::StructField* stride = FieldNamed(s, "stride");
      const csource::StructField* w = FieldNamed(s, "w");
      const csource::StructField* h = FieldNamed(s, "h");
      // Only LVGL 9 names give bits, so the stride check below runs only for LVGL 9 colour format
      // names.
      const LvglBits bits = LvglFormatBits(cfName);
      if (stride && stride->Value && *stride->Value > 0 && w && w->Value && h && h->Value && bits.Bits > 0 &&
          *w->Value > 0 && *h->Value > 0) {
        // The row is rounded up to whole bytes. For example, 10 pixels of I4 give (40 + 7) / 8 = 5
        // bytes, and 10 of RGB565 give 20.
        const std::int64_t row = (*w->Value * bits.Bits + 7) / 8;
        // Needed bytes are palette + stride × rows + the alpha plane. For example, I4 at 10×10
        // with stride 5 needs 64 + 50 = 114 bytes; RGB565A8 adds w × h bytes.
        const std::int64_t need = static_cast<std::int64_t>(bits.Palette) + *stride->Value * *h->Value +
                                  (bits.AlphaPlane ? *w->Value * *h->Value : 0);
        // The largest variant is compared, so a payload passes if any variant is long enough.
        std::int64_t have = 0;
        for (const csource::ArrayVariant& v : payload->Variants)
          have = std::max<std::int64_t>(have, static_cast<std::int64_t>(PayloadBytes(v, *payload)));
        // A stride shorter than a row is reported on its own. The byte count is compared only when
        // the stride is long enough.
        if (*stride->Value < row)
          Add(where, Severity::Error,
              "descriptor " + s.Name + " says stride = " + stride->Text + ", less than a row of " +
                  std::to_string(*w->Value) + " pixels of " + cfName + " (" + std::to_string(row) + " bytes)",
              "lvgl-stride");
        else if (have < need)
          Add(where, Severity::Error,
              "descriptor " + s.Name + " says stride = " + stride->Text + " for " + std::to_string(*h->Value) +
                  " rows: " + std::to_string(need) + " bytes, but " + payload->Name + " holds " + std::to_string(have),
              "lvgl-stride");
      }
      // LVGL 9 descriptors carry the row pitch; draw units that take it as given (hardware
      // blitters among them) shear the picture or refuse it when it is left at 0.
      if (d.Version == 9 && container.empty() && (!stride || (stride->Value && *stride->Value == 0))) {
        std::string advice;
        // The advice gives the row size only when the width and the format's bits are both known.
        if (w && w->Value && *w->Value > 0 && bits.Bits > 0)
          advice = ": a row of " + std::to_string(*w->Value) + " pixels of " + cfName + " takes " +
                   std::to_string((*w->Value * bits.Bits + 7) / 8) + " bytes";
        Add(where, Severity::Warning,
            "descriptor " + s.Name + " states no .header.stride, which some LVGL 9 draw units then read as 0" + advice,
            "lvgl-missing-stride");
      }
    }
  }

  void Thumbnail(TreePicture& p, const pixels::ArrayFinding& f, const pixels::ImageCandidate& c,
                 const std::string& name) {
    // A refused candidate has no pixels, so the refusal becomes the thumbnail's problem.
    if (c.Kind == pixels::ImageKind::Refused) {
      p.ThumbnailProblem = c.Refusal;
      return;
    }
    // Pictures over 2^26 pixels are not decoded. The product is taken in 64 bits so it cannot
    // overflow.
    if (static_cast<std::int64_t>(c.Layout.Width) * c.Layout.Height > (std::int64_t{1} << 26)) {
      p.ThumbnailProblem = "too large to draw here";
      return;
    }
    // Failures to decode or write stay on this picture. The scan of the file goes on.
    try {
      pixels::DecodeResult r = pixels::DecodeCandidate(decls_, f, c);
      if (!r.Picture) {
        p.ThumbnailProblem = r.Error;
        return;
      }
      const pixels::PixelImage& image = r.Picture->Image;
      const int side = settings_.ThumbnailSide;
      // The scale never exceeds 1, so pictures smaller than the side are copied at full size. For
      // example, 320×240 with side 128 gives scale 0.4 and a 128×96 thumbnail.
      const double scale = std::min(1.0, static_cast<double>(side) / std::max(image.Width, image.Height));
      pixels::PixelImage thumb;
      // Rounding can give 0 for a very thin picture, so each side is at least 1.
      thumb.Width = std::max(1, static_cast<int>(std::lround(image.Width * scale)));
      thumb.Height = std::max(1, static_cast<int>(std::lround(image.Height * scale)));
      thumb.Pixels.resize(static_cast<std::size_t>(thumb.Width) * static_cast<std::size_t>(thumb.Height));
      for (int y = 0; y < thumb.Height; ++y) {
        // Nearest-neighbour sampling maps a thumbnail row back by dividing by the scale. The clamp
        // keeps rounding from reaching past the last source row.
        const int sy = std::min(image.Height - 1, static_cast<int>(y / scale));
        for (int x = 0; x < thumb.Width; ++x) {
          const int sx = std::min(image.Width - 1, static_cast<int>(x / scale));
          thumb.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(thumb.Width) +
                       static_cast<std::size_t>(x)] =
              image.Pixels[static_cast<std::size_t>(sy) * static_cast<std::size_t>(image.Width) +
                           static_cast<std::size_t>(sx)];
        }
      }
      // An empty string from WriteWholeFile means success. Anything else is the error that is
      // kept.
      const std::string failure =
          WriteWholeFile(settings_.GalleryFolder + "/" + name, [&](ByteSink& sink) { WriteRgbaPng(sink, thumb); });
      if (failure.empty())
        p.Thumbnail = name, p.ThumbnailWidth = thumb.Width, p.ThumbnailHeight = thumb.Height;
      else
        p.ThumbnailProblem = failure;
    } catch (const std::bad_alloc&) {
      p.ThumbnailProblem = "out of memory";
    } catch (const Exception& error) {
      p.ThumbnailProblem = error.Message();
    }
  }

  // These references are bound at construction and shared by every step of Run.
  FileScan& scan_;
  const ScanSettings& settings_;
  std::string_view text_;
  const csource::SourceDeclarations& decls_;
};

}  // namespace

// These are the checks the scanner can report, with their severity and a one-line text. Each name
// here is the one its diagnostics carry.
const std::vector<CheckInfo>& AllChecks() {
  static const std::vector<CheckInfo> kChecks = {
      {"size-exceeds-data", Severity::Error, "A stated size needs more elements than the array holds."},
      {"size-leaves-unused", Severity::Warning, "A stated size leaves elements of the array unused."},
      {"lvgl-data-size", Severity::Error, "An LVGL descriptor's data_size disagrees with its payload."},
      {"lvgl-stride", Severity::Error,
       "An LVGL descriptor's stride is shorter than a row or needs more bytes than the payload holds."},
      {"lvgl-missing-stride", Severity::Warning, "An LVGL 9 descriptor states no stride."},
      {"lvgl-version-mix", Severity::Error, "An LVGL v8 descriptor beside LVGL v9 code, or the reverse."},
      {"lvgl-format-payload", Severity::Error,
       "An LVGL descriptor's colour format disagrees with a payload that is a PNG or JPEG file."},
      {"not-const", Severity::Warning, "A picture array is not const, so it costs RAM."},
      {"duplicate-pixels", Severity::Warning, "The same pixels under two names."},
      {"larger-than-display", Severity::Warning, "A picture is larger than the display given with --display."},
      {"unreadable", Severity::Error, "A file or folder could not be read."},
  };
  return kChecks;
}

// A file ends in one of three ways: with an error, with a reason for skipping it, or with its
// pictures and diagnostics. No exception escapes; each one becomes the file's error.
FileScan ScanFile(const std::string& path, const ScanSettings& settings, std::size_t fileIndex) {
  FileScan scan;
  scan.Path = path;
  try {
    std::optional<std::string> text;
    {
      // The input lives only in this block, so after conversion only the UTF-8 text is held while
      // the file is parsed.
      const SourceInput input = SourceInput::FromFile(path);
      if (input.Error() != 0) {
        scan.Error = std::strerror(input.Error());
        return scan;
      }
      // A NUL byte marks a file as skipped, not failed.
      if (input.HoldsNul()) {
        scan.Skipped = "it holds a NUL byte, so it is no source text";
        return scan;
      }
      // No value here means the bytes could not be read as source text.
      text = SourceTextUtf8(input.Bytes());
    }
    if (!text) {
      scan.Skipped = "it is no source text";
      return scan;
    }
    // The declarations and the text outlive the scanner, which holds views and references into
    // them.
    const csource::SourceDeclarations decls = csource::ReadCSource(*text);
    FileScanner(scan, settings, *text, decls).Run(fileIndex);
  } catch (const std::bad_alloc&) {
    scan.Error = "out of memory";
  } catch (const Exception& error) {
    scan.Error = error.Message();
  } catch (const std::exception& error) {
    scan.Error = error.what();
  }
  return scan;
}

// These are the checks across files, run after every file has been scanned. The pointers kept here
// point into `files`, which must stay unchanged until the loop ends.
std::vector<Diagnostic> CheckTree(const std::vector<FileScan>& files) {
  std::vector<Diagnostic> out;
  // The same pixels under two names: every later one names the first.
  struct Seen {
    std::size_t File;
    const TreePicture* Picture;
  };
  // Pixels are taken as the same only when hash, element count and element width all agree. The
  // first picture found with a key is the one later matches name.
  std::map<std::tuple<std::uint64_t, std::size_t, int>, Seen> first;
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (const TreePicture& p : files[i].Pictures) {
      // Arrays under 8 elements are not compared.
      if (p.ElementCount < 8) continue;  // a few values alike say nothing
      // Files and pictures are visited in order, so "first" is the earliest in file order, then in
      // line order.
      const auto [it, inserted] = first.try_emplace({p.PixelHash, p.ElementCount, p.ElementBits}, Seen{i, &p});
      if (inserted) continue;
      const Seen& s = it->second;
      // Two variants of one array hash into one key but are not reported.
      if (s.File == i && s.Picture->ArrayIndex == p.ArrayIndex) continue;  // another #if variant of one array
      out.push_back({files[i].Path, p.Line, p.Column, Severity::Warning,
                     p.Name + " holds the same pixels as " + s.Picture->Name + " (" + files[s.File].Path + ":" +
                         std::to_string(s.Picture->Line) + ")",
                     "duplicate-pixels"});
    }
  }
  // LVGL's version: a LVGL_VERSION_MAJOR the tree defines decides, else the form most descriptors have.
  std::optional<int> major;
  std::string majorAt;
  bool majorsDisagree = false;
  std::size_t count[2] = {0, 0};
  const LvglDescriptor* firstOf[2] = {nullptr, nullptr};
  std::string firstPath[2];
  for (const FileScan& f : files) {
    // Only majors 8 and 9 are weighed. The first file that defines one supplies the position shown
    // in messages.
    if (f.LvglMajor && (*f.LvglMajor == 8 || *f.LvglMajor == 9)) {
      if (major && *major != *f.LvglMajor) majorsDisagree = true;
      if (!major) major = f.LvglMajor, majorAt = f.Path + ":" + std::to_string(f.LvglMajorLine);
    }
    for (const LvglDescriptor& d : f.Descriptors) {
      const int k = d.Version == 8 ? 0 : 1;
      // Each descriptor is counted by version, and the first of each version is kept for the
      // message.
      if (count[k]++ == 0) firstOf[k] = &d, firstPath[k] = f.Path;
    }
  }
  // Files that define different majors leave no define to decide, so the descriptor majority
  // decides.
  if (majorsDisagree) major.reset();
  int wrong = 0;  // the version that is flagged: 8, 9, or 0 for none (-1 both)
  if (major)
    wrong = *major == 9 ? 8 : 9;
  else if (count[0] > 0 && count[1] > 0)
    wrong = count[0] < count[1] ? 8 : count[1] < count[0] ? 9 : -1;
  // With a major defined, only descriptors of the other version are flagged. Without one, the
  // minority version is flagged, and on a tie (-1) every descriptor of both versions is flagged.
  // For example, 3 v8 and 1 v9 descriptors flag the v9 one.
  if (wrong != 0) {
    for (const FileScan& f : files)
      for (const LvglDescriptor& d : f.Descriptors) {
        // When wrong is -1, no descriptor is skipped.
        if (wrong > 0 && d.Version != wrong) continue;
        const int other = d.Version == 8 ? 1 : 0;
        std::string beside;
        // When the version comes from the majority, count[other] is above 0, so firstOf[other] is
        // set.
        if (major)
          beside = "the tree's LVGL_VERSION_MAJOR " + std::to_string(*major) + " (" + majorAt + ")";
        else
          beside = std::to_string(count[other]) + " LVGL v" + std::to_string(other == 0 ? 8 : 9) + " descriptor" +
                   (count[other] > 1 ? "s" : "") + " (first " + firstOf[other]->Name + " at " + firstPath[other] + ":" +
                   std::to_string(firstOf[other]->Line) + ")";
        // A defined major yields a message with no descriptor counts.
        out.push_back({f.Path, d.Line, d.Column, Severity::Error,
                       "descriptor " + d.Name + " has the LVGL v" + std::to_string(d.Version) + " form (" + d.Marker +
                           ") beside " + beside,
                       "lvgl-version-mix"});
      }
  }
  return out;
}

// The result reads "path:line:column: error|warning: text [check]".
std::string FormatDiagnostic(const Diagnostic& d) {
  return d.Path + ":" + std::to_string(d.Line) + ":" + std::to_string(d.Column) + ": " +
         (d.Level == Severity::Error ? "error" : "warning") + ": " + d.Text + " [" + d.Check + "]";
}

std::string FormatPictureLine(const std::string& path, const TreePicture& p) {
  std::string line = path + ":" + std::to_string(p.Line) + ": " + p.Name + " " + p.Format;
  if (p.Width > 0 && p.Height > 0) line += " " + std::to_string(p.Width) + "x" + std::to_string(p.Height);
  // A refused picture reports its refusal instead of where its format and size came from.
  if (p.Kind == "refused") return line + " (" + p.Refusal + ")";
  line += " (format: " + (p.FormatFrom.empty() ? std::string("-") : p.FormatFrom);
  line += "; size: " + (p.SizeFrom.empty() ? std::string("-") : p.SizeFrom) + ")";
  return line;
}

// The result is one picture as a single-line JSON object, for JSON Lines output.
std::string PictureJsonLine(const std::string& path, const TreePicture& p) {
  using json = nlohmann::ordered_json;
  // An ordered_json keeps the keys in this insertion order in the output.
  json j = {{"path", path},
            {"line", p.Line},
            {"column", p.Column},
            {"name", p.Name},
            {"kind", p.Kind},
            {"format", p.Format},
            {"width", p.Width},
            {"height", p.Height},
            {"stride", p.StrideBytes},
            {"offset", p.OffsetBytes},
            {"format_from", p.FormatFrom},
            {"size_from", p.SizeFrom},
            {"confidence", p.Confidence}};
  // The "refusal" key appears only for refused pictures.
  if (!p.Refusal.empty()) j["refusal"] = p.Refusal;
  // Paths and names are bytes: what is no UTF-8 is replaced, not refused.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace quorvel
