// SPDX-License-Identifier: GPL-3.0-or-later
#include "SourceLoader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>

#include "AnsiCodePage.h"
#include "Errors.h"
#include "RtfReader.h"

namespace quorvel {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

// The first read of a source: an input refused by its first bytes never costs more.
constexpr std::size_t kFirstRead = 1 << 16;
// Linux moves at most about 2 GiB per read(); larger requests are split.
constexpr std::size_t kMaxReadCall = std::size_t{1} << 30;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

bool HasUtf16Bom(std::string_view bytes) { return bytes.starts_with(kUtf16LeBom) || bytes.starts_with(kUtf16BeBom); }

// The text of UTF-16 bytes after their byte order mark; nothing when they are no whole number
// of units, or when a unit is zero. A surrogate without its partner becomes U+FFFD: the editor
// holds its text as UTF-8, which has no form for it.
std::optional<std::u16string> DecodeUtf16(std::string_view bytes) {
  const bool bigEndian = bytes.starts_with(kUtf16BeBom);
  bytes.remove_prefix(2);
  if (bytes.size() % 2 != 0) return std::nullopt;
  const std::size_t count = bytes.size() / 2;
  std::u16string text;
  // Spare room, as for UTF-8 below, for the CRs the Compile adds before lone LFs.
  text.reserve(count + count / 16 + 16);
  text.resize(count);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < count; ++i, p += 2) {
    const char16_t unit = bigEndian ? static_cast<char16_t>(p[0] << 8 | p[1]) : static_cast<char16_t>(p[1] << 8 | p[0]);
    if (unit == 0) return std::nullopt;
    text[i] = unit;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (IsHighSurrogate(text[i]) && i + 1 < count && IsLowSurrogate(text[i + 1])) {
      ++i;
    } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
      text[i] = u'\uFFFD';
    }
  }
  return text;
}

// How the NULs of a source are judged while it is read, from its first bytes.
enum class Layout { Undecided, Plain, Utf16, Rtf };

Layout LayoutOf(std::string_view bytes, bool atEnd) {
  if (bytes.size() >= 2 && HasUtf16Bom(bytes)) return Layout::Utf16;
  if (bytes.starts_with(kRtfSignature)) return Layout::Rtf;
  if (!atEnd) {
    // Too short to tell yet; none of these prefixes holds a NUL.
    if (bytes.size() < 2 && (bytes.empty() || bytes[0] == '\xFF' || bytes[0] == '\xFE')) return Layout::Undecided;
    if (bytes.size() < kRtfSignature.size() && kRtfSignature.starts_with(bytes)) return Layout::Undecided;
  }
  return Layout::Plain;
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF); nothing when the
// bytes are not that.
std::optional<std::u16string> DecodeUtf8(std::string_view bytes) {
  // A UTF-16 text never has more units than its UTF-8 form has bytes. The spare capacity
  // (never touched, so never given memory) lets the Compile turn lone line breaks into CR LF
  // in place.
  std::u16string text;
  text.reserve(bytes.size() + bytes.size() / 16 + 16);
  text.resize(bytes.size());
  char16_t* out = text.data();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p < end) {
    // Source files are mostly ASCII: take eight bytes at a time while none has its top bit set.
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if (word & 0x8080808080808080ull) break;
      for (int k = 0; k < 8; ++k) out[k] = p[k];
      p += 8;
      out += 8;
    }
    if (p == end) break;
    const unsigned char lead = *p;
    if (lead < 0x80) {
      *out++ = lead;
      ++p;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      if (end - p < 2 || !IsContinuation(p[1])) return std::nullopt;
      *out++ = static_cast<char16_t>(((lead & 0x1F) << 6) | (p[1] & 0x3F));
      p += 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      // E0 would be overlong below A0; ED would be a surrogate from A0 on.
      const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
      const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
      if (end - p < 3 || p[1] < low || p[1] > high || !IsContinuation(p[2])) return std::nullopt;
      *out++ = static_cast<char16_t>(((lead & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
      p += 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      // F0 would be overlong below 90; F4 would pass U+10FFFF from 90 on.
      const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
      const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
      if (end - p < 4 || p[1] < low || p[1] > high || !IsContinuation(p[2]) || !IsContinuation(p[3]))
        return std::nullopt;
      const std::uint32_t codePoint =
          ((lead & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
      *out++ = static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
      p += 4;
    } else {
      return std::nullopt;  // a continuation byte without a lead, C0, C1 or F5..FF
    }
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return text;
}

}  // namespace

std::optional<std::u16string> DecodeSourceBytes(std::string_view bytes) {
  if (bytes.starts_with(kRtfSignature)) {
    std::optional<std::u16string> visible = RtfToText(bytes);
    if (visible && visible->find(u'\0') == std::u16string::npos) return visible;
  }
  if (HasUtf16Bom(bytes) && bytes.size() % 2 == 0) return DecodeUtf16(bytes);
  // Both plain readings map a NUL byte, and only it, to U+0000.
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  const bool hasBom = bytes.starts_with(kUtf8Bom);
  if (std::optional<std::u16string> text = DecodeUtf8(hasBom ? bytes.substr(kUtf8Bom.size()) : bytes)) return text;
  return AnsiToUtf16(bytes);
}

SourceBytes ReadSourceBytes(const SourceReadSome& readSome, std::size_t sizeHint, NulRule rule) {
  SourceBytes result;
  std::size_t capacity = 0;
  std::size_t& size = result.size_;
  // A block of its own rather than a string: it is never zero-filled first. (Through operator
  // new, so that a program's own allocator, such as the converter's huge-page one, serves it.)
  const auto reserve = [&](std::size_t wanted) {
    if (wanted <= capacity) return;
    std::unique_ptr<char[]> block(new char[wanted]);
    if (size > 0) std::memcpy(block.get(), result.data_.get(), size);
    result.data_ = std::move(block);
    capacity = wanted;
  };
  Layout layout = Layout::Undecided;
  std::size_t checked = 0;  // the bytes before this one are judged
  bool firstRead = true;
  // Judges the bytes read so far; true when they hold a NUL that refuses the source.
  const auto holdsNul = [&](bool atEnd) {
    if (rule == NulRule::KeepEveryByte) return false;
    const char* bytes = result.data_.get();
    if (layout == Layout::Undecided) {
      layout = LayoutOf({bytes, size}, atEnd);
      checked = layout == Layout::Utf16 ? 2 : 0;
    }
    switch (layout) {
      case Layout::Undecided:
      case Layout::Rtf:
        return false;
      case Layout::Plain:
        if (const void* nul = std::memchr(bytes + checked, 0, size - checked)) {
          size = static_cast<std::size_t>(static_cast<const char*>(nul) - bytes);
          return true;
        }
        checked = size;
        return false;
      case Layout::Utf16:
        for (; checked + 2 <= size; checked += 2) {
          if (bytes[checked] == 0 && bytes[checked + 1] == 0) {
            size = checked;
            return true;
          }
        }
        return false;
    }
    return false;
  };

  for (;;) {
    if (firstRead) {
      reserve(kFirstRead);
    } else if (size == capacity) {
      // A regular file's size says how much is coming (one spare byte finds its end);
      // anything else, or a file that grew, grows by half.
      const std::size_t expected = sizeHint < std::numeric_limits<std::size_t>::max() ? sizeHint + 1 : sizeHint;
      reserve(std::max(expected, capacity + std::max(capacity / 2, kFirstRead)));
    }
    const std::ptrdiff_t got = readSome(result.data_.get() + size, std::min(capacity - size, kMaxReadCall));
    if (got < 0) {
      result.Error = static_cast<int>(-got);
      result.data_.reset();
      size = 0;
      return result;
    }
    size += static_cast<std::size_t>(got);
    if (holdsNul(got == 0)) {
      result.HoldsNul = true;
      return result;
    }
    if (got == 0) return result;
    if (firstRead && size < capacity) continue;  // a pipe's short read: fill the first block first
    firstRead = false;
  }
}

SourceBytes ReadSourceDescriptor(int fd, NulRule rule) {
  struct stat info {};
  std::size_t sizeHint = 0;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    sizeHint = static_cast<std::uint64_t>(info.st_size) < std::numeric_limits<std::size_t>::max()
                   ? static_cast<std::size_t>(info.st_size)
                   : std::numeric_limits<std::size_t>::max() - 1;
  }
  return ReadSourceBytes(
      [fd](char* into, std::size_t n) -> std::ptrdiff_t {
        for (;;) {
          const ssize_t got = ::read(fd, into, n);
          if (got >= 0) return got;
          if (errno != EINTR) return -errno;
        }
      },
      sizeHint, rule);
}

bool IsExistingFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

std::u16string LoadSourceFile(const std::string& path) {
  // Opened without waiting: a pipe put in the file's place must not hold the window until a
  // writer comes. Reads wait as usual.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw CannotOpenFile(path);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  SourceBytes source = [&] {
    struct Closer {
      int fd;
      ~Closer() { ::close(fd); }
    } closer{fd};
    return ReadSourceDescriptor(fd);
  }();
  if (source.Error != 0) throw CannotOpenFile(path);
  std::optional<std::u16string> text;
  if (!source.HoldsNul) text = DecodeSourceBytes(source.Bytes());
  if (!text) throw EStreamError("Failed to Load Stream");
  return std::move(*text);
}

}  // namespace quorvel
