// SPDX-License-Identifier: GPL-3.0-or-later
#include "Lexer.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace quorvel::csource {

namespace {

// Character classes of the bytes, built once: the lexer's inner loops test one table entry.
enum : std::uint8_t { kBlank = 1, kIdentStart = 2, kIdent = 4, kDigit = 8, kNumberBody = 16 };

// Bits combine per byte. Letters and '_' start and continue identifiers, and they also continue
// numbers, so hex digits and suffixes stay in one pp-number. Digits continue identifiers but never
// start one. '$' and bytes 0x80 to 0xFF are identifier bytes that end a number. '\n' carries no
// class, so each loop that skips blanks counts line breaks itself.
struct ClassTable {
  std::uint8_t c[256] = {};
  constexpr ClassTable() {
    c[static_cast<unsigned char>(' ')] = c[static_cast<unsigned char>('\t')] = kBlank;
    c[static_cast<unsigned char>('\r')] = c[static_cast<unsigned char>('\f')] = kBlank;
    c[static_cast<unsigned char>('\v')] = kBlank;
    for (int ch = 'a'; ch <= 'z'; ++ch) c[ch] = kIdentStart | kIdent | kNumberBody;
    for (int ch = 'A'; ch <= 'Z'; ++ch) c[ch] = kIdentStart | kIdent | kNumberBody;
    c[static_cast<unsigned char>('_')] = kIdentStart | kIdent | kNumberBody;
    c[static_cast<unsigned char>('$')] = kIdentStart | kIdent;
    for (int ch = 0x80; ch < 0x100; ++ch) c[ch] = kIdentStart | kIdent;  // UTF-8 names
    for (int ch = '0'; ch <= '9'; ++ch) c[ch] = kIdent | kDigit | kNumberBody;
    c[static_cast<unsigned char>('.')] = kNumberBody;
    c[static_cast<unsigned char>('\'')] = kNumberBody;  // digit separator
  }
};
constexpr ClassTable kClass;

inline std::uint8_t ClassOf(char ch) { return kClass.c[static_cast<unsigned char>(ch)]; }

// Only these pairs join into one token. Every other operator, such as "+=", "*=" or "...", comes
// out as single-character Punct tokens for the caller to combine.
bool IsTwoCharPunct(char a, char b) {
  switch (a) {
    case '<':
      return b == '<' || b == '=';
    case '>':
      return b == '>' || b == '=';
    case '=':
      return b == '=';
    case '!':
      return b == '=';
    case '&':
      return b == '&';
    case '|':
      return b == '|';
    case '-':
      return b == '>' || b == '-';
    case '+':
      return b == '+';
    case ':':
      return b == ':';
    case '#':
      return b == '#';
    default:
      return false;
  }
}

}  // namespace

// The prefix picks the base: "0x" gives 16, "0b" gives 2, and any other text of two or more
// characters starting with '0' gives octal; a lone "0" is parsed as decimal. Example "0x1Fu": base
// 16, the digits 1 and F give 31, "u" is a valid suffix and flags stay 0.
std::int64_t ParseIntegerLiteral(std::string_view s, std::uint8_t& flags) {
  flags = 0;
  std::size_t i = 0;
  int base = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16, i = 2;
  } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'b' || s[1] == 'B')) {
    base = 2, i = 2;
  } else if (s.size() >= 2 && s[0] == '0') {
    base = 8, i = 1;
  }
  std::uint64_t v = 0;
  // In octal the leading '0' already counts as a digit, so "0u" is valid, while "0x" or "0b" with
  // no digits ends up NumberInvalid.
  bool any = base == 8;  // "0" followed by octal digits or nothing
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\'') continue;
    int d = HexDigitValue(c);
    if (d < 0 || d >= base) {
      // Decimal digits too large for the base, or letters that are not a suffix.
      if (base == 8 && (c == '8' || c == '9')) {
        flags |= NumberInvalid;
        continue;
      }
      break;
    }
    // The test runs before the multiply. Hex overflows once the top 4 bits are set, binary once
    // the top bit is set, and decimal or octal when v*base+d would pass UINT64_MAX. The unsigned
    // arithmetic then wraps and keeps the low 64 bits.
    if (base == 16 ? (v >> 60) != 0 : base == 2 ? (v >> 63) != 0 : v > (UINT64_MAX - d) / base) {
      flags |= NumberOverflow;
    }
    v = v * base + d;
    any = true;
  }
  // What remains must be a suffix: u, l, ll, z in any order and case.
  std::size_t suffixStart = i;
  // Any mix and repetition of these letters is accepted; their order and count are not checked.
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c != 'u' && c != 'U' && c != 'l' && c != 'L' && c != 'z' && c != 'Z') break;
  }
  // Text left after the suffix letters decides between float and invalid. "1.5" and "1e5" stop at
  // '.' or 'e', are decimal and find that character, so they are NumberFloat. "12abc" stops at 'a'
  // but holds none of ".eEpP" from there, so it is NumberInvalid. "0x1p3" is floating through its
  // 'p', while "0x1e5" is all hex digits and stays an integer. Binary is never floating.
  if (i != s.size()) {
    // A '.', an exponent or anything else in a decimal literal makes it floating.
    bool floating = base == 10 || (base == 8 && s.find_first_of(".eE") != std::string_view::npos);
    if (base == 16 && s.find_first_of(".pP", suffixStart) != std::string_view::npos) floating = true;
    if (floating && s.find_first_of(".eEpP", suffixStart) != std::string_view::npos) {
      flags |= NumberFloat;
    } else {
      flags |= NumberInvalid;
    }
  }
  if (!any) flags |= NumberInvalid;
  // The 64 bits come back as signed, so a value above INT64_MAX reads as negative. For a float the
  // value holds only the digits before the stop, and callers go by the flags.
  return static_cast<std::int64_t>(v);
}

Lexer::Lexer(std::string_view text, std::vector<Comment>* comments, DirectiveSink* sink,
             std::vector<std::string>* problems)
    : text_(text), comments_(comments), sink_(sink), problems_(problems) {}

// At most 100 problems are kept; later ones are dropped, and so are all of them when no list was
// given.
void Lexer::Problem(const char* what, std::uint32_t line) {
  if (problems_ && problems_->size() < 100)
    problems_->push_back(std::string(what) + " at line " + std::to_string(line));
}

std::uint32_t Lexer::LineAt(std::uint32_t line, std::size_t pos) const {
  if (splices_ == nullptr || splices_->empty()) return line;
  return line +
         static_cast<std::uint32_t>(std::upper_bound(splices_->begin(), splices_->end(), pos) - splices_->begin());
}

// Lexing ahead also hands any directives before the peeked token to the sink. CurrentBranch() can
// therefore already reflect them, while the peeked token keeps the branch it was lexed in.
const Token& Lexer::Peek() {
  if (!hasPeeked_) {
    peeked_ = Lex();
    hasPeeked_ = true;
  }
  return peeked_;
}

Token Lexer::Next() {
  // A Next after Peek returns the cached token, so no token is lexed twice.
  if (hasPeeked_) {
    hasPeeked_ = false;
    return peeked_;
  }
  return Lex();
}

// Stops at the first byte that begins a token, or at the end. Each line break sets lineStart_, and
// only lexing a token clears it, so blanks and comments between a line's start and a '#' still let
// that '#' begin a directive.
void Lexer::SkipBlanksAndComments() {
  const char* p = text_.data();
  const std::size_t n = text_.size();
  for (;;) {
    while (pos_ < n && (ClassOf(p[pos_]) & kBlank)) ++pos_;
    if (pos_ >= n) return;
    char c = p[pos_];
    if (c == '\n') {
      ++line_, ++pos_;
      lineStart_ = true;
      continue;
    }
    // A backslash followed by "\n", "\r\n" or a lone "\r" is consumed and counts one line without
    // setting lineStart_.
    if (c == '\\' && pos_ + 1 < n && (p[pos_ + 1] == '\n' || p[pos_ + 1] == '\r')) {
      // A line splice outside a directive joins nothing worth keeping.
      pos_ += 2;
      if (p[pos_ - 1] == '\r' && pos_ < n && p[pos_] == '\n') ++pos_;
      ++line_;
      continue;
    }
    // The line comment stops before its '\n', so the next pass counts that line and sets
    // lineStart_. The record holds the offset, the length and the source line.
    if (c == '/' && pos_ + 1 < n && p[pos_ + 1] == '/') {
      std::size_t start = pos_;
      const void* nl = std::memchr(p + pos_, '\n', n - pos_);
      pos_ = nl ? static_cast<const char*>(nl) - p : n;
      if (comments_)
        comments_->push_back(
            {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(pos_ - start), LineAt(line_, start)});
      continue;
    }
    if (c == '/' && pos_ + 1 < n && p[pos_ + 1] == '*') {
      std::size_t start = pos_;
      std::uint32_t startLine = LineAt(line_, start);
      std::size_t i = pos_ + 2;
      for (;;) {
        const void* star = std::memchr(p + i, '*', n - i);
        std::size_t end = star ? static_cast<const char*>(star) - p : n;
        for (std::size_t k = i; k < end; ++k) line_ += p[k] == '\n';
        if (!star) {
          Problem("unterminated comment", startLine);
          i = n;
          break;
        }
        if (end + 1 < n && p[end + 1] == '/') {
          i = end + 2;
          break;
        }
        i = end + 1;
      }
      pos_ = i;
      if (comments_)
        comments_->push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(pos_ - start), startLine});
      continue;
    }
    // A '#' is a directive only while lineStart_ holds; anywhere else it is lexed as punctuation.
    if (c == '#' && lineStart_) {
      LexDirective();
      continue;
    }
    return;
  }
}

// Runs from the '#' to just before the line break, leaving the '\n' for SkipBlanksAndComments to
// count, where it also sets lineStart_ again. The sink reads the text through directive_, so each
// directive overwrites the previous one's text.
void Lexer::LexDirective() {
  // One logical line: continuations joined, comments replaced by a blank (and recorded).
  const char* p = text_.data();
  const std::size_t n = text_.size();
  const std::uint32_t startOffset = static_cast<std::uint32_t>(pos_);
  const std::uint32_t startLine = LineAt(line_, pos_);
  // Skips the '#' so the directive name begins the buffer.
  ++pos_;
  directive_.clear();
  while (pos_ < n && p[pos_] != '\n') {
    char c = p[pos_];
    // A splice joins the next line into the directive, counts one line and stands as a single
    // blank.
    if (c == '\\' && pos_ + 1 < n && (p[pos_ + 1] == '\n' || p[pos_ + 1] == '\r')) {
      pos_ += 2;
      if (p[pos_ - 1] == '\r' && pos_ < n && p[pos_] == '\n') ++pos_;
      ++line_;
      directive_ += ' ';
      continue;
    }
    // A block comment may span lines. Its line breaks are counted and the directive goes on where
    // the comment ends; an unterminated one runs to the end of the text.
    if (c == '/' && pos_ + 1 < n && (p[pos_ + 1] == '/' || p[pos_ + 1] == '*')) {
      bool block = p[pos_ + 1] == '*';
      std::size_t start = pos_;
      std::uint32_t commentLine = LineAt(line_, pos_);
      if (!block) {
        while (pos_ < n && p[pos_] != '\n') ++pos_;
      } else {
        pos_ += 2;
        while (pos_ + 1 < n && !(p[pos_] == '*' && p[pos_ + 1] == '/')) line_ += p[pos_++] == '\n';
        pos_ = pos_ + 1 < n ? pos_ + 2 : n;
      }
      if (comments_)
        comments_->push_back(
            {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(pos_ - start), commentLine});
      directive_ += ' ';
      continue;
    }
    // A backslash is copied with the character after it, so an escaped quote does not close the
    // text. An unterminated quote stops at the line break.
    if (c == '"' || c == '\'') {
      // Keep quoted text whole so that a "//" inside it is no comment.
      directive_ += c;
      ++pos_;
      while (pos_ < n && p[pos_] != c && p[pos_] != '\n') {
        if (p[pos_] == '\\' && pos_ + 1 < n && p[pos_ + 1] != '\n') directive_ += p[pos_++];
        directive_ += p[pos_++];
      }
      if (pos_ < n && p[pos_] == c) directive_ += p[pos_++];
      continue;
    }
    // Plain characters past 4096 bytes are consumed but not kept.
    if (directive_.size() < 4096) directive_ += c;
    ++pos_;
  }
  // Splits the joined line into a name and a rest, both trimmed. Example "#  define X 1 " gives
  // name "define" and rest "X 1". A bare "#" gives an empty name and rest and still reaches the
  // sink.
  std::string_view d = directive_;
  std::size_t b = d.find_first_not_of(" \t\r\f\v");
  d = b == std::string_view::npos ? std::string_view() : d.substr(b);
  std::size_t nameEnd = 0;
  while (nameEnd < d.size() && (ClassOf(d[nameEnd]) & kIdent)) ++nameEnd;
  std::string_view name = d.substr(0, nameEnd);
  std::string_view rest = d.substr(nameEnd);
  std::size_t r = rest.find_first_not_of(" \t\r\f\v");
  rest = r == std::string_view::npos ? std::string_view() : rest.substr(r);
  while (!rest.empty() && (ClassOf(rest.back()) & kBlank)) rest.remove_suffix(1);
  // Each token lexed after this line carries the returned branch. Without a sink, branch_ keeps
  // its value.
  if (sink_) branch_ = sink_->OnDirective(name, rest, startOffset, startLine);
}

// Reads the longest pp-number from pos_, which holds a digit, or a '.' followed by a digit.
void Lexer::LexNumber(Token& t) {
  const char* p = text_.data();
  const std::size_t n = text_.size();
  std::size_t i = pos_;
  // A pp-number: digits, letters, '.', digit separators, and a sign after an exponent letter.
  while (i < n) {
    std::uint8_t k = ClassOf(p[i]);
    if (k & kNumberBody) {
      // A digit separator continues the number only when an identifier byte follows it.
      if (p[i] == '\'' && !(i + 1 < n && (ClassOf(p[i + 1]) & kIdent))) break;
      ++i;
    } else if ((p[i] == '+' || p[i] == '-') &&
               (p[i - 1] == 'e' || p[i - 1] == 'E' || p[i - 1] == 'p' || p[i - 1] == 'P') &&
               !(p[pos_] == '0' && pos_ + 1 < n && (p[pos_ + 1] == 'x' || p[pos_ + 1] == 'X') &&
                 (p[i - 1] == 'e' || p[i - 1] == 'E'))) {
      // A sign continues the number after e, E, p or P, except after e or E in a literal starting
      // "0x", where 'e' is a hex digit. So "1e+5" is one token, while "0x1e+2" ends at "0x1e". p[i
      // - 1] is valid because the first byte always takes the branch above.
      ++i;
    } else {
      break;
    }
  }
  t.Kind = TokenKind::Number;
  t.Length = static_cast<std::uint32_t>(i - pos_);
  // The common generator literal "0xHH" takes the short way.
  if (t.Length == 4 && p[pos_] == '0' && (p[pos_ + 1] | 0x20) == 'x') {
    int hi = HexDigitValue(p[pos_ + 2]), lo = HexDigitValue(p[pos_ + 3]);
    if (hi >= 0 && lo >= 0) {
      t.Value = hi << 4 | lo;
      t.Flags = 0;
      pos_ = i;
      return;
    }
  }
  t.Value = ParseIntegerLiteral(text_.substr(pos_, t.Length), t.Flags);
  pos_ = i;
}

// Starts at the opening quote. The token ends after the closing quote, or before the line break or
// text end that leaves it unterminated.
void Lexer::LexQuoted(Token& t, char quote) {
  const char* p = text_.data();
  const std::size_t n = text_.size();
  std::size_t i = pos_ + 1;
  for (;;) {
    const char* q = p + i;
    // Scan to the next quote, backslash or line end.
    while (i < n && p[i] != quote && p[i] != '\\' && p[i] != '\n') ++i;
    (void)q;
    if (i >= n || p[i] == '\n') {
      Problem(quote == '"' ? "unterminated string" : "unterminated character literal", LineAt(line_, pos_));
      break;
    }
    if (p[i] == '\\') {
      if (i + 1 < n && p[i + 1] == '\n') ++line_;
      i += 2;
      continue;
    }
    ++i;  // the closing quote
    break;
  }
  // A backslash as the last byte lets i run one past the end.
  if (i > n) i = n;
  t.Kind = quote == '"' ? TokenKind::String : TokenKind::Char;
  t.Length = static_cast<std::uint32_t>(i - pos_);
  // Decoded bytes pack high byte first, so 'ab' gives 0x6162. A single byte is sign-extended, so
  // '\xff' gives -1.
  if (t.Kind == TokenKind::Char) {
    std::string_view body = text_.substr(pos_ + 1, t.Length >= 2 ? t.Length - 2 : 0);
    std::int64_t v = 0;
    int count = 0;
    DecodeLiteralBody(body, [&](std::uint8_t byte, std::size_t) {
      v = (v << 8) | byte;
      ++count;
    });
    // A single plain char is signed on the targets these sources are written for.
    t.Value = count == 1 ? static_cast<std::int64_t>(static_cast<std::int8_t>(v)) : v;
  }
  pos_ = i;
}

// Works on copies of the position and line, and commits them only after at least one element. A
// failed element is dropped whole, so pos_ stays just after the last comma taken. Examples: "255,"
// and "0x3f ," are read, while "07," (octal), "1u,", "-1," and "1\n," stop before the element.
std::size_t Lexer::ReadPlainElements(std::vector<std::uint32_t>& values, std::vector<std::uint32_t>& offsets) {
  const char* p = text_.data();
  const std::size_t n = text_.size();
  std::size_t i = pos_;
  std::uint32_t line = line_;
  std::size_t count = 0;
  for (;;) {
    // Blanks and line breaks; a line break followed by '#' may start a directive: stop there.
    std::size_t j = i;
    // Line breaks may come only before an element; between a number and its comma only blanks are
    // allowed.
    std::uint32_t l = line;
    while (j < n && ((ClassOf(p[j]) & kBlank) || p[j] == '\n')) l += p[j++] == '\n';
    if (j >= n) break;
    const std::size_t start = j;
    std::uint64_t v = 0;
    if (p[j] == '0' && j + 1 < n && (p[j + 1] | 0x20) == 'x') {
      j += 2;
      const std::size_t digits = j;
      int d;
      while (j < n && (d = HexDigitValue(p[j])) >= 0 && j - digits < 8) v = v << 4 | static_cast<unsigned>(d), ++j;
      // Hex reading stops after 8 digits, so a ninth digit is left over and the number-body check
      // below rejects the element.
      if (j == digits) break;
    } else if (p[j] >= '1' && p[j] <= '9') {
      while (j < n && p[j] >= '0' && p[j] <= '9' && v <= 0xFFFFFFFFu) v = v * 10 + static_cast<unsigned>(p[j++] - '0');
      // Decimal reading stops once the value passes 32 bits, and such an element is left to the
      // full lexer.
      if (v > 0xFFFFFFFFu) break;
    } else if (p[j] == '0') {
      ++j;
    } else {
      break;
    }
    if (j < n && (ClassOf(p[j]) & kNumberBody)) break;  // a suffix, more digits, a '.': the full lexer
    while (j < n && (ClassOf(p[j]) & kBlank)) ++j;
    if (j >= n || p[j] != ',') break;
    values.push_back(static_cast<std::uint32_t>(v));
    offsets.push_back(static_cast<std::uint32_t>(start));
    ++count;
    i = j + 1;
    line = l;
  }
  // The last byte taken is a ',', so the position is no longer at a line start.
  if (count) {
    pos_ = i;
    line_ = line;
    lineStart_ = false;
  }
  return count;
}

// Offset, line and branch are fixed before the kind is known. At the end of the text the token
// keeps kind End, with the text length as its offset.
Token Lexer::Lex() {
  SkipBlanksAndComments();
  Token t;
  t.Offset = static_cast<std::uint32_t>(pos_);
  t.Line = LineAt(line_, pos_);
  t.Branch = branch_;
  if (pos_ >= text_.size()) return t;
  lineStart_ = false;
  const char* p = text_.data();
  const std::size_t n = text_.size();
  char c = p[pos_];
  std::uint8_t k = ClassOf(c);
  // ".5" lexes as a number; a '.' with no digit after it is punctuation.
  if (k & kDigit || (c == '.' && pos_ + 1 < n && (ClassOf(p[pos_ + 1]) & kDigit))) {
    LexNumber(t);
    return t;
  }
  if (k & kIdentStart) {
    std::size_t i = pos_ + 1;
    while (i < n && (ClassOf(p[i]) & kIdent)) ++i;
    std::string_view word = text_.substr(pos_, i - pos_);
    // A prefix word directly before a quote joins the literal. The offset moves to the quote, so
    // the token text excludes the prefix. A prefix ending in R before a '\'' is read as an
    // ordinary character literal.
    if (i < n && (p[i] == '"' || p[i] == '\'') &&
        (word == "L" || word == "u" || word == "U" || word == "u8" || word == "R" || word == "LR" || word == "uR" ||
         word == "UR" || word == "u8R")) {
      bool raw = word.back() == 'R' && p[i] == '"';
      pos_ = i;
      t.Offset = static_cast<std::uint32_t>(pos_);
      if (raw) {
        // R"delim( ... )delim"
        std::size_t open = text_.find('(', pos_);
        std::string close = ")";
        if (open != std::string_view::npos && open - pos_ <= 17)
          close += std::string(text_.substr(pos_ + 1, open - pos_ - 1));
        close += '"';
        std::size_t end = open == std::string_view::npos ? std::string_view::npos : text_.find(close, open);
        std::size_t stop = end == std::string_view::npos ? n : end + close.size();
        for (std::size_t k2 = pos_; k2 < stop; ++k2) line_ += p[k2] == '\n';
        if (end == std::string_view::npos) Problem("unterminated raw string", t.Line);
        t.Kind = TokenKind::String;
        t.Flags = StringRaw;
        t.Length = static_cast<std::uint32_t>(stop - pos_);
        pos_ = stop;
        return t;
      }
      LexQuoted(t, p[i]);
      return t;
    }
    t.Kind = TokenKind::Identifier;
    t.Length = static_cast<std::uint32_t>(i - pos_);
    pos_ = i;
    return t;
  }
  if (c == '"' || c == '\'') {
    LexQuoted(t, c);
    return t;
  }
  // Any byte no rule above claims becomes a Punct, including bytes with no class. A pair packs its
  // first byte low and its second high, so "->" gives '-' | '>' << 8.
  t.Kind = TokenKind::Punct;
  if (pos_ + 1 < n && IsTwoCharPunct(c, p[pos_ + 1])) {
    t.Punct = static_cast<std::uint16_t>(static_cast<unsigned char>(c) | static_cast<unsigned char>(p[pos_ + 1]) << 8);
    t.Length = 2;
    pos_ += 2;
  } else {
    t.Punct = static_cast<unsigned char>(c);
    t.Length = 1;
    ++pos_;
  }
  return t;
}

}  // namespace quorvel::csource
