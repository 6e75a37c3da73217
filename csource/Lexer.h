// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "Declarations.h"

namespace quorvel::csource {

enum class TokenKind : std::uint8_t {
  End,
  Identifier,
  Number,  ///< integer literal: Value set unless Flags has NumberInvalid / NumberFloat
  Char,    ///< character literal: Value set
  String,  ///< string literal, text range from the opening quote (prefix excluded) to the closing one
  Punct,   ///< one or two characters: Punct holds them ('<' | '<' << 8 for "<<")
};

inline constexpr std::uint8_t NumberInvalid = 1;   ///< no C integer (bad digit, bad suffix)
inline constexpr std::uint8_t NumberFloat = 2;     ///< a floating literal
inline constexpr std::uint8_t NumberOverflow = 4;  ///< more than 64 bits, Value keeps the low ones
inline constexpr std::uint8_t StringRaw = 8;       ///< R"delim(...)delim": no escapes

struct Token {
  TokenKind Kind = TokenKind::End;
  std::uint8_t Flags = 0;
  std::uint16_t Punct = 0;
  std::uint32_t Offset = 0;
  std::uint32_t Length = 0;
  std::uint32_t Line = 0;
  std::int32_t Branch = 0;  ///< the #if branch the token lies in (0: none)
  std::int64_t Value = 0;

  bool Is(char c) const { return Kind == TokenKind::Punct && Punct == static_cast<unsigned char>(c); }
};

/// Receives the preprocessor lines the lexer meets; the directive's text has its comments and
/// line continuations removed.
class DirectiveSink {
 public:
  virtual ~DirectiveSink() = default;
  /// Returns the #if branch tokens after this line belong to.
  virtual std::int32_t OnDirective(std::string_view name, std::string_view rest, std::uint32_t offset,
                                   std::uint32_t line) = 0;
};

/// Splits C text into tokens. Comments are recorded (when a list is given) and skipped;
/// preprocessor lines go to the sink (or are skipped). One token of look-ahead.
class Lexer {
 public:
  Lexer(std::string_view text, std::vector<Comment>* comments, DirectiveSink* sink,
        std::vector<std::string>* problems = nullptr);

  /// The positions in text where a line splice (backslash, line break) was taken out of the
  /// source it was made from, ascending: each moves the lines after it down by one, so that
  /// tokens, comments, directives and problems give the source's own line numbers.
  void SetSplices(const std::vector<std::uint32_t>* splices) { splices_ = splices; }

  Token Next();
  const Token& Peek();
  std::string_view TextOf(const Token& t) const { return text_.substr(t.Offset, t.Length); }
  std::string_view Text() const { return text_; }
  bool HasPeeked() const { return hasPeeked_; }
  std::int32_t CurrentBranch() const { return branch_; }

  /// The common run of an initializer, read without making tokens: plain integer literals
  /// ("0x3f", "255", up to 32 bits, no suffix) each followed by blanks and a ','. Appends each
  /// value and its offset and stops, before anything else, at the first element that is not
  /// that plain (a '}', a comment, a directive, an expression...), which Next() then reads.
  /// Needs no token peeked. Returns how many it read.
  std::size_t ReadPlainElements(std::vector<std::uint32_t>& values, std::vector<std::uint32_t>& offsets);

 private:
  Token Lex();
  void SkipBlanksAndComments();
  void LexNumber(Token& t);
  void LexQuoted(Token& t, char quote);
  void LexDirective();
  void Problem(const char* what, std::uint32_t line);
  /// The source's line of what stands at pos on the text's line `line`.
  std::uint32_t LineAt(std::uint32_t line, std::size_t pos) const;

  std::string_view text_;
  std::size_t pos_ = 0;
  std::uint32_t line_ = 1;
  bool lineStart_ = true;
  std::int32_t branch_ = 0;
  std::vector<Comment>* comments_;
  DirectiveSink* sink_;
  std::vector<std::string>* problems_;
  Token peeked_;
  bool hasPeeked_ = false;
  std::string directive_;  // reused buffer for one preprocessor line
  const std::vector<std::uint32_t>* splices_ = nullptr;
};

/// Parses an integer literal as C writes it (0x, 0b, octal, decimal, u/U/l/L suffixes, digit
/// separators). Sets Flags as for a Number token.
std::int64_t ParseIntegerLiteral(std::string_view digits, std::uint8_t& flags);

/// Decodes a string or character literal's body (between the quotes): escapes \ooo (1 to 3
/// digits), \xHH (all hex digits, low 8 bits kept), the simple escapes, \u and \U as UTF-8.
/// Calls emit(byte, offsetInBody) for each byte.
template <typename Emit>
void DecodeLiteralBody(std::string_view body, Emit&& emit);

// ---- implementation of the template ----

inline int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

template <typename Emit>
void DecodeLiteralBody(std::string_view body, Emit&& emit) {
  std::size_t i = 0;
  const std::size_t n = body.size();
  while (i < n) {
    const std::size_t start = i;
    char c = body[i++];
    if (c != '\\' || i >= n) {
      emit(static_cast<std::uint8_t>(c), start);
      continue;
    }
    char e = body[i++];
    switch (e) {
      case 'n':
        emit(10, start);
        break;
      case 't':
        emit(9, start);
        break;
      case 'r':
        emit(13, start);
        break;
      case 'a':
        emit(7, start);
        break;
      case 'b':
        emit(8, start);
        break;
      case 'f':
        emit(12, start);
        break;
      case 'v':
        emit(11, start);
        break;
      case 'e':
        emit(27, start);
        break;
      case 'x': {
        std::uint32_t v = 0;
        bool any = false;
        while (i < n && HexDigitValue(body[i]) >= 0) {
          v = (v << 4) | static_cast<std::uint32_t>(HexDigitValue(body[i++]));
          any = true;
        }
        emit(static_cast<std::uint8_t>(any ? v : 'x'), start);
        break;
      }
      case 'u':
      case 'U': {
        const std::size_t digits = e == 'u' ? 4 : 8;
        std::uint32_t cp = 0;
        std::size_t k = 0;
        while (k < digits && i < n && HexDigitValue(body[i]) >= 0) cp = (cp << 4) | HexDigitValue(body[i++]), ++k;
        if (cp < 0x80) {
          emit(static_cast<std::uint8_t>(cp), start);
        } else if (cp < 0x800) {
          emit(static_cast<std::uint8_t>(0xC0 | cp >> 6), start);
          emit(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)), start);
        } else if (cp < 0x10000) {
          emit(static_cast<std::uint8_t>(0xE0 | cp >> 12), start);
          emit(static_cast<std::uint8_t>(0x80 | (cp >> 6 & 0x3F)), start);
          emit(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)), start);
        } else {
          emit(static_cast<std::uint8_t>(0xF0 | (cp >> 18 & 0x07)), start);
          emit(static_cast<std::uint8_t>(0x80 | (cp >> 12 & 0x3F)), start);
          emit(static_cast<std::uint8_t>(0x80 | (cp >> 6 & 0x3F)), start);
          emit(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)), start);
        }
        break;
      }
      case '\n':  // a line splice inside the literal
        break;
      case '\r':
        if (i < n && body[i] == '\n') ++i;
        break;
      default:
        if (e >= '0' && e <= '7') {
          std::uint32_t v = static_cast<std::uint32_t>(e - '0');
          for (int k = 0; k < 2 && i < n && body[i] >= '0' && body[i] <= '7'; ++k) v = v * 8 + (body[i++] - '0');
          emit(static_cast<std::uint8_t>(v), start);
        } else {
          // \\, \", \', \? and unknown escapes stand for the character itself.
          emit(static_cast<std::uint8_t>(e), start);
        }
    }
  }
}

}  // namespace quorvel::csource
