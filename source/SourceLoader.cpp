#include "SourceLoader.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "AnsiCodePage.h"
#include "Errors.h"
#include "RtfReader.h"

namespace quorvel {

namespace {

constexpr std::string_view kRtfSignature = "{\\rtf";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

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

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::optional<std::u16string> DecodeSourceBytes(std::string_view bytes) {
  if (bytes.starts_with(kRtfSignature)) {
    std::optional<std::u16string> visible = RtfToText(bytes);
    if (visible && visible->find(u'\0') == std::u16string::npos) return visible;
  }
  // Both plain readings map a NUL byte, and only it, to U+0000.
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  const bool hasBom = bytes.starts_with(kUtf8Bom);
  if (std::optional<std::u16string> text = DecodeUtf8(hasBom ? bytes.substr(kUtf8Bom.size()) : bytes)) return text;
  return AnsiToUtf16(bytes);
}

bool IsExistingFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

std::u16string LoadSourceFile(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw CannotOpenFile(path);
  std::string bytes;
  std::error_code error;
  const std::uintmax_t expected = std::filesystem::file_size(std::filesystem::path(path), error);
  if (!error) bytes.reserve(static_cast<std::size_t>(expected));
  // Read to the end rather than to the size found above: the file may change meanwhile.
  constexpr std::size_t kChunk = 1 << 16;
  char chunk[kChunk];
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, kChunk, file.get());
    bytes.append(chunk, got);
    if (got < kChunk) break;
  }
  if (std::ferror(file.get())) throw CannotOpenFile(path);
  std::optional<std::u16string> text = DecodeSourceBytes(bytes);
  if (!text) throw EStreamError("Failed to Load Stream");
  return std::move(*text);
}

}  // namespace quorvel
