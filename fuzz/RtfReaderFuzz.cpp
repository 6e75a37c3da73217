// SPDX-License-Identifier: GPL-3.0-or-later
// The RTF text reader on hostile documents: any bytes as a document, and any bytes as the text
// of a document written around them, which has to come back unchanged.
//
// Input: any bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "AnsiCodePage.h"
#include "FuzzCheck.h"
#include "RtfReader.h"
#include "SourceLoader.h"

using namespace quorvel;
using quorvel::fuzz::Require;

namespace {

/// The bytes as the body of an RTF document: the three specials escaped, line breaks as \'hh
/// (a raw one would be no text), everything else as it is.
std::string EscapedBody(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) {
    if (c == '\\' || c == '{' || c == '}') {
      out.push_back('\\');
      out.push_back(c);
    } else if (c == '\r') {
      out += "\\'0d";
    } else if (c == '\n') {
      out += "\\'0A";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void CheckDocument(std::string_view bytes) {
  const std::optional<std::u16string> text = RtfToText(bytes);
  if (!text) return;
  Require(bytes.starts_with("{\\rtf"), "only a document starting {\\rtf is read");
  // No control word or escape gives more units than it has bytes: output grows linearly.
  Require(text->size() <= bytes.size(), "text no longer than the document");
  if (text->find(u'\0') == std::u16string::npos)
    Require(DecodeSourceBytes(bytes) == text, "the loader takes a document's text as it is");
  std::string more(bytes);
  more += "\r\n \t";
  more.push_back('\0');
  more.push_back('\x1A');
  Require(RtfToText(more) == text, "filler after the outer group changes nothing");
  more.push_back('x');
  Require(!RtfToText(more), "anything else after the outer group spoils the document");
}

void CheckRoundTrip(std::string_view bytes) {
  const std::u16string expected = AnsiToUtf16(bytes);
  const std::string body = EscapedBody(bytes);
  const std::string document = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Courier;}}\\f0 " + body + "}";
  Require(RtfToText(document) == expected, "an escaped text comes back unchanged");
  Require(RtfToText("{\\rtf1 {{" + body + "}}{\\*\\unknown " + body + "}}") == expected,
          "inner groups show their text, a \\* group none");
  Require(!RtfToText(std::string_view(document).substr(0, document.size() - 1)), "an unclosed document is refused");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckDocument(bytes);
  CheckRoundTrip(bytes);
  return 0;
}
