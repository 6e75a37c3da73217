// SPDX-License-Identifier: GPL-3.0-or-later
// The Compile pass over a source's bytes against the pass over the editor's text, which stays
// the reference: for any bytes, in one buffer and cut into pieces anywhere, the byte pass either
// refuses them (exactly when they are not all ASCII, hold a NUL or start an RTF document),
// leaving the store and the log alone, or gives the same entries, count, return value and log
// lines as DecodeSourceBytes + RunCompilePass, which then raised no conversion error; also
// when split after a separator into a part through the pass and a rest scanned apart.
//
// Input: a 5-byte header, then the source's bytes:
//   [0..3] the seed of the cuts, uint32 little-endian
//   [4]    the largest piece, in bytes (0 stands for 256)
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ByteCompilePass.h"
#include "ByteTailScan.h"
#include "CompilePass.h"
#include "Errors.h"
#include "FuzzCheck.h"
#include "InputReader.h"
#include "LineLog.h"
#include "SourceLoader.h"
#include "ValueStore.h"

using namespace quorvel;
using quorvel::fuzz::Require;

namespace {

constexpr std::size_t HeaderBytes = 5;
constexpr std::size_t kSlack = 64;  // entries past the source's length watched too

// Three stores, each keeping what its earlier runs left, as the windows' store does.
ValueStore& StoreNumber(int k) {
  static ValueStore* stores[3] = {new ValueStore(), new ValueStore(), new ValueStore()};
  return *stores[k];
}

bool EligibleByRules(std::string_view bytes) {
  if (bytes.starts_with("{\\rtf")) return false;
  return std::none_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0' || static_cast<unsigned char>(c) >= 0x80; });
}

// What a pass leaves that the byte pass must match.
struct Outcome {
  std::optional<bool> completed;       // nothing: refused (byte pass) or the text was refused
  std::optional<std::string> error;    // the conversion error's message
  std::int32_t valueCount = 0;
  std::vector<std::int32_t> entries;   // [0, watched)
  std::vector<std::string> lines;
};

// Puts the same earlier content into the watched entries of a store, so that a reset or a
// write that differs shows.
void Prime(ValueStore& store, std::size_t watched, std::uint32_t seed) {
  for (std::size_t i = 0; i < watched; ++i) store.ValueBuffer[i] = static_cast<std::int32_t>((i * 2654435761u) ^ seed);
  store.ValueCount = static_cast<std::int32_t>(seed & 0xFFFF);
}

Outcome Capture(const ValueStore& store, std::size_t watched, fuzz::LineLog& log) {
  Outcome outcome;
  outcome.valueCount = store.ValueCount;
  outcome.entries.assign(store.ValueBuffer, store.ValueBuffer + watched);
  outcome.lines = std::move(log.Lines);
  return outcome;
}

void RequireSame(const Outcome& expected, const Outcome& actual, const char* which) {
  Require(actual.completed == expected.completed, which);
  Require(actual.valueCount == expected.valueCount, which);
  Require(actual.lines == expected.lines, which);
  Require(actual.entries == expected.entries, which);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < HeaderBytes) return 0;
  fuzz::InputReader in(data, HeaderBytes);
  const auto seed = in.Take<std::uint32_t>();
  const unsigned largestPiece = in.Take<std::uint8_t>() == 0 ? 256u : data[4];
  const std::string_view bytes(reinterpret_cast<const char*>(data + HeaderBytes), size - HeaderBytes);
  const std::size_t watched = std::min<std::size_t>(bytes.size() + kSlack, MaxValues);
  const bool eligible = EligibleByRules(bytes);

  // The reference: the editor's text and the pass over it.
  Outcome expected;
  {
    ValueStore& store = StoreNumber(0);
    Prime(store, watched, seed);
    fuzz::LineLog log;
    if (const std::optional<std::u16string> text = DecodeSourceBytes(bytes)) {
      try {
        expected.completed = RunCompilePass(store, *text, log);
      } catch (const EConvertError& e) {
        expected.error = e.Message();
      }
    }
    Outcome captured = Capture(store, watched, log);
    captured.completed = expected.completed;
    captured.error = expected.error;
    expected = std::move(captured);
  }
  if (eligible) {
    Require(expected.completed.has_value(), "ASCII bytes without a NUL always make an editor text");
    Require(!expected.error, "an ASCII text raises no conversion error");
  }

  // One buffer.
  {
    ValueStore& store = StoreNumber(1);
    Prime(store, watched, seed);
    store.SourceText = u"kept";
    fuzz::LineLog log;
    const std::optional<bool> completed = RunCompilePassOnBytes(store, bytes, log);
    Require(completed.has_value() == eligible, "the byte pass takes exactly the eligible bytes");
    if (!completed) {
      Require(log.Lines.empty(), "a refusal writes nothing to the log");
      Require(store.SourceText == u"kept", "a refusal leaves the store alone");
      Outcome untouched = Capture(store, watched, log);
      Prime(store, watched, seed);
      Require(untouched.entries == Capture(store, watched, log).entries, "a refusal leaves the entries alone");
      Require(untouched.valueCount == store.ValueCount, "a refusal leaves the count alone");
    } else {
      Require(store.SourceText.empty(), "the byte pass leaves no text in the store");
      Outcome actual = Capture(store, watched, log);
      actual.completed = completed;
      RequireSame(expected, actual, "one buffer: the same entries, count, result and log lines");
    }
  }

  // Pieces, as a file is read.
  {
    ValueStore& store = StoreNumber(2);
    Prime(store, watched, seed);
    std::minstd_rand cuts(seed | 1);
    ByteCompilePass pass(store);
    bool refused = false;
    for (std::size_t at = 0; at < bytes.size() && !refused;) {
      const std::size_t piece = std::min<std::size_t>(cuts() % (largestPiece + 1), bytes.size() - at);
      refused = !pass.Feed(bytes.substr(at, piece));
      at += piece;
    }
    Require(refused == !eligible, "the pieces are refused exactly when the bytes are not eligible");
    fuzz::LineLog log;
    if (refused) {
      pass.Abandon();
      Outcome untouched = Capture(store, watched, log);
      Prime(store, watched, seed);
      Require(untouched.entries == Capture(store, watched, log).entries, "an abandoned pass puts the entries back");
      Require(untouched.valueCount == store.ValueCount, "an abandoned pass keeps the count");
    } else {
      const bool completed = pass.Finish(log);
      Outcome actual = Capture(store, watched, log);
      actual.completed = completed;
      RequireSame(expected, actual, "pieces: the same entries, count, result and log lines");
    }
  }
  // Two parts, as a large file is read by two threads: up to and with a separator through the
  // pass, the rest scanned apart and appended.
  if (const std::size_t at = bytes.find_first_of(",}", seed % (bytes.size() + 1)); eligible && at != std::string_view::npos) {
    ValueStore& store = StoreNumber(2);
    Prime(store, watched, seed);
    ByteCompilePass pass(store);
    Require(pass.Feed(bytes.substr(0, at + 1)), "the first part of eligible bytes is taken");
    ByteTailScan tail;
    Require(tail.Feed(bytes.substr(at + 1)), "the rest of eligible bytes is taken");
    tail.Finish();
    Require(pass.Append(tail), "an eligible rest is appended");
    fuzz::LineLog log;
    const bool completed = pass.Finish(log);
    Outcome actual = Capture(store, watched, log);
    actual.completed = completed;
    RequireSame(expected, actual, "two parts: the same entries, count, result and log lines");
  }
  return 0;
}
