// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConstantExpression.h"

#include <array>

namespace quorvel::csource {

namespace {

// Packs a two-character operator as a 16-bit code with a in the low byte and b in the high byte.
// One-character operators are compared as their plain character value, whose high byte is zero, so
// the two kinds cannot meet.
constexpr std::uint16_t P2(char a, char b) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(a) | static_cast<unsigned char>(b) << 8);
}

// A recursive-descent evaluator over one token span. pos_ moves forward as tokens are taken, and
// each level passes a depth down; past 200 levels the expression has no value instead of deepening
// the stack.
class Evaluator {
 public:
  Evaluator(std::span<const Token> t, std::string_view text, const ConstantTable& c)
      : toks_(t), text_(text), constants_(c) {}

  // The whole span must be used: "1 2" parses 1 and then fails because pos_ stops short of the
  // end.
  std::optional<std::int64_t> Run() {
    auto v = Conditional(0);
    if (!v || pos_ != toks_.size()) return std::nullopt;
    return v;
  }

 private:
  const Token* Peek() const { return pos_ < toks_.size() ? &toks_[pos_] : nullptr; }
  bool IsPunct(std::uint16_t p) const {
    const Token* t = Peek();
    return t && t->Kind == TokenKind::Punct && t->Punct == p;
  }

  // Both branches are parsed and evaluated before the condition picks one. Any failure in either
  // branch therefore leaves the whole expression without a value, so "1 ? 2 : 1/0" has none.
  // Nesting to the right works because each branch is itself a Conditional.
  std::optional<std::int64_t> Conditional(int depth) {
    if (depth > 200) return std::nullopt;
    auto c = Binary(0, depth + 1);
    if (!c) return std::nullopt;
    if (!IsPunct('?')) return c;
    ++pos_;
    auto a = Conditional(depth + 1);
    if (!a || !IsPunct(':')) return std::nullopt;
    ++pos_;
    auto b = Conditional(depth + 1);
    if (!b) return std::nullopt;
    return *c ? a : b;
  }

  // Binding strength of a binary operator, 0 for none.
  static int Precedence(std::uint16_t p) {
    // The levels follow C's order from || (weakest) up to * / % (strongest). A token that is not
    // listed, such as ')' or ':', gets 0, which ends a binary chain.
    switch (p) {
      case P2('|', '|'):
        return 1;
      case P2('&', '&'):
        return 2;
      case '|':
        return 3;
      case '^':
        return 4;
      case '&':
        return 5;
      case P2('=', '='):
      case P2('!', '='):
        return 6;
      case '<':
      case '>':
      case P2('<', '='):
      case P2('>', '='):
        return 7;
      case P2('<', '<'):
      case P2('>', '>'):
        return 8;
      case '+':
      case '-':
        return 9;
      case '*':
      case '/':
      case '%':
        return 10;
      default:
        return 0;
    }
  }

  // Precedence climbing. An operator binds only if it is stronger than minPrec, and the right
  // operand is read at that operator's own level, so equal operators group to the left. For "8 - 3
  // - 2", the inner call reads 3, sees a '-' at the same level 9 and returns; 8 - 3 gives 5, and
  // the loop then takes 5 - 2 = 3.
  std::optional<std::int64_t> Binary(int minPrec, int depth) {
    if (depth > 200) return std::nullopt;
    auto lhs = Unary(depth + 1);
    if (!lhs) return std::nullopt;
    for (;;) {
      const Token* t = Peek();
      if (!t || t->Kind != TokenKind::Punct) return lhs;
      int prec = Precedence(t->Punct);
      if (prec == 0 || prec <= minPrec) return lhs;
      std::uint16_t op = t->Punct;
      ++pos_;
      auto rhs = Binary(prec, depth + 1);
      if (!rhs) return std::nullopt;
      // The left operand is evaluated in full before the operator is applied, so "0 && 1/0" also
      // has no value.
      auto r = Apply(op, *lhs, *rhs);
      if (!r) return std::nullopt;
      lhs = r;
    }
  }

  static std::optional<std::int64_t> Apply(std::uint16_t op, std::int64_t a, std::int64_t b) {
    // Bitwise operators and + - * work on the unsigned copies, so overflow wraps at 64 bits
    // instead of being signed overflow. Comparisons and the logical operators use the signed
    // values and give 0 or 1.
    const auto ua = static_cast<std::uint64_t>(a), ub = static_cast<std::uint64_t>(b);
    switch (op) {
      case P2('|', '|'):
        return (a || b) ? 1 : 0;
      case P2('&', '&'):
        return (a && b) ? 1 : 0;
      case '|':
        return static_cast<std::int64_t>(ua | ub);
      case '^':
        return static_cast<std::int64_t>(ua ^ ub);
      case '&':
        return static_cast<std::int64_t>(ua & ub);
      case P2('=', '='):
        return a == b;
      case P2('!', '='):
        return a != b;
      case '<':
        return a < b;
      case '>':
        return a > b;
      case P2('<', '='):
        return a <= b;
      case P2('>', '='):
        return a >= b;
      case P2('<', '<'):
        // A shift count outside 0 .. 63 has no value. A left shift also goes through the unsigned
        // copy, so bits pushed past bit 63 are dropped.
        return b < 0 || b > 63 ? std::optional<std::int64_t>() : static_cast<std::int64_t>(ua << b);
      case P2('>', '>'):
        return b < 0 || b > 63 ? std::optional<std::int64_t>() : a >> b;
      case '+':
        return static_cast<std::int64_t>(ua + ub);
      case '-':
        return static_cast<std::int64_t>(ua - ub);
      case '*':
        return static_cast<std::int64_t>(ua * ub);
      case '/':
        // A zero divisor, and INT64_MIN / -1 (whose quotient does not fit), have no value. C++
        // rounds toward zero, so -7 / 2 is -3 and -7 % 2 is -1.
        if (b == 0 || (a == INT64_MIN && b == -1)) return std::nullopt;
        return a / b;
      case '%':
        if (b == 0 || (a == INT64_MIN && b == -1)) return std::nullopt;
        return a % b;
      default:
        return std::nullopt;
    }
  }

  // "(unsigned char)", "(uint16_t)", "(const guint8 *)": a cast to skip.
  bool AtCast() const {
    // The parenthesis holds a cast only when it contains nothing but integer type words, const,
    // volatile, std and void, with '*' and '::' skipped between them. At least one such word is
    // needed, and a token must follow the ')'. "(int)" at the end of the span is not a cast, so it
    // falls back to a parenthesized expression, which fails on the unknown name int.
    if (!IsPunct('(')) return false;
    std::size_t i = pos_ + 1;
    bool any = false;
    for (; i < toks_.size(); ++i) {
      const Token& t = toks_[i];
      if (t.Kind == TokenKind::Identifier) {
        std::string_view w = text_.substr(t.Offset, t.Length);
        if (!IsIntegerTypeWord(w) && w != "const" && w != "volatile" && w != "std" && w != "void") return false;
        any = true;
      } else if (t.Kind == TokenKind::Punct && (t.Punct == '*' || t.Punct == P2(':', ':'))) {
        continue;
      } else {
        break;
      }
    }
    return any && i < toks_.size() && toks_[i].Kind == TokenKind::Punct && toks_[i].Punct == ')' &&
           i + 1 < toks_.size();
  }

  std::optional<std::int64_t> Unary(int depth) {
    if (depth > 200) return std::nullopt;
    const Token* t = Peek();
    if (!t) return std::nullopt;
    if (t->Kind == TokenKind::Punct) {
      switch (t->Punct) {
        case '-': {
          ++pos_;
          auto v = Unary(depth + 1);
          if (!v) return v;
          // Negation goes through unsigned arithmetic, so -INT64_MIN wraps back to INT64_MIN
          // instead of overflowing.
          return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(*v));
        }
        case '+': {
          ++pos_;
          return Unary(depth + 1);
        }
        case '~': {
          ++pos_;
          auto v = Unary(depth + 1);
          if (!v) return v;
          return ~*v;
        }
        case '!': {
          ++pos_;
          auto v = Unary(depth + 1);
          if (!v) return v;
          return *v == 0 ? 1 : 0;
        }
        case '(': {
          // A cast leaves the value unchanged: "(unsigned char)-1" gives -1, not 255. AtCast has
          // already found the ')' that the loop skips to.
          if (AtCast()) {
            while (!IsPunct(')')) ++pos_;
            ++pos_;
            return Unary(depth + 1);
          }
          ++pos_;
          auto v = Conditional(depth + 1);
          if (!v || !IsPunct(')')) return std::nullopt;
          ++pos_;
          return v;
        }
        default:
          return std::nullopt;
      }
    }
    // Leaf tokens are consumed before they are checked, so a failed leaf ends the evaluation
    // rather than being retried.
    ++pos_;
    switch (t->Kind) {
      case TokenKind::Number:
        // Floating-point literals and literals the lexer marked invalid have no value.
        if (t->Flags & (NumberInvalid | NumberFloat)) return std::nullopt;
        return t->Value;
      case TokenKind::Char:
        return t->Value;
      case TokenKind::Identifier: {
        std::string_view w = text_.substr(t->Offset, t->Length);
        if (w == "true") return 1;
        if (w == "false") return 0;
        // The table is looked up directly by string_view through its transparent hash and
        // equality, so no string is built. An unknown name has no value.
        auto it = constants_.find(w);
        if (it == constants_.end()) return std::nullopt;
        return it->second;
      }
      default:
        return std::nullopt;
    }
  }

  // toks_ and text_ are views, and constants_ is a reference, so the token span, the text and the
  // table must all outlive the evaluator.
  std::span<const Token> toks_;
  std::string_view text_;
  const ConstantTable& constants_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::int64_t> EvaluateConstant(std::span<const Token> tokens, std::string_view text,
                                             const ConstantTable& constants) {
  // An empty token span has no value.
  if (tokens.empty()) return std::nullopt;
  return Evaluator(tokens, text, constants).Run();
}

std::string CollapsedText(std::string_view text, std::uint32_t begin, std::uint32_t end, std::size_t maxBytes) {
  std::string out;
  // An empty or inverted range, or one that ends past the text, gives an empty string.
  if (begin >= end || end > text.size()) return out;
  bool blank = false;
  for (std::uint32_t i = begin; i < end && out.size() < maxBytes; ++i) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      blank = true;
      continue;
    }
    // A run of blanks becomes one space, but only between two kept characters, so leading and
    // trailing blanks disappear: "  A *\n B " becomes "A * B".
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

bool IsIntegerTypeWord(std::string_view w) {
  // Matching is exact and case-sensitive; the list is scanned from start to end on each call.
  static constexpr std::array<std::string_view, 62> kWords = {"char",
                                                              "short",
                                                              "int",
                                                              "long",
                                                              "signed",
                                                              "unsigned",
                                                              "bool",
                                                              "_Bool",
                                                              "uint8_t",
                                                              "int8_t",
                                                              "uint16_t",
                                                              "int16_t",
                                                              "uint32_t",
                                                              "int32_t",
                                                              "uint64_t",
                                                              "int64_t",
                                                              "uint_least8_t",
                                                              "uint_fast8_t",
                                                              "uint_least16_t",
                                                              "uint_fast16_t",
                                                              "uint_least32_t",
                                                              "uint_fast32_t",
                                                              "size_t",
                                                              "uintptr_t",
                                                              "u8",
                                                              "s8",
                                                              "u16",
                                                              "s16",
                                                              "u32",
                                                              "s32",
                                                              "u64",
                                                              "s64",
                                                              "uint8",
                                                              "int8",
                                                              "uint16",
                                                              "int16",
                                                              "uint32",
                                                              "int32",
                                                              "guint8",
                                                              "gint8",
                                                              "guint16",
                                                              "gint16",
                                                              "guint32",
                                                              "gint32",
                                                              "guint",
                                                              "gint",
                                                              "guchar",
                                                              "gchar",
                                                              "uchar",
                                                              "byte",
                                                              "BYTE",
                                                              "WORD",
                                                              "DWORD",
                                                              "UINT8",
                                                              "UINT16",
                                                              "UINT32",
                                                              "Uint8",
                                                              "Uint16",
                                                              "Uint32",
                                                              "lv_opa_t"};
  for (std::string_view k : kWords)
    if (k == w) return true;
  return false;
}

}  // namespace quorvel::csource
