// SPDX-License-Identifier: GPL-3.0-or-later
// The converter's and the windows' file handling around the libraries: the one reading path
// (ReadSourceBytes, fed in reads of fuzzed sizes) and the one writing path (ReplacingFileSink,
// a real file in a scratch folder).
//
// Input: a 4-byte header, then the bytes:
//   [0] read sizes: its bit pairs pick, read after read, sizes from 1 byte to 1 MiB (ReadSize)
//   [1] size hint: 0 none, 1 exact, 2 too small, 3 too large (mod 4); bit 7 selects the writing
//       path instead of the reading path
//   [2] writing path: bits 0-1 how it ends (0 Finish, 1 Abandon, 2 a failed write, 3 destroyed
//       unfinished), bit 2 the policy (KeepWhatWasWritten when set), bit 3 an old file exists
//   [3] write block size - 1
// Reading path: the verdict (refused, or the text) equals DecodeSourceBytes over all the bytes;
// a refusal stops within one block of the first refused NUL, and the bytes kept are the input's
// up to it. Writing path: the name holds exactly the new bytes, the old file, or what was
// written, as the ending and the policy say, and no temporary is left.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "ReplacingFileSink.h"
#include "SourceLoader.h"

using namespace quorvel;
using quorvel::fuzz::Require;

namespace {

constexpr std::size_t HeaderBytes = 4;
constexpr std::size_t FirstBlock = 1 << 16;

/// Read sizes that cut anywhere: a cycle of small sizes picked by the header byte, now and then
/// a whole block.
std::size_t ReadSize(std::uint8_t pattern, int call) {
  const std::size_t sizes[] = {1, 2, 3, 5, 7, 64, 4096, 1 << 20};
  return sizes[(pattern >> ((call % 4) * 2) & 3) + (call % 7 == 6 ? 4 : 0)];
}

void FuzzReading(const std::uint8_t* header, std::string_view bytes) {
  std::size_t handedOut = 0;
  int call = 0;
  const SourceReadSome read = [&](char* into, std::size_t n) -> std::ptrdiff_t {
    const std::size_t take = std::min({n, ReadSize(header[0], call++), bytes.size() - handedOut});
    std::copy_n(bytes.data() + handedOut, take, into);
    handedOut += take;
    return static_cast<std::ptrdiff_t>(take);
  };
  const std::size_t hints[] = {0, bytes.size(), bytes.size() / 3, bytes.size() * 2 + 100};
  const SourceBytes source = ReadSourceBytes(read, hints[header[1] & 3]);
  Require(source.Error == 0, "a read that never fails gives no error");
  const std::optional<std::u16string> whole = DecodeSourceBytes(bytes);
  if (!source.HoldsNul) {
    Require(source.Bytes() == bytes, "an accepted source is read whole");
    Require(DecodeSourceBytes(source.Bytes()) == whole, "the text is the whole decode's");
    return;
  }
  Require(!whole, "a refused source is refused by the whole decode too");
  const std::size_t at = source.Bytes().size();
  Require(bytes.substr(0, at) == source.Bytes(), "the bytes kept are the input's");
  const bool utf16 = bytes.size() >= 2 && (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"));
  if (utf16) {
    Require(at % 2 == 0 && at + 1 < bytes.size() && bytes[at] == 0 && bytes[at + 1] == 0, "stopped at a zero unit");
  } else {
    Require(at < bytes.size() && bytes[at] == 0, "stopped at a NUL byte");
    Require(bytes.substr(0, at).find('\0') == std::string_view::npos, "at the first NUL byte");
  }
  Require(handedOut <= std::max(at + 2, FirstBlock) + (1 << 20), "no reading on past the refusal");
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void FuzzWriting(const std::uint8_t* header, std::string_view bytes) {
  // Never destroyed: the exit handler that removes the folder runs after static destructors.
  static const std::string& folder = *[] {
    auto* pattern = new std::string((std::filesystem::temp_directory_path() / "quorvel-fuzz-XXXXXX").string());
    if (!mkdtemp(pattern->data())) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
    return pattern;
  }();
  const std::string path = folder + "/out.bin";
  std::filesystem::remove(path);
  const std::string old = "old file";
  const bool hasOld = header[2] & 8;
  if (hasOld) std::ofstream(path, std::ios::binary) << old;
  const int ending = header[2] & 3;
  const auto policy =
      header[2] & 4 ? ReplacingFileSink::OnFailure::KeepWhatWasWritten : ReplacingFileSink::OnFailure::KeepOldFile;
  const std::size_t block = header[3] + std::size_t{1};
  // A failed write is staged by cutting the input: what was written is the first half.
  const std::string_view written = ending == 2 ? bytes.substr(0, bytes.size() / 2) : bytes;
  {
    ReplacingFileSink sink(path, policy);
    for (std::size_t at = 0; at < written.size(); at += block)
      Require(sink.Write(written.data() + at, std::min(block, written.size() - at)), "a write to a scratch file");
    if (ending == 0) Require(sink.Finish(), "finishing a scratch file");
    if (ending == 1 || ending == 2) sink.Abandon();
  }
  // Nothing written means nothing created: the name keeps what it had, whatever the policy.
  std::string expected = hasOld ? old : "<missing>";
  if (ending == 0)
    expected = std::string(bytes);
  else if (!written.empty() && policy == ReplacingFileSink::OnFailure::KeepWhatWasWritten)
    expected = std::string(written);
  Require(Contents(path) == expected, "the name holds what the ending and the policy say");
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    Require(entry.path().filename() == "out.bin", "no temporary is left");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < HeaderBytes) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + HeaderBytes, size - HeaderBytes);
  if (data[1] & 0x80)
    FuzzWriting(data, bytes.substr(0, 1 << 16));
  else
    FuzzReading(data, bytes);
  return 0;
}
