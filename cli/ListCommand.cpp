// SPDX-License-Identifier: GPL-3.0-or-later
#include "ListCommand.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "DecodeCommand.h"

namespace quorvel {

namespace {

std::string TypeOf(const csource::ArrayDecl& a) {
  if (!a.Strings.empty()) return "strings";
  std::string t = a.TypeText.empty() ? "?" : a.TypeText;
  if (a.FromString) t += " (string)";
  return t;
}

void PrintArrayLine(std::ostream& out, const csource::SourceDeclarations& decls, const pixels::ArrayFinding& f,
                    bool chosen) {
  const csource::ArrayDecl& a = decls.Arrays[static_cast<std::size_t>(f.ArrayIndex)];
  out << (chosen ? "* " : "  ") << f.Name << "  line " << a.Line << "  " << TypeOf(a) << " x " << f.ElementCount;
  if (f.Candidates.empty() || !f.Problem.empty()) {
    out << "  -- " << (f.Problem.empty() ? "size not found" : f.Problem) << '\n';
    for (const pixels::ImageCandidate& c : f.Candidates) out << "      candidate: " << DescribeCandidate(c) << '\n';
  } else {
    out << "  " << DescribeCandidate(f.Candidates.front()) << '\n';
  }
  if (!f.Note.empty()) out << "      note: " << f.Note << '\n';
}

using json = nlohmann::ordered_json;

// Source text is bytes: a name or comment that is no UTF-8 is replaced, not refused.
std::string Dump(const json& j) { return j.dump(2, ' ', false, json::error_handler_t::replace); }

// One array's entry as the JSON library's dump of the same object gives it at the depth of the
// document's array (an indent of 2, the keys in this order), written straight to the stream:
// building every entry as a JSON value first was most of the cost of --json for a million
// arrays. Strings and fractions are written by the JSON library, so escapes and numbers are its own.
class EntryWriter {
 public:
  explicit EntryWriter(std::ostream& out) : out_(out) {}

  void Write(const csource::SourceDeclarations& decls, const pixels::ArrayFinding& f, bool chosen) {
    const csource::ArrayDecl& a = decls.Arrays[static_cast<std::size_t>(f.ArrayIndex)];
    const csource::ArrayVariant* v =
        a.Variants.empty() ? nullptr : &a.Variants[static_cast<std::size_t>(f.VariantIndex)];
    Open('{');
    Key("name"), String(a.Name);
    Key("condition"), String(v ? std::string_view(v->Condition) : std::string_view());
    Key("line"), Number(a.Line);
    Key("type"), String(a.TypeText);
    Key("element_bits"), Number(f.ElementBits);
    Key("count"), Number(f.ElementCount);
    Key("from_string"), Bool(a.FromString);
    Key("image_like"), Bool(f.ImageLike);
    Key("chosen"), Bool(chosen);
    Key("candidates");
    if (f.Candidates.empty()) {
      out_ << "[]";
    } else {
      Open('[');
      for (const pixels::ImageCandidate& c : f.Candidates) {
        Item();
        Open('{');
        Key("kind"), out_ << '"' << pixels::ImageKindName(c.Kind) << '"';
        Key("format");
        if (c.Layout.Format)
          String(c.Layout.Format->Name);
        else
          out_ << "null";
        Key("width"), Number(c.Layout.Width);
        Key("height"), Number(c.Layout.Height);
        Key("stride"), Number(c.Layout.StrideBytes);
        Key("offset"), Number(c.Layout.OffsetBytes);
        Key("format_from"), String(c.FormatFrom);
        Key("size_from"), String(c.SizeFrom);
        Key("stride_from"), String(c.StrideFrom);
        Key("palette_from"), String(c.PaletteFrom);
        Key("confidence"), out_ << json(c.Confidence).dump();
        if (c.Container) Key("container"), String(c.Container->Name);
        if (!c.Refusal.empty()) Key("refusal"), String(c.Refusal);
        Close('}');
      }
      Close(']');
    }
    if (!f.Problem.empty()) Key("problem"), String(f.Problem);
    if (!f.Note.empty()) Key("note"), String(f.Note);
    Close('}');
  }

 private:
  // Opens an object or array one level deeper; its first member or item comes on the next line.
  void Open(char bracket) {
    out_ << bracket;
    ++depth_;
    first_ = true;
  }
  void Close(char bracket) {
    --depth_;
    NewLine();
    out_ << bracket;
    first_ = false;
  }
  void NewLine() {
    out_ << '\n';
    for (int i = 0; i < depth_; ++i) out_ << "  ";
  }
  void Item() {
    if (!first_) out_ << ',';
    first_ = false;
    NewLine();
  }
  void Key(std::string_view key) {
    Item();
    out_ << '"' << key << "\": ";
  }
  void String(std::string_view text) {
    // Printable ASCII other than the quote and the backslash is written as it is, escaped by
    // nothing: most texts are such, and need no copy into a JSON value.
    const bool plain =
        std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
    if (plain)
      out_ << '"' << text << '"';
    else
      out_ << Dump(json(std::string(text)));
  }
  template <typename T>
  void Number(T value) {
    char digits[24];
    out_.write(digits, std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
  }
  void Bool(bool value) { out_ << (value ? "true" : "false"); }

  std::ostream& out_;
  int depth_ = 2;  // the document's object, then its array of entries
  bool first_ = true;
};

// One document {"source": ..., "arrays": [...]} written an array at a time, as the whole
// document's dump with an indent of 2 would give it, without holding every array's entry.
class JsonArrayWriter {
 public:
  JsonArrayWriter(std::ostream& out, std::string_view source) : out_(out) {
    out_ << "{\n  \"source\": " << Dump(json(std::string(source))) << ",\n  \"arrays\": [";
  }
  void Add(const csource::SourceDeclarations& decls, const pixels::ArrayFinding& f, bool chosen) {
    out_ << (first_ ? "\n" : ",\n") << "    ";
    first_ = false;
    EntryWriter(out_).Write(decls, f, chosen);
  }
  void Finish() { out_ << (first_ ? "]\n}\n" : "\n  ]\n}\n"); }

 private:
  std::ostream& out_;
  bool first_ = true;
};

}  // namespace

void PrintArrayList(std::ostream& out, const csource::SourceDeclarations& decls, const pixels::FindResult& found) {
  if (found.Arrays.empty()) {
    out << "no arrays found\n";
    return;
  }
  for (std::size_t i = 0; i < found.Arrays.size(); ++i)
    PrintArrayLine(out, decls, found.Arrays[i], static_cast<int>(i) == found.Chosen);
}

void PrintArrayList(std::ostream& out, const csource::SourceDeclarations& decls, const pixels::FindingsInOrder& found) {
  if (found.Count() == 0) {
    out << "no arrays found\n";
    return;
  }
  found.ForEach([&](std::size_t i, const pixels::ArrayFinding& f) {
    PrintArrayLine(out, decls, f, static_cast<int>(i) == found.Chosen());
  });
}

void PrintArrayJson(std::ostream& out, std::string_view source, const csource::SourceDeclarations& decls,
                    const pixels::FindResult& found) {
  JsonArrayWriter writer(out, source);
  for (std::size_t i = 0; i < found.Arrays.size(); ++i)
    writer.Add(decls, found.Arrays[i], static_cast<int>(i) == found.Chosen);
  writer.Finish();
}

void PrintArrayJson(std::ostream& out, std::string_view source, const csource::SourceDeclarations& decls,
                    const pixels::FindingsInOrder& found) {
  JsonArrayWriter writer(out, source);
  found.ForEach([&](std::size_t i, const pixels::ArrayFinding& f) {
    writer.Add(decls, f, static_cast<int>(i) == found.Chosen());
  });
  writer.Finish();
}

}  // namespace quorvel
