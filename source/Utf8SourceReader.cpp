// SPDX-License-Identifier: GPL-3.0-or-later
#include "Utf8SourceReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "AnsiCodePage.h"
#include "Errors.h"
#include "RtfReader.h"
#include "SourceLoader.h"

namespace quorvel {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// The largest size hint passed on: the editor counts its text in 32-bit positions.
constexpr std::uint64_t kMaxExpected = (std::uint64_t{1} << 31) - 256;

void AppendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

enum class Utf8Status { Valid, Incomplete, Invalid };

struct Utf8Scan {
  std::size_t end;            // the bytes before it are whole, valid characters
  Utf8Status status;          // what stands at end
  std::size_t firstNonAscii;  // the first byte above 0x7F, or the size
};

// Strict UTF-8, as DecodeSourceBytes takes it: no overlong forms, no surrogates, nothing above
// U+10FFFF. A character cut off by the end of the bytes is Incomplete when the bytes it has
// could still begin a valid one.
Utf8Scan ScanUtf8(std::string_view bytes) {
  const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = begin + bytes.size();
  const auto* p = begin;
  std::size_t firstNonAscii = bytes.size();
  const auto at = [&](Utf8Status status) {
    return Utf8Scan{static_cast<std::size_t>(p - begin), status, firstNonAscii};
  };
  while (p < end) {
    // Source files are mostly ASCII: eight bytes at a time while none has its top bit set.
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if (word & 0x8080808080808080ull) break;
      p += 8;
    }
    if (p == end) break;
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    if (firstNonAscii == bytes.size()) firstNonAscii = static_cast<std::size_t>(p - begin);
    std::ptrdiff_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // below: overlong
      if (lead == 0xED) high = 0x9F;  // above: a surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;   // below: overlong
      if (lead == 0xF4) high = 0x8F;  // above: past U+10FFFF
    } else {
      return at(Utf8Status::Invalid);  // a continuation byte without a lead, C0, C1 or F5..FF
    }
    const std::ptrdiff_t available = std::min(length, end - p);
    if (available >= 2 && (p[1] < low || p[1] > high)) return at(Utf8Status::Invalid);
    for (std::ptrdiff_t k = 2; k < available; ++k)
      if (!IsContinuation(p[k])) return at(Utf8Status::Invalid);
    if (available < length) return at(Utf8Status::Incomplete);
    p += length;
  }
  return at(Utf8Status::Valid);
}

// Fills `size` bytes from `offset` unless the end comes first; the count, or a negative errno.
std::ptrdiff_t Fill(const SourceReadAt& readAt, char* into, std::size_t size, std::uint64_t offset) {
  std::size_t got = 0;
  while (got < size) {
    const std::ptrdiff_t n = readAt(into + got, size - got, offset + got);
    if (n < 0) return n;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<std::ptrdiff_t>(got);
}

// Rich text and UTF-16: DecodeSourceBytes over the whole bytes.
Utf8ReadOutcome ReadWhole(const SourceReadAt& readAt, std::uint64_t sizeHint, Utf8TextSink& sink) {
  std::uint64_t position = 0;
  const SourceBytes bytes = ReadSourceBytes(
      [&](char* into, std::size_t size) {
        const std::ptrdiff_t got = readAt(into, size, position);
        if (got > 0) position += static_cast<std::uint64_t>(got);
        return got;
      },
      static_cast<std::size_t>(sizeHint));
  if (bytes.Error != 0) return Utf8ReadOutcome::ReadFailed;
  if (bytes.HoldsNul) return Utf8ReadOutcome::Refused;
  const std::optional<std::u16string> text = DecodeSourceBytes(bytes.Bytes());
  if (!text) return Utf8ReadOutcome::Refused;
  const std::string utf8 = EditorUtf8(*text);
  sink.Expect(utf8.size());
  if (!utf8.empty()) sink.Append(utf8);
  return Utf8ReadOutcome::Loaded;
}

}  // namespace

std::string EditorUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      out += '?';
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

Utf8ReadOutcome ReadUtf8SourceText(const SourceReadAt& readAt, std::uint64_t sizeHint, Utf8TextSink& sink,
                                   std::size_t pieceSize) {
  pieceSize = std::max<std::size_t>(pieceSize, 16);
  // Room for a character cut off by the previous piece in front of the next one.
  constexpr std::size_t kCarryRoom = 4;
  const std::unique_ptr<char[]> buffer(new char[kCarryRoom + pieceSize]);

  std::uint64_t offset = 0;    // where the next read starts
  std::size_t carried = 0;     // bytes of a cut-off character at the buffer's start
  std::uint64_t appended = 0;  // what the sink holds
  bool ansi = false;           // the source has been found not to be UTF-8
  bool bomDropped = false;
  bool first = true;
  bool expectPending = true;
  constexpr std::uint64_t kNone = ~std::uint64_t{0};
  std::uint64_t firstNonAscii = kNone;  // where in the sink, unless a mark was dropped
  for (;;) {
    const std::ptrdiff_t got = Fill(readAt, buffer.get() + carried, pieceSize, offset);
    if (got < 0) return Utf8ReadOutcome::ReadFailed;
    const std::size_t count = static_cast<std::size_t>(got);
    const bool atEnd = count < pieceSize;
    std::string_view piece(buffer.get(), carried + count);
    if (first) {
      first = false;
      if (piece.starts_with("\xFF\xFE") || piece.starts_with("\xFE\xFF") || piece.starts_with(kRtfSignature))
        return ReadWhole(readAt, sizeHint, sink);
      if (piece.starts_with(kUtf8Bom)) {
        bomDropped = true;
        piece.remove_prefix(kUtf8Bom.size());
      }
    }
    offset += count;
    // Both plain readings map a NUL byte, and only it, to U+0000: the editor refuses it.
    if (std::memchr(buffer.get() + carried, 0, count)) return Utf8ReadOutcome::Refused;
    // Room for the whole text once its first piece is judged: a file of zeros (a sparse giant)
    // asks for none.
    if (expectPending) {
      expectPending = false;
      sink.Expect(static_cast<std::size_t>(std::min<std::uint64_t>(sizeHint, kMaxExpected)));
    }
    if (ansi) {
      // Windows-1252 has no surrogates: the editor's UTF-8 of its characters.
      const std::string utf8 = EditorUtf8(AnsiToUtf16(piece));
      if (!utf8.empty()) sink.Append(utf8);
      appended += utf8.size();
      if (atEnd) return Utf8ReadOutcome::Loaded;
      continue;
    }
    const Utf8Scan scan = ScanUtf8(piece);
    if (firstNonAscii == kNone && scan.firstNonAscii < piece.size()) firstNonAscii = appended + scan.firstNonAscii;
    if (scan.status == Utf8Status::Invalid || (scan.status == Utf8Status::Incomplete && atEnd)) {
      // Windows-1252 after all. Up to the first non-ASCII byte both readings agree, and the
      // sink holds the bytes as they are (the piece starts where the sink ends): keep that and
      // read the rest again. A dropped byte order mark is three characters of Windows-1252:
      // start again.
      const std::uint64_t restart = bomDropped ? 0 : firstNonAscii;
      if (restart < appended) {
        sink.Truncate(static_cast<std::size_t>(restart));
      } else if (restart > appended) {
        sink.Append(piece.substr(0, static_cast<std::size_t>(restart - appended)));
      }
      appended = restart;
      offset = restart;
      carried = 0;
      ansi = true;
      continue;
    }
    if (scan.end > 0) sink.Append(piece.substr(0, scan.end));
    appended += scan.end;
    if (atEnd) return Utf8ReadOutcome::Loaded;
    // The cut-off character goes to the front, before the next piece.
    const std::size_t rest = piece.size() - scan.end;
    std::memmove(buffer.get(), piece.data() + scan.end, rest);
    carried = rest;
  }
}

std::optional<std::string> SourceTextUtf8(std::string_view bytes) {
  class StringSink : public Utf8TextSink {
   public:
    std::string Text;
    void Expect(std::size_t size) override { Text.reserve(size); }
    void Append(std::string_view utf8) override { Text += utf8; }
    void Truncate(std::size_t size) override { Text.resize(size); }
  } sink;
  const Utf8ReadOutcome outcome = ReadUtf8SourceText(
      [bytes](char* into, std::size_t size, std::uint64_t offset) -> std::ptrdiff_t {
        if (offset >= bytes.size()) return 0;
        const std::size_t n = std::min<std::size_t>(size, bytes.size() - static_cast<std::size_t>(offset));
        std::memcpy(into, bytes.data() + offset, n);
        return static_cast<std::ptrdiff_t>(n);
      },
      bytes.size(), sink);
  if (outcome != Utf8ReadOutcome::Loaded) return std::nullopt;
  return std::move(sink.Text);
}

void LoadSourceFileUtf8(const std::string& path, Utf8TextSink& sink) {
  // Opened without waiting: a pipe put in the file's place must not hold the window until a
  // writer comes. Reads wait as usual.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw CannotOpenFile(path);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  struct stat info {};
  Utf8ReadOutcome outcome;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    outcome = ReadUtf8SourceText(
        [fd](char* into, std::size_t size, std::uint64_t offset) -> std::ptrdiff_t {
          for (;;) {
            const ssize_t got = ::pread(fd, into, size, static_cast<off_t>(offset));
            if (got >= 0) return got;
            if (errno != EINTR) return -errno;
          }
        },
        static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)), sink);
  } else {
    // Not a file one can read twice (a pipe, a device): its bytes are read once, whole.
    const SourceBytes source = ReadSourceDescriptor(fd);
    if (source.Error != 0) throw CannotOpenFile(path);
    if (source.HoldsNul) throw EStreamError("Failed to Load Stream");
    const std::string_view bytes = source.Bytes();
    outcome = ReadUtf8SourceText(
        [bytes](char* into, std::size_t size, std::uint64_t offset) -> std::ptrdiff_t {
          if (offset >= bytes.size()) return 0;
          const std::size_t n = std::min<std::size_t>(size, bytes.size() - static_cast<std::size_t>(offset));
          std::memcpy(into, bytes.data() + offset, n);
          return static_cast<std::ptrdiff_t>(n);
        },
        bytes.size(), sink);
  }
  if (outcome == Utf8ReadOutcome::ReadFailed) throw CannotOpenFile(path);
  if (outcome == Utf8ReadOutcome::Refused) throw EStreamError("Failed to Load Stream");
}

}  // namespace quorvel
