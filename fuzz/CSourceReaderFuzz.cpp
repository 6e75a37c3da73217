// SPDX-License-Identifier: GPL-3.0-or-later
// The C source reader and the format finder on any text: every offset inside the text, one
// offset per value, values where the text says, and every candidate the finder offers drawable
// within the array's elements.
//
// Input: any bytes, read as the source text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "CSourceReader.h"
#include "FuzzCheck.h"
#include "ImageFinder.h"

using namespace quorvel;
using quorvel::fuzz::Require;

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
bool IsNameChar(char c) {
  return IsHexDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.';
}

// A plain "0xHH" literal directly followed by "," or "}" must have given exactly its value.
void CheckPlainHex(std::string_view text, std::uint32_t offset, std::uint32_t value) {
  if (offset + 2 >= text.size() || text[offset] != '0' || (text[offset + 1] | 0x20) != 'x') return;
  std::size_t end = offset + 2;
  while (end < text.size() && IsHexDigit(text[end])) ++end;
  if (end == offset + 2 || end - offset - 2 > 8 || end >= text.size() || IsNameChar(text[end])) return;
  std::size_t after = end;
  while (after < text.size() && (text[after] == ' ' || text[after] == '\t')) ++after;
  if (after >= text.size() || (text[after] != ',' && text[after] != '}')) return;
  const std::string digits(text.substr(offset + 2, end - offset - 2));
  Require(static_cast<std::uint32_t>(std::strtoull(digits.c_str(), nullptr, 16)) == value,
          "a plain hex literal gives its value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const csource::SourceDeclarations d = csource::ReadCSource(text);

  for (const csource::Comment& c : d.Comments) {
    Require(c.Offset + std::uint64_t{c.Length} <= size, "a comment lies inside the text");
    // Line splices (backslash, line break) may stand between the two characters.
    std::size_t second = c.Offset + 1;
    while (second + 1 < size && text[second] == '\\' && (text[second + 1] == '\n' || text[second + 1] == '\r'))
      second += text[second + 1] == '\r' && second + 2 < size && text[second + 2] == '\n' ? 3 : 2;
    Require(c.Length >= 2 && text[c.Offset] == '/' && second < size && (text[second] == '/' || text[second] == '*'),
            "a comment starts with // or /*");
  }
  for (const csource::Define& def : d.Defines)
    Require(def.Offset < size && text[def.Offset] == '#', "a define is at a #");
  for (const csource::ArrayDecl& a : d.Arrays) {
    Require(a.Begin <= a.End && a.End <= size, "an array's range lies inside the text");
    Require(a.ParentStruct < static_cast<int>(d.Structs.size()), "a nested array names a struct that exists");
    // Offsets of a string's bytes point into its text, where "0x12" may be written: the plain
    // literal check is for initializers without strings.
    const bool quotes = text.substr(a.InitBegin, a.End - a.InitBegin).find('"') != std::string_view::npos;
    for (const csource::ArrayVariant& v : a.Variants) {
      Require(v.Values.size() == v.Offsets.size(), "one offset per value");
      for (std::size_t i = 0; i < v.Offsets.size(); ++i) {
        Require(v.Offsets[i] < size, "a value's offset lies inside the text");
        // The bytes of one escape (\u00e9 gives two) share its offset.
        Require(i == 0 || v.Offsets[i - 1] < v.Offsets[i] || (quotes && v.Offsets[i - 1] == v.Offsets[i]),
                "values keep the order of their text");
        if (a.FromString)
          Require(v.Values[i] <= 0xFF, "a string gives bytes");
        else if (!quotes)
          CheckPlainHex(text, v.Offsets[i], v.Values[i]);
      }
    }
    for (const csource::StringItem& s : a.Strings)
      Require(s.Offset < size && text[s.Offset] == '"', "a string starts at its quote");
  }
  for (const csource::StructDecl& s : d.Structs)
    for (const csource::StructField& f : s.Fields)
      Require(f.ArrayIndex < static_cast<int>(d.Arrays.size()), "a field names an array that exists");

  // The finder's guesses decode inside the elements (small texts only: inference decodes often).
  if (size > 1 << 16) return 0;
  const pixels::FindResult found = pixels::FindImages(d, text, {});
  Require(found.Chosen < static_cast<int>(found.Arrays.size()), "the chosen array exists");
  for (const pixels::ArrayFinding& f : found.Arrays) {
    for (const pixels::ImageCandidate& c : f.Candidates) {
      if (c.Kind != pixels::ImageKind::Raw || !f.Problem.empty()) continue;
      Require(c.Layout.Format != nullptr, "a raw candidate has a format");
      Require(c.Layout.Width >= 1 && c.Layout.Height >= 1 && c.Layout.Width <= 65535 && c.Layout.Height <= 65535,
              "a candidate's size is a picture's");
      const pixels::DecodeResult r = pixels::DecodeCandidate(d, f, c);
      if (r.Picture) {
        Require(r.Picture->Image.Pixels.size() ==
                    static_cast<std::size_t>(c.Layout.Width) * static_cast<std::size_t>(c.Layout.Height),
                "the picture has the candidate's size");
        for (std::uint32_t e : r.Picture->SourceElement)
          Require(e == pixels::NoSourceElement || e < f.ElementCount, "a pixel comes from an element there is");
      }
    }
  }
  return 0;
}
