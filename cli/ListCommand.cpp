// SPDX-License-Identifier: GPL-3.0-or-later
#include "ListCommand.h"

#include <nlohmann/json.hpp>

#include "DecodeCommand.h"

namespace quorvel {

namespace {

const char* KindName(pixels::ImageKind k) {
  switch (k) {
    case pixels::ImageKind::Raw:
      return "raw";
    case pixels::ImageKind::Container:
      return "container";
    case pixels::ImageKind::GimpHeader:
      return "gimp-header";
    case pixels::ImageKind::Xpm:
      return "xpm";
    case pixels::ImageKind::Refused:
      return "refused";
  }
  return "raw";
}

std::string TypeOf(const csource::ArrayDecl& a) {
  if (!a.Strings.empty()) return "strings";
  std::string t = a.TypeText.empty() ? "?" : a.TypeText;
  if (a.FromString) t += " (string)";
  return t;
}

}  // namespace

namespace {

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

json ArrayEntry(const csource::SourceDeclarations& decls, const pixels::ArrayFinding& f, bool chosen) {
  const csource::ArrayDecl& a = decls.Arrays[static_cast<std::size_t>(f.ArrayIndex)];
  json candidates = json::array();
  for (const pixels::ImageCandidate& c : f.Candidates) {
    json j = {{"kind", KindName(c.Kind)},
              {"format", c.Layout.Format ? json(std::string(c.Layout.Format->Name)) : json(nullptr)},
              {"width", c.Layout.Width},
              {"height", c.Layout.Height},
              {"stride", c.Layout.StrideBytes},
              {"offset", c.Layout.OffsetBytes},
              {"format_from", c.FormatFrom},
              {"size_from", c.SizeFrom},
              {"stride_from", c.StrideFrom},
              {"palette_from", c.PaletteFrom},
              {"confidence", c.Confidence}};
    if (c.Container) j["container"] = std::string(c.Container->Name);
    if (!c.Refusal.empty()) j["refusal"] = c.Refusal;
    candidates.push_back(std::move(j));
  }
  const csource::ArrayVariant* v = a.Variants.empty() ? nullptr : &a.Variants[static_cast<std::size_t>(f.VariantIndex)];
  json entry = {{"name", a.Name},
                {"condition", v ? v->Condition : std::string()},
                {"line", a.Line},
                {"type", a.TypeText},
                {"element_bits", f.ElementBits},
                {"count", f.ElementCount},
                {"from_string", a.FromString},
                {"image_like", f.ImageLike},
                {"chosen", chosen},
                {"candidates", std::move(candidates)}};
  if (!f.Problem.empty()) entry["problem"] = f.Problem;
  if (!f.Note.empty()) entry["note"] = f.Note;
  return entry;
}

// Source text is bytes: a name or comment that is no UTF-8 is replaced, not refused.
std::string Dump(const json& j) { return j.dump(2, ' ', false, json::error_handler_t::replace); }

// One document {"source": ..., "arrays": [...]} written an array at a time, as the whole
// document's dump with an indent of 2 would give it, without holding every array's entry.
class JsonArrayWriter {
 public:
  JsonArrayWriter(std::ostream& out, std::string_view source) : out_(out) {
    out_ << "{\n  \"source\": " << Dump(json(std::string(source))) << ",\n  \"arrays\": [";
  }
  void Add(const json& entry) {
    const std::string text = Dump(entry);
    out_ << (first_ ? "\n" : ",\n") << "    ";
    first_ = false;
    // Lines break only between values (a newline in a string is escaped): each is one level deeper.
    std::size_t start = 0;
    for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
      out_.write(text.data() + start, static_cast<std::streamsize>(nl + 1 - start));
      out_ << "    ";
      start = nl + 1;
    }
    out_.write(text.data() + start, static_cast<std::streamsize>(text.size() - start));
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
    writer.Add(ArrayEntry(decls, found.Arrays[i], static_cast<int>(i) == found.Chosen));
  writer.Finish();
}

void PrintArrayJson(std::ostream& out, std::string_view source, const csource::SourceDeclarations& decls,
                    const pixels::FindingsInOrder& found) {
  JsonArrayWriter writer(out, source);
  found.ForEach([&](std::size_t i, const pixels::ArrayFinding& f) {
    writer.Add(ArrayEntry(decls, f, static_cast<int>(i) == found.Chosen()));
  });
  writer.Finish();
}

}  // namespace quorvel
