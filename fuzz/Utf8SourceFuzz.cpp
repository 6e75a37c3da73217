// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's reading of a source in pieces (ReadUtf8SourceText) against the whole decode.
//
// Input: a 2-byte header, then the source's bytes:
//   [0] piece size - 16 (16 to 271 bytes a piece)
//   [1] the most one read hands out, 0 = as much as asked
// Checks: refused exactly when DecodeSourceBytes refuses the bytes; otherwise the sink holds
// EditorUtf8 of the whole decode. Every piece given to the sink is whole characters, a cut never
// goes past what the sink holds, and plain text holding a NUL is refused before the reads pass
// the piece that holds it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "SourceLoader.h"
#include "Utf8SourceReader.h"

using namespace quorvel;
using quorvel::fuzz::Require;

namespace {

bool WholeCharacters(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > s.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

class CheckedSink : public Utf8TextSink {
 public:
  void Append(std::string_view utf8) override {
    Require(!utf8.empty(), "no empty piece");
    Require(WholeCharacters(utf8), "a piece is whole characters");
    text += utf8;
  }
  void Truncate(std::size_t size) override {
    Require(size <= text.size(), "a cut keeps no more than the sink holds");
    text.resize(size);
  }
  std::string text;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t pieceSize = 16 + data[0];
  const std::size_t mostPerRead = data[1];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  std::uint64_t furthest = 0;
  const SourceReadAt readAt = [&](char* into, std::size_t n, std::uint64_t offset) -> std::ptrdiff_t {
    if (offset >= bytes.size()) return 0;
    std::size_t take = std::min<std::size_t>(n, bytes.size() - static_cast<std::size_t>(offset));
    if (mostPerRead > 0) take = std::min(take, mostPerRead);
    std::memcpy(into, bytes.data() + offset, take);
    furthest = std::max<std::uint64_t>(furthest, offset + take);
    return static_cast<std::ptrdiff_t>(take);
  };
  CheckedSink sink;
  const Utf8ReadOutcome outcome = ReadUtf8SourceText(readAt, bytes.size(), sink, pieceSize);
  Require(outcome != Utf8ReadOutcome::ReadFailed, "a read that never fails fails nothing");

  const std::optional<std::u16string> whole = DecodeSourceBytes(bytes);
  Require((outcome == Utf8ReadOutcome::Refused) == !whole, "refused exactly when the whole decode refuses");
  if (whole) Require(sink.text == EditorUtf8(*whole), "the sink holds the whole decode's text");

  const bool plain = !bytes.starts_with("{\\rtf") && !bytes.starts_with("\xFF\xFE") && !bytes.starts_with("\xFE\xFF");
  const std::size_t nul = bytes.find('\0');
  if (plain && nul != std::string_view::npos)
    Require(furthest <= nul + pieceSize, "plain text stops at the NUL's piece");
  return 0;
}
