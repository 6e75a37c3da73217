// SPDX-License-Identifier: GPL-3.0-or-later
#include "CSourceReader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ConstantExpression.h"
#include "Lexer.h"

namespace quorvel::csource {

namespace {

constexpr std::uint16_t P2(char a, char b) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(a) | static_cast<unsigned char>(b) << 8);
}
// Stands in a statement for a struct/union body that was read apart.
constexpr std::uint16_t kBodyPlaceholder = 0xFFFF;

constexpr std::size_t kMaxStatementTokens = 512;
constexpr std::size_t kMaxExpressionTokens = 4096;
constexpr std::size_t kMaxBranches = 100000;
constexpr std::size_t kMaxIfDepth = 256;
constexpr std::size_t kMaxConditionText = 512;

// Whether a condition needs parentheses to be joined with "&&": an || or ?: at its top level.
bool NeedsParens(std::string_view c) {
  int depth = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (c[i] == '(')
      ++depth;
    else if (c[i] == ')')
      --depth;
    else if (depth == 0 && (c[i] == '?' || (c[i] == '|' && i + 1 < c.size() && c[i + 1] == '|')))
      return true;
  }
  return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool IsUpperMacroName(std::string_view w) {
  bool letter = false;
  for (char c : w) {
    if (c >= 'a' && c <= 'z') return false;
    if (c >= 'A' && c <= 'Z') letter = true;
  }
  return letter;
}

bool IsQualifier(std::string_view w) {
  static constexpr std::string_view kWords[] = {
      "static",         "const",      "constexpr",    "constinit",     "volatile",
      "extern",         "inline",     "register",     "typedef",       "PROGMEM",
      "__flash",        "__in_flash", "DRAM_ATTR",    "IRAM_ATTR",     "ICACHE_RODATA_ATTR",
      "__ro_placement", "mutable",    "thread_local", "_Thread_local", "__restrict",
      "restrict",       "alignas",    "_Alignas",     "__attribute__", "__declspec",
      "__align",        "__packed",   "code",         "__code",        "xdata",
      "__xdata",        "rom",        "far",          "near",          "__far",
      "__near",         "__memx",     "__hdata"};
  for (std::string_view k : kWords)
    if (k == w) return true;
  return false;
}

// Element width and signedness from the type words of a declaration.
void ClassifyType(const std::vector<std::string_view>& words, int& bits, bool& isSigned) {
  bits = 0;
  isSigned = false;
  int longs = 0;
  bool sawUnsigned = false, sawSigned = false, sawChar = false, sawShort = false, sawInt = false;
  for (std::string_view w : words) {
    if (w == "unsigned")
      sawUnsigned = true;
    else if (w == "signed")
      sawSigned = true;
    else if (w == "char")
      sawChar = true;
    else if (w == "short")
      sawShort = true;
    else if (w == "long")
      ++longs;
    else if (w == "int")
      sawInt = true;
    else if (w == "bool" || w == "_Bool")
      bits = 8;
    else {
      struct Named {
        std::string_view Name;
        int Bits;
        bool Signed;
      };
      static constexpr Named kNamed[] = {{"uint8_t", 8, false},
                                         {"int8_t", 8, true},
                                         {"u8", 8, false},
                                         {"s8", 8, true},
                                         {"uint8", 8, false},
                                         {"int8", 8, true},
                                         {"guint8", 8, false},
                                         {"gint8", 8, true},
                                         {"guchar", 8, false},
                                         {"gchar", 8, true},
                                         {"uchar", 8, false},
                                         {"byte", 8, false},
                                         {"BYTE", 8, false},
                                         {"UINT8", 8, false},
                                         {"Uint8", 8, false},
                                         {"Sint8", 8, true},
                                         {"UBYTE", 8, false},
                                         {"uint_least8_t", 8, false},
                                         {"uint_fast8_t", 8, false},
                                         {"lv_opa_t", 8, false},
                                         {"char8_t", 8, false},
                                         {"std::byte", 8, false},
                                         {"uint16_t", 16, false},
                                         {"int16_t", 16, true},
                                         {"u16", 16, false},
                                         {"s16", 16, true},
                                         {"uint16", 16, false},
                                         {"int16", 16, true},
                                         {"guint16", 16, false},
                                         {"gint16", 16, true},
                                         {"ushort", 16, false},
                                         {"WORD", 16, false},
                                         {"UINT16", 16, false},
                                         {"Uint16", 16, false},
                                         {"Sint16", 16, true},
                                         {"uint_least16_t", 16, false},
                                         {"uint_fast16_t", 16, false},
                                         {"char16_t", 16, false},
                                         {"uint32_t", 32, false},
                                         {"int32_t", 32, true},
                                         {"u32", 32, false},
                                         {"s32", 32, true},
                                         {"uint32", 32, false},
                                         {"int32", 32, true},
                                         {"guint32", 32, false},
                                         {"gint32", 32, true},
                                         {"guint", 32, false},
                                         {"gint", 32, true},
                                         {"uint", 32, false},
                                         {"DWORD", 32, false},
                                         {"UINT32", 32, false},
                                         {"Uint32", 32, false},
                                         {"Sint32", 32, true},
                                         {"uint_least32_t", 32, false},
                                         {"uint_fast32_t", 32, false},
                                         {"char32_t", 32, false},
                                         {"uint64_t", 64, false},
                                         {"int64_t", 64, true},
                                         {"u64", 64, false},
                                         {"guint64", 64, false},
                                         {"gint64", 64, true},
                                         {"UINT64", 64, false}};
      for (const Named& n : kNamed) {
        if (n.Name == w) {
          bits = n.Bits;
          isSigned = n.Signed;
        }
      }
    }
  }
  if (sawChar)
    bits = 8, isSigned = !sawUnsigned;
  else if (sawShort)
    bits = 16, isSigned = !sawUnsigned;
  // `long` is 32 bits on the microcontrollers these arrays are written for (image2cpp's
  // `unsigned long` 0x00RRGGBB words); `long long` is 64.
  else if (longs >= 2)
    bits = 64, isSigned = !sawUnsigned;
  else if (longs == 1 || sawInt || sawUnsigned || sawSigned)
    bits = 32, isSigned = !sawUnsigned;
}

struct Member {
  std::string Name;
  std::string TypeText;
  int Bits = 0;
  bool Signed = false;
  std::vector<Bound> Bounds;
};

struct Declarator {
  std::string Name;
  std::uint32_t NameOffset = 0;
  std::uint32_t NameLine = 0;
  std::uint32_t Begin = 0;
  std::string TypeText;
  int Bits = 0;
  bool Signed = false;
  bool HasType = false;
  bool Pointer = false;
  bool HasBounds = false;
  std::vector<Bound> Bounds;
  std::size_t PrefixTokens = 0;  // tokens of the type, reused by a following declarator
};

struct BranchInfo {
  std::int32_t Parent = 0;
  std::string Own;   // this branch's own condition
  std::string Full;  // the conditions of the path, guards left out
  bool Guard = false;
};

struct IfFrame {
  std::int32_t ParentBranch = 0;
  std::int32_t Current = 0;
  std::vector<std::string> Conditions;
};

class Reader : public DirectiveSink {
 public:
  explicit Reader(std::string_view text) : text_(text), lexer_(text, &out_.Comments, this, &out_.Problems) {
    branches_.push_back({});
  }

  SourceDeclarations Run();

  std::int32_t OnDirective(std::string_view name, std::string_view rest, std::uint32_t offset,
                           std::uint32_t line) override;

 private:
  Token Next() {
    Token t = lexer_.Next();
    if (t.Kind != TokenKind::End) ++tokenCount_;
    return t;
  }
  const Token& Peek() { return lexer_.Peek(); }

  std::string_view TextOf(const Token& t) const { return text_.substr(t.Offset, t.Length); }
  // Whether a token in branch `next` lies outside `from` and its ancestors' line: a sibling branch.
  bool LeftBranch(std::int32_t from, std::int32_t next) const {
    if (from == next) return false;
    for (std::int32_t b = from; b != 0;) {
      b = branches_[static_cast<std::size_t>(b)].Parent;
      if (b == next) return false;  // back in an enclosing branch (after #endif)
    }
    for (std::int32_t b = next; b != 0;) {
      b = branches_[static_cast<std::size_t>(b)].Parent;
      if (b == from) return false;  // into a nested branch
    }
    return true;
  }
  const std::string& ConditionOf(std::int32_t branch) const { return branches_[static_cast<std::size_t>(branch)].Full; }

  void DefineDirective(std::string_view rest, std::uint32_t offset, std::uint32_t line);
  std::int32_t NewBranch(std::int32_t parent, std::string own);

  std::vector<Token> TokenizeSmall(std::string_view s);
  bool StartsTypeBody(const std::vector<Token>& stmt) const;
  void ReadTypeBody(std::vector<Token>& stmt);
  std::vector<Member> ParseMembers(const std::vector<Token>& body);
  bool AnalyzeDeclarator(const std::vector<Token>& stmt, Declarator& d);
  void ReadBounds(const std::vector<Token>& toks, std::size_t& i, std::vector<Bound>& bounds);
  void ReadInitializer(std::vector<Token>& stmt);
  void ReadArrayBody(ArrayDecl& a, const Token& open);
  void ReadStructLevel(std::size_t structIndex, const std::string& prefix, const std::vector<Member>* members,
                       int depth);

  // Collects one expression starting at first up to (not including) a ',', '}' or ';' at depth 0.
  // String literals in it are decoded into strBytes/strOffsets (when given) and flagged.
  struct Collected {
    std::vector<Token> Tokens;
    bool HasString = false;
    bool Overflow = false;
    std::uint32_t Begin = 0, End = 0;
  };
  void Collect(const Token& first, Collected& c, std::string* strBytes, std::vector<std::uint32_t>* strOffsets,
               bool stopAtSemicolonOnly = false);
  void DecodeString(const Token& t, std::string* bytes, std::vector<std::uint32_t>* offsets);
  std::string IdentifierOf(const std::vector<Token>& toks) const;
  void SplitVariants(ArrayDecl& a, ArrayVariant&& all, const std::vector<std::pair<std::uint32_t, std::int32_t>>& runs,
                     std::int32_t base);

  std::string_view text_;
  SourceDeclarations out_;
  Lexer lexer_;
  ConstantTable constants_;
  std::vector<BranchInfo> branches_;
  std::vector<IfFrame> ifs_;
  std::size_t ignoredIfDepth_ = 0;
  std::int32_t current_ = 0;
  std::string pendingGuard_;
  std::uint64_t guardTokenCount_ = 0;
  std::int32_t guardBranch_ = -1;
  std::uint64_t tokenCount_ = 0;
  std::vector<Member> stmtMembers_;
  Collected scratch_;
};

std::vector<Token> Reader::TokenizeSmall(std::string_view s) {
  std::vector<Token> toks;
  Lexer lx(s, nullptr, nullptr);
  for (Token t = lx.Next(); t.Kind != TokenKind::End && toks.size() < kMaxExpressionTokens; t = lx.Next())
    toks.push_back(t);
  return toks;
}

std::int32_t Reader::NewBranch(std::int32_t parent, std::string own) {
  if (branches_.size() >= kMaxBranches) return parent;
  BranchInfo b;
  b.Parent = parent;
  if (own.size() > kMaxConditionText) own.resize(kMaxConditionText);
  const std::string& up = branches_[static_cast<std::size_t>(parent)].Full;
  std::string mine = NeedsParens(own) ? "(" + own + ")" : own;
  b.Full = up.empty() ? own : (up.size() < kMaxConditionText ? up + " && " + mine : up);
  b.Own = std::move(own);
  branches_.push_back(std::move(b));
  return static_cast<std::int32_t>(branches_.size() - 1);
}

std::int32_t Reader::OnDirective(std::string_view name, std::string_view rest, std::uint32_t offset,
                                 std::uint32_t line) {
  const bool guardPending = guardBranch_ >= 0 && tokenCount_ == guardTokenCount_;
  if (name == "define") {
    DefineDirective(rest, offset, line);
    if (guardPending && !out_.Defines.empty() && out_.Defines.back().Name == pendingGuard_) {
      // #ifndef X / #define X around the whole file: an include guard, not an alternative.
      BranchInfo& b = branches_[static_cast<std::size_t>(guardBranch_)];
      b.Guard = true;
      b.Full = branches_[static_cast<std::size_t>(b.Parent)].Full;
      out_.Defines.back().Condition = b.Full;
    }
    guardBranch_ = -1;
    return current_;
  }
  guardBranch_ = -1;
  if (name == "undef") {
    std::string_view n = rest.substr(0, rest.find_first_of(" \t"));
    auto it = constants_.find(n);
    if (it != constants_.end()) constants_.erase(it);
    return current_;
  }
  const bool opens = name == "if" || name == "ifdef" || name == "ifndef";
  const bool alternative = name == "elif" || name == "else" || name == "elifdef" || name == "elifndef";
  if (opens) {
    if (ifs_.size() >= kMaxIfDepth) {
      ++ignoredIfDepth_;
      return current_;
    }
    std::string cond = name == "if"      ? std::string(rest)
                       : name == "ifdef" ? "defined(" + std::string(rest) + ")"
                                         : "!defined(" + std::string(rest) + ")";
    IfFrame f;
    f.ParentBranch = current_;
    f.Conditions.push_back(name == "if" ? std::string(rest) : cond);
    current_ = NewBranch(current_, std::move(cond));
    f.Current = current_;
    ifs_.push_back(std::move(f));
    if (name == "ifndef") {
      pendingGuard_ = std::string(rest);
      guardTokenCount_ = tokenCount_;
      guardBranch_ = current_;
    }
    return current_;
  }
  if (alternative) {
    if (ignoredIfDepth_ > 0) return current_;
    if (ifs_.empty()) {
      if (out_.Problems.size() < 100)
        out_.Problems.push_back("#" + std::string(name) + " without #if at line " + std::to_string(line));
      return current_;
    }
    IfFrame& f = ifs_.back();
    std::string cond;
    if (name == "else") {
      std::string joined;
      for (const std::string& c : f.Conditions) {
        if (joined.size() > kMaxConditionText) break;
        joined += joined.empty() ? c : " || " + c;
      }
      cond = f.Conditions.size() == 1 && joined.find_first_of("|&?") == std::string::npos &&
                     joined.find(' ') == std::string::npos
                 ? "!" + joined
                 : "!(" + joined + ")";
    } else {
      cond = name == "elif"      ? std::string(rest)
             : name == "elifdef" ? "defined(" + std::string(rest) + ")"
                                 : "!defined(" + std::string(rest) + ")";
      if (f.Conditions.size() < 64) f.Conditions.push_back(cond);
    }
    current_ = NewBranch(f.ParentBranch, std::move(cond));
    f.Current = current_;
    return current_;
  }
  if (name == "endif") {
    if (ignoredIfDepth_ > 0) {
      --ignoredIfDepth_;
      return current_;
    }
    if (ifs_.empty()) {
      if (out_.Problems.size() < 100) out_.Problems.push_back("#endif without #if at line " + std::to_string(line));
      return current_;
    }
    current_ = ifs_.back().ParentBranch;
    ifs_.pop_back();
    return current_;
  }
  return current_;
}

void Reader::DefineDirective(std::string_view rest, std::uint32_t offset, std::uint32_t line) {
  std::size_t n = 0;
  while (n < rest.size() && !IsBlank(rest[n]) && rest[n] != '(') ++n;
  if (n == 0) return;
  Define d;
  d.Name = std::string(rest.substr(0, n));
  d.FunctionLike = n < rest.size() && rest[n] == '(';
  std::string_view value = rest.substr(n);
  if (d.FunctionLike) {
    std::size_t close = value.find(')');
    value = close == std::string_view::npos ? std::string_view() : value.substr(close + 1);
  }
  std::size_t b = 0;
  while (b < value.size() && IsBlank(value[b])) ++b;
  value = value.substr(b);
  d.Text = CollapsedText(value, 0, static_cast<std::uint32_t>(value.size()));
  d.Line = line;
  d.Offset = offset;
  d.Condition = ConditionOf(current_);
  if (!d.FunctionLike && !value.empty() && value.size() <= 4096) {
    std::vector<Token> toks = TokenizeSmall(value);
    d.Value = EvaluateConstant(toks, value, constants_);
  }
  if (d.Value) {
    constants_[d.Name] = *d.Value;
  } else {
    auto it = constants_.find(d.Name);
    if (it != constants_.end()) constants_.erase(it);
  }
  out_.Defines.push_back(std::move(d));
}

bool Reader::StartsTypeBody(const std::vector<Token>& stmt) const {
  // "struct {", "struct name {", "typedef union {", "class X : public Y {"
  for (std::size_t i = 0; i < stmt.size(); ++i) {
    if (stmt[i].Kind != TokenKind::Identifier) continue;
    std::string_view w = TextOf(stmt[i]);
    if (w == "struct" || w == "union" || w == "class" || w == "enum") {
      for (std::size_t k = i + 1; k < stmt.size(); ++k)
        if (stmt[k].Kind == TokenKind::Punct && (stmt[k].Punct == '(' || stmt[k].Punct == '=')) return false;
      return true;
    }
  }
  return false;
}

void Reader::ReadTypeBody(std::vector<Token>& stmt) {
  std::vector<Token> body;
  int depth = 1;
  for (;;) {
    Token t = Next();
    if (t.Kind == TokenKind::End) break;
    if (t.Is('{')) ++depth;
    if (t.Is('}') && --depth == 0) break;
    if (body.size() < kMaxExpressionTokens) body.push_back(t);
  }
  bool isEnum = false;
  for (const Token& t : stmt)
    if (t.Kind == TokenKind::Identifier && TextOf(t) == "enum") isEnum = true;
  if (isEnum) {
    // Enumerators are constants later bounds and fields may use.
    std::int64_t next = 0;
    std::size_t i = 0;
    while (i < body.size()) {
      std::size_t j = i;
      while (j < body.size() && !body[j].Is(',')) ++j;
      if (body[i].Kind == TokenKind::Identifier) {
        std::string name(TextOf(body[i]));
        std::optional<std::int64_t> v = next;
        if (i + 1 < j && body[i + 1].Is('=')) {
          v = EvaluateConstant(std::span<const Token>(body.data() + i + 2, j - i - 2), text_, constants_);
        }
        if (v) {
          constants_[name] = *v;
          next = *v + 1;
        }
      }
      i = j + 1;
    }
    stmtMembers_.clear();
  } else {
    stmtMembers_ = ParseMembers(body);
  }
  Token placeholder;
  placeholder.Kind = TokenKind::Punct;
  placeholder.Punct = kBodyPlaceholder;
  if (!body.empty()) placeholder.Offset = body.front().Offset;
  if (stmt.size() < kMaxStatementTokens) stmt.push_back(placeholder);
}

std::vector<Member> Reader::ParseMembers(const std::vector<Token>& body) {
  std::vector<Member> members;
  std::vector<Token> one;
  int depth = 0;
  for (std::size_t i = 0; i <= body.size(); ++i) {
    if (i < body.size()) {
      const Token& t = body[i];
      if (t.Is('{')) ++depth;
      if (t.Is('}')) --depth;
      if (!(t.Is(';') && depth == 0)) {
        if (depth == 0 && !t.Is('}')) one.push_back(t);
        continue;
      }
    }
    Declarator d;
    if (!one.empty() && AnalyzeDeclarator(one, d)) {
      members.push_back({d.Name, d.TypeText, d.Bits, d.Signed, d.Bounds});
      // "guint width, height;" declares several members of one type.
      std::size_t k = 0;
      for (; k < one.size() && !one[k].Is(','); ++k) {
      }
      while (k < one.size()) {
        std::size_t e = k + 1;
        while (e < one.size() && !one[e].Is(',')) ++e;
        for (std::size_t m = k + 1; m < e; ++m) {
          if (one[m].Kind == TokenKind::Identifier) {
            std::vector<Bound> bounds;
            std::size_t b = m + 1;
            ReadBounds(one, b, bounds);
            members.push_back({std::string(TextOf(one[m])), d.TypeText, d.Bits, d.Signed, bounds});
            break;
          }
        }
        k = e;
      }
    }
    one.clear();
  }
  return members;
}

void Reader::ReadBounds(const std::vector<Token>& toks, std::size_t& i, std::vector<Bound>& bounds) {
  while (i < toks.size() && toks[i].Is('[')) {
    std::size_t close = i + 1;
    int depth = 1;
    for (; close < toks.size(); ++close) {
      if (toks[close].Is('[')) ++depth;
      if (toks[close].Is(']') && --depth == 0) break;
    }
    Bound b;
    if (close > i + 1) {
      std::uint32_t begin = toks[i + 1].Offset;
      std::uint32_t end = toks[close - 1].Offset + toks[close - 1].Length;
      b.Text = CollapsedText(text_, begin, end);
      b.Value = EvaluateConstant(std::span<const Token>(toks.data() + i + 1, close - i - 1), text_, constants_);
    }
    bounds.push_back(std::move(b));
    i = close + 1;
  }
}

bool Reader::AnalyzeDeclarator(const std::vector<Token>& stmt, Declarator& d) {
  // Drop attribute groups: __attribute__((...)), alignas(...), [[...]], MACRO(...).
  std::vector<std::size_t> keep;
  keep.reserve(stmt.size());
  for (std::size_t i = 0; i < stmt.size(); ++i) {
    const Token& t = stmt[i];
    if (t.Kind == TokenKind::Identifier && i + 1 < stmt.size() && stmt[i + 1].Is('(')) {
      std::string_view w = TextOf(t);
      if (w.starts_with("__") || w == "alignas" || w == "_Alignas" || IsUpperMacroName(w)) {
        int depth = 0;
        std::size_t k = i + 1;
        for (; k < stmt.size(); ++k) {
          if (stmt[k].Is('(')) ++depth;
          if (stmt[k].Is(')') && --depth == 0) break;
        }
        i = k;
        continue;
      }
    }
    if (t.Is('[') && i + 1 < stmt.size() && stmt[i + 1].Is('[')) {
      std::size_t k = i + 2;
      while (k + 1 < stmt.size() && !(stmt[k].Is(']') && stmt[k + 1].Is(']'))) ++k;
      i = k + 1;
      continue;
    }
    keep.push_back(i);
  }
  // The name: the identifier before the first '[', else the last identifier.
  std::size_t nameAt = SIZE_MAX;
  std::size_t firstBracket = SIZE_MAX;
  int angle = 0;
  for (std::size_t k = 0; k < keep.size(); ++k) {
    const Token& t = stmt[keep[k]];
    if (t.Is('<')) ++angle;
    if (t.Is('>')) --angle;
    if (t.Kind == TokenKind::Punct && t.Punct == P2('>', '>')) angle -= 2;
    if (t.Is('[') && angle <= 0) {
      firstBracket = k;
      break;
    }
  }
  std::size_t searchEnd = firstBracket == SIZE_MAX ? keep.size() : firstBracket;
  for (std::size_t k = searchEnd; k-- > 0;) {
    const Token& t = stmt[keep[k]];
    if (t.Kind == TokenKind::Identifier) {
      nameAt = k;
      break;
    }
    if (!(t.Is(')') || t.Is('*'))) break;  // "(*name)" of a pointer to array is still a name
  }
  if (nameAt == SIZE_MAX) return false;
  const Token& name = stmt[keep[nameAt]];
  std::string_view nameText = TextOf(name);
  if (IsQualifier(nameText) || nameText == "struct" || nameText == "return" || nameText == "operator") return false;
  d.Name = std::string(nameText);
  d.NameOffset = name.Offset;
  d.NameLine = name.Line;
  d.Begin = stmt.front().Offset;
  std::vector<std::string_view> words;
  std::string typeText;
  bool sawStructWord = false;
  for (std::size_t k = 0; k < nameAt; ++k) {
    const Token& t = stmt[keep[k]];
    if (t.Is('*')) {
      d.Pointer = true;
      continue;
    }
    if (t.Kind == TokenKind::Punct && t.Punct == kBodyPlaceholder) {
      typeText += typeText.empty() ? "{...}" : " {...}";
      continue;
    }
    if (t.Kind != TokenKind::Identifier) {
      if (t.Kind == TokenKind::Punct && (t.Punct == P2(':', ':') || t.Is('<') || t.Is('>') || t.Is(','))) {
        typeText += TextOf(t);
      }
      if (t.Kind == TokenKind::Number && !typeText.empty()) typeText += TextOf(t);
      continue;
    }
    std::string_view w = TextOf(t);
    if (IsQualifier(w)) continue;
    if (w == "struct" || w == "union" || w == "class" || w == "enum") sawStructWord = true;
    if (IsUpperMacroName(w) && !IsIntegerTypeWord(w)) continue;  // LV_ATTRIBUTE_LARGE_CONST and the like
    words.push_back(w);
    if (!typeText.empty() && typeText.back() != ':' && typeText.back() != '<' && typeText.back() != ',')
      typeText += ' ';
    typeText += w;
  }
  (void)sawStructWord;
  d.HasType = !words.empty() || !typeText.empty();
  d.TypeText = typeText.size() > 256 ? typeText.substr(0, 256) : typeText;
  ClassifyType(words, d.Bits, d.Signed);
  // "std::array<uint8_t, N>" names its element type inside the angle brackets: ClassifyType saw it.
  std::size_t afterName = keep[nameAt] + 1;
  while (afterName < stmt.size() && stmt[afterName].Is(')')) ++afterName;
  std::size_t b = afterName;
  ReadBounds(stmt, b, d.Bounds);
  d.HasBounds = !d.Bounds.empty();
  d.PrefixTokens = keep[nameAt];
  return true;
}

void Reader::DecodeString(const Token& t, std::string* bytes, std::vector<std::uint32_t>* offsets) {
  if (t.Length < 2) return;
  if (t.Flags & StringRaw) {
    std::string_view s = TextOf(t);
    std::size_t open = s.find('(');
    std::size_t close = s.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return;
    for (std::size_t i = open + 1; i < close; ++i) {
      if (bytes) bytes->push_back(s[i]);
      if (offsets) offsets->push_back(t.Offset + static_cast<std::uint32_t>(i));
    }
    return;
  }
  const bool closed = text_[t.Offset + t.Length - 1] == '"' && t.Length >= 2;
  std::string_view body = text_.substr(t.Offset + 1, t.Length - (closed ? 2 : 1));
  const std::uint32_t base = t.Offset + 1;
  DecodeLiteralBody(body, [&](std::uint8_t byte, std::size_t at) {
    if (bytes) bytes->push_back(static_cast<char>(byte));
    if (offsets) offsets->push_back(base + static_cast<std::uint32_t>(at));
  });
}

void Reader::Collect(const Token& first, Collected& c, std::string* strBytes, std::vector<std::uint32_t>* strOffsets,
                     bool stopAtSemicolonOnly) {
  c.Tokens.clear();
  c.HasString = false;
  c.Overflow = false;
  c.Begin = first.Offset;
  c.End = first.Offset + first.Length;
  int depth = 0;
  Token t = first;
  for (;;) {
    if (t.Kind == TokenKind::String) {
      c.HasString = true;
      DecodeString(t, strBytes, strOffsets);
    } else if (c.Tokens.size() < kMaxExpressionTokens) {
      c.Tokens.push_back(t);
    } else {
      c.Overflow = true;
    }
    if (t.Kind == TokenKind::Punct) {
      if (t.Punct == '(' || t.Punct == '[' || t.Punct == '{') ++depth;
      if (t.Punct == ')' || t.Punct == ']' || t.Punct == '}') --depth;
    }
    c.End = t.Offset + t.Length;
    const Token& p = Peek();
    if (p.Kind == TokenKind::End) break;
    if (p.Kind == TokenKind::Punct) {
      if (p.Punct == ';') break;
      if (depth <= 0 && !stopAtSemicolonOnly && (p.Punct == ',' || p.Punct == '}')) break;
      if (depth <= 0 && stopAtSemicolonOnly && p.Punct == ',') break;
      if (depth <= 0 && p.Punct == '}') break;
    }
    t = Next();
  }
}

std::string Reader::IdentifierOf(const std::vector<Token>& toks) const {
  std::string name;
  for (const Token& t : toks) {
    if (t.Kind != TokenKind::Identifier) continue;
    std::string_view w = TextOf(t);
    if (IsIntegerTypeWord(w) || IsQualifier(w) || w == "void" || w == "sizeof") continue;
    name = std::string(w);
  }
  return name;
}

void Reader::SplitVariants(ArrayDecl& a, ArrayVariant&& all,
                           const std::vector<std::pair<std::uint32_t, std::int32_t>>& runs, std::int32_t base) {
  auto isAncestor = [&](std::int32_t up, std::int32_t b) {
    for (int guard = 0; b != 0 && guard < 100000; ++guard) {
      b = branches_[static_cast<std::size_t>(b)].Parent;
      if (b == up) return true;
    }
    return up == 0;
  };
  bool conditional = false;
  for (const auto& r : runs) conditional |= r.second != base;
  if (!conditional) {
    a.Variants.push_back(std::move(all));
    return;
  }
  std::vector<std::int32_t> seen;
  for (const auto& r : runs)
    if (r.second != base && std::find(seen.begin(), seen.end(), r.second) == seen.end()) seen.push_back(r.second);
  std::vector<std::int32_t> leaves;
  for (std::int32_t b : seen) {
    bool hasChild = false;
    for (std::int32_t o : seen) hasChild |= o != b && isAncestor(b, o);
    if (!hasChild) leaves.push_back(b);
  }
  const std::size_t total = all.Values.size();
  for (std::int32_t leaf : leaves) {
    if (a.Variants.size() >= 64) break;
    // The branches from the array's own branch down to the leaf are taken together.
    std::vector<std::int32_t> path;
    for (std::int32_t b = leaf; b != base && b != 0 && path.size() < 1000;
         b = branches_[static_cast<std::size_t>(b)].Parent)
      path.push_back(b);
    std::string cond;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      const std::string& own = branches_[static_cast<std::size_t>(*it)].Own;
      if (branches_[static_cast<std::size_t>(*it)].Guard) continue;
      if (!cond.empty()) cond += " && ";
      cond += NeedsParens(own) && path.size() > 1 ? "(" + own + ")" : own;
    }
    ArrayVariant v;
    v.Condition = std::move(cond);
    auto take = [&](std::size_t from, std::size_t to) {
      v.Values.insert(v.Values.end(), all.Values.begin() + from, all.Values.begin() + to);
      v.Offsets.insert(v.Offsets.end(), all.Offsets.begin() + from, all.Offsets.begin() + to);
    };
    if (!runs.empty() && runs[0].first > 0) take(0, runs[0].first);
    for (std::size_t r = 0; r < runs.size(); ++r) {
      std::size_t from = runs[r].first, to = r + 1 < runs.size() ? runs[r + 1].first : total;
      std::int32_t b = runs[r].second;
      if (b == base || std::find(path.begin(), path.end(), b) != path.end()) take(from, to);
    }
    a.Variants.push_back(std::move(v));
  }
}

void Reader::ReadArrayBody(ArrayDecl& a, const Token& open) {
  ArrayVariant all;
  a.InitBegin = open.Offset;
  const std::int32_t base = open.Branch;
  std::int32_t cur = base;
  std::vector<std::pair<std::uint32_t, std::int32_t>> runs;
  {
    // Reserve from the commas up to the first '}': close to the count for flat arrays, and
    // it keeps the vectors from doubling past the memory they need.
    const char* p = text_.data() + open.Offset;
    const char* end = text_.data() + text_.size();
    const void* close = std::memchr(p, '}', static_cast<std::size_t>(end - p));
    const char* stop = close ? static_cast<const char*>(close) : end;
    if (stop - p > 4096) {
      std::size_t commas = static_cast<std::size_t>(std::count(p, stop, ','));
      all.Values.reserve(commas + 1);
      all.Offsets.reserve(commas + 1);
    }
  }
  int depth = 1;
  std::size_t stringBytes = 0;  // values that came from string literals
  auto push = [&](std::uint32_t value, const Token& t) {
    if (t.Branch != cur) {
      runs.emplace_back(static_cast<std::uint32_t>(all.Values.size()), t.Branch);
      cur = t.Branch;
    }
    all.Values.push_back(value);
    all.Offsets.push_back(t.Offset);
  };
  a.End = static_cast<std::uint32_t>(text_.size());
  for (;;) {
    if (!lexer_.HasPeeked()) {
      const std::size_t before = all.Values.size();
      const std::size_t read = lexer_.ReadPlainElements(all.Values, all.Offsets);
      if (read && lexer_.CurrentBranch() != cur) {
        runs.emplace_back(static_cast<std::uint32_t>(before), lexer_.CurrentBranch());
        cur = lexer_.CurrentBranch();
      }
      tokenCount_ += read;
    }
    Token t = Next();
    if (t.Kind == TokenKind::End) {
      if (out_.Problems.size() < 100) out_.Problems.push_back("unterminated initializer of " + a.Name);
      break;
    }
    if (t.Kind == TokenKind::Punct) {
      if (t.Punct == ',') continue;
      if (t.Punct == '{') {
        ++depth;
        continue;
      }
      if (t.Punct == '}') {
        if (--depth == 0) {
          a.End = t.Offset + 1;
          break;
        }
        continue;
      }
      if (t.Punct == ';') {
        // A ';' cannot be inside an initializer: the closing brace is missing.
        if (out_.Problems.size() < 100) out_.Problems.push_back("unterminated initializer of " + a.Name);
        a.End = t.Offset;
        break;
      }
    }
    if (t.Kind == TokenKind::Number && !(t.Flags & (NumberInvalid | NumberFloat))) {
      const Token& p = Peek();
      if (p.Kind == TokenKind::Punct && (p.Punct == ',' || p.Punct == '}')) {
        if (t.Flags & NumberOverflow) a.Truncated = true;
        push(static_cast<std::uint32_t>(t.Value), t);
        continue;
      }
    }
    if (t.Kind == TokenKind::String && !a.PointerElements && a.ElementBits == 8 && depth == 1) {
      // `guint8 x[] = { "..." }`: braces around the string that initializes a byte array.
      std::string bytes;
      std::vector<std::uint32_t> offsets;
      Collect(t, scratch_, &bytes, &offsets);
      if (scratch_.Tokens.empty()) {
        stringBytes += bytes.size();
        for (std::size_t i = 0; i < bytes.size(); ++i) {
          Token at = t;
          at.Offset = offsets[i];
          push(static_cast<unsigned char>(bytes[i]), at);
        }
      } else {
        push(0, t);
        ++a.NonConstant;
      }
      continue;
    }
    if (t.Kind == TokenKind::String) {
      StringItem s;
      s.Offset = t.Offset;
      s.Line = t.Line;
      Collect(t, scratch_, &s.Bytes, nullptr);
      if (scratch_.Tokens.empty()) {
        a.Strings.push_back(std::move(s));
        continue;
      }
      // A string inside an expression: no constant.
      push(0, t);
      ++a.NonConstant;
      continue;
    }
    Collect(t, scratch_, nullptr, nullptr);
    std::optional<std::int64_t> v;
    if (!scratch_.Overflow && !scratch_.HasString) v = EvaluateConstant(scratch_.Tokens, text_, constants_);
    // A '{' opened inside the element belongs to the braces of this initializer.
    for (const Token& k : scratch_.Tokens) {
      if (k.Is('{')) ++depth;
      if (k.Is('}')) --depth;
    }
    push(v ? static_cast<std::uint32_t>(*v) : 0u, t);
    if (!v) ++a.NonConstant;
    if (depth <= 0) {
      a.End = scratch_.End;
      break;
    }
  }
  // The bytes of a string only when nothing else is in the braces.
  a.FromString = stringBytes > 0 && stringBytes == all.Values.size();
  SplitVariants(a, std::move(all), runs, base);
}

void Reader::ReadStructLevel(std::size_t structIndex, const std::string& prefix, const std::vector<Member>* members,
                             int depth) {
  int position = 0;
  for (;;) {
    Token t = Next();
    if (t.Kind == TokenKind::End) return;
    if (t.Is('}')) {
      out_.Structs[structIndex].End = t.Offset + 1;
      return;
    }
    if (t.Is(',')) continue;
    if (t.Is(';')) return;
    StructField f;
    f.Position = position;
    std::string designator;
    if ((t.Is('.') && Peek().Kind == TokenKind::Identifier) || t.Is('[')) {
      // ".header.w =", "[2] =", ".a[1].b ="
      std::uint32_t begin = t.Offset;
      std::uint32_t end = t.Offset + t.Length;
      std::string last;
      for (int guard = 0; guard < 64; ++guard) {
        if (t.Kind == TokenKind::Identifier) last = std::string(TextOf(t));
        const Token& p = Peek();
        if (p.Is('=') || p.Kind == TokenKind::End || p.Is(',') || p.Is('}')) break;
        t = Next();
        end = t.Offset + t.Length;
      }
      designator = CollapsedText(text_, begin, end);
      designator.erase(std::remove(designator.begin(), designator.end(), ' '), designator.end());
      f.MemberName = last;
      if (Peek().Is('=')) Next();
      t = Next();
      if (t.Kind == TokenKind::End) return;
    } else if (members && static_cast<std::size_t>(position) < members->size()) {
      f.MemberName = (*members)[static_cast<std::size_t>(position)].Name;
    }
    f.Designator = designator.empty() ? (prefix.empty() ? "" : prefix + "[" + std::to_string(position) + "]")
                                      : prefix + designator;
    f.Offset = t.Offset;
    f.Line = t.Line;
    const Member* member = members && designator.empty() && static_cast<std::size_t>(position) < members->size()
                               ? &(*members)[static_cast<std::size_t>(position)]
                               : nullptr;
    if (members && !designator.empty()) {
      for (const Member& m : *members)
        if (m.Name == f.MemberName) member = &m;
    }
    const std::string& structName = out_.Structs[structIndex].Name;
    std::string nestedName =
        structName + "." + (f.MemberName.empty() ? "[" + std::to_string(position) + "]" : f.MemberName);
    if (t.Is('{')) {
      if (Peek().Is('.') && depth < 16) {
        ReadStructLevel(structIndex, f.Designator.empty() ? "." + f.MemberName : f.Designator, nullptr, depth + 1);
        ++position;
        continue;
      }
      ArrayDecl a;
      a.Name = nestedName;
      a.ParentStruct = static_cast<int>(structIndex);
      a.Line = t.Line;
      a.Begin = t.Offset;
      a.Condition = ConditionOf(t.Branch);
      if (member) {
        a.TypeText = member->TypeText, a.ElementBits = member->Bits, a.ElementSigned = member->Signed;
        a.Bounds = member->Bounds;
      }
      ReadArrayBody(a, t);
      f.ArrayIndex = static_cast<int>(out_.Arrays.size());
      f.Text = CollapsedText(text_, a.Begin, std::min<std::uint32_t>(a.End, a.Begin + 64));
      out_.Arrays.push_back(std::move(a));
      out_.Structs[structIndex].Fields.push_back(std::move(f));
      ++position;
      continue;
    }
    ArrayDecl str;
    ArrayVariant v;
    std::string bytes;
    Collect(t, scratch_, &bytes, &v.Offsets);
    if (scratch_.HasString) {
      // `"\377..."` or `(guint8 *) "..."`: the string's bytes are the nested array.
      v.Values.assign(reinterpret_cast<const unsigned char*>(bytes.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size());
      str.Variants.push_back(std::move(v));
      str.Name = nestedName;
      str.FromString = true;
      str.ParentStruct = static_cast<int>(structIndex);
      str.Line = t.Line;
      str.Begin = scratch_.Begin;
      str.End = scratch_.End;
      str.InitBegin = t.Offset;
      str.Condition = ConditionOf(t.Branch);
      if (member) {
        str.TypeText = member->TypeText, str.ElementBits = member->Bits, str.ElementSigned = member->Signed;
        str.Bounds = member->Bounds;
      }
      if (str.ElementBits == 0) str.ElementBits = 8;
      f.ArrayIndex = static_cast<int>(out_.Arrays.size());
      f.Text = CollapsedText(text_, scratch_.Begin, std::min<std::uint32_t>(scratch_.End, scratch_.Begin + 64));
      out_.Arrays.push_back(std::move(str));
    } else {
      f.Value = scratch_.Overflow ? std::nullopt : EvaluateConstant(scratch_.Tokens, text_, constants_);
      f.Text = CollapsedText(text_, scratch_.Begin, scratch_.End);
      if (!f.Value) f.Identifier = IdentifierOf(scratch_.Tokens);
    }
    out_.Structs[structIndex].Fields.push_back(std::move(f));
    ++position;
  }
}

void Reader::ReadInitializer(std::vector<Token>& stmt) {
  Declarator d;
  const bool named = AnalyzeDeclarator(stmt, d) && d.HasType;
  Token t = Next();
  if (t.Kind == TokenKind::End) return;
  if (t.Is(';')) {
    stmt.clear();
    return;
  }
  if (!named) {
    // An assignment in a function body or something not understood: skip the value.
    if (!t.Is(',') && !t.Is('}')) Collect(t, scratch_, nullptr, nullptr, true);
    if (Peek().Is(';')) Next();
    stmt.clear();
    return;
  }
  if (t.Is('{') && (d.HasBounds || d.Bits != 0)) {
    ArrayDecl a;
    a.Name = d.Name;
    a.TypeText = d.TypeText;
    a.ElementBits = d.Bits;
    a.ElementSigned = d.Signed;
    a.PointerElements = d.Pointer;
    a.Bounds = std::move(d.Bounds);
    a.Line = d.NameLine;
    a.Begin = d.Begin;
    a.Condition = ConditionOf(t.Branch);
    if (!d.HasBounds) {
      // `int x = {5};` is a scalar in braces; anything else without bounds is no array.
      ReadArrayBody(a, t);
      const ArrayVariant& v = a.Variants.front();
      if (v.Values.size() == 1 && a.Variants.size() == 1) {
        ScalarDecl s;
        s.Name = a.Name, s.TypeText = a.TypeText, s.Line = a.Line, s.Offset = d.NameOffset, s.Condition = a.Condition;
        s.Value = a.NonConstant ? std::nullopt : std::optional<std::int64_t>(static_cast<std::int32_t>(v.Values[0]));
        s.Text = CollapsedText(text_, t.Offset, a.End);
        out_.Scalars.push_back(std::move(s));
      } else {
        out_.Arrays.push_back(std::move(a));
      }
    } else {
      ReadArrayBody(a, t);
      out_.Arrays.push_back(std::move(a));
    }
  } else if (t.Is('{')) {
    StructDecl s;
    s.Name = d.Name;
    s.TypeText = d.TypeText;
    s.Line = d.NameLine;
    s.Begin = d.Begin;
    s.End = static_cast<std::uint32_t>(text_.size());
    s.Condition = ConditionOf(t.Branch);
    std::vector<Member> members = std::move(stmtMembers_);
    stmtMembers_.clear();
    std::size_t index = out_.Structs.size();
    out_.Structs.push_back(std::move(s));
    ReadStructLevel(index, "", members.empty() ? nullptr : &members, 0);
  } else {
    ArrayVariant v;
    std::string bytes;
    Collect(t, scratch_, &bytes, &v.Offsets, true);
    if (scratch_.HasString) {
      ArrayDecl a;
      a.Name = d.Name;
      a.TypeText = d.TypeText;
      a.ElementBits = d.Bits ? d.Bits : 8;
      a.ElementSigned = d.Signed;
      a.FromString = true;
      a.Bounds = std::move(d.Bounds);
      a.Line = d.NameLine;
      a.Begin = d.Begin;
      a.End = scratch_.End;
      a.InitBegin = t.Offset;
      a.Condition = ConditionOf(t.Branch);
      v.Values.assign(reinterpret_cast<const unsigned char*>(bytes.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size());
      a.Variants.push_back(std::move(v));
      out_.Arrays.push_back(std::move(a));
    } else if (!d.HasBounds) {
      ScalarDecl s;
      s.Name = d.Name;
      s.TypeText = d.TypeText;
      s.Line = d.NameLine;
      s.Offset = d.NameOffset;
      s.Condition = ConditionOf(t.Branch);
      s.Value = scratch_.Overflow ? std::nullopt : EvaluateConstant(scratch_.Tokens, text_, constants_);
      s.Text = CollapsedText(text_, scratch_.Begin, scratch_.End);
      if (s.Value) constants_[s.Name] = *s.Value;
      out_.Scalars.push_back(std::move(s));
    }
  }
  // "int a = 1, b = 2;": the next declarator reuses the type words.
  if (Peek().Is(',')) {
    Next();
    std::vector<Token> prefix;
    for (std::size_t k = 0; k < d.PrefixTokens && k < stmt.size(); ++k)
      if (!stmt[k].Is('*')) prefix.push_back(stmt[k]);
    stmt = std::move(prefix);
    return;
  }
  if (Peek().Is(';')) Next();
  stmt.clear();
}

SourceDeclarations Reader::Run() {
  if (text_.size() >= std::numeric_limits<std::uint32_t>::max()) {
    out_.Problems.push_back("the text is 4 GiB or more: not read");
    return std::move(out_);
  }
  std::vector<Token> stmt;
  int parens = 0;
  for (;;) {
    Token t = Next();
    if (t.Kind == TokenKind::End) break;
    if (t.Kind == TokenKind::Punct) {
      switch (t.Punct) {
        case ';':
          if (parens > 0) break;  // "for (;;)"
          stmt.clear();
          stmtMembers_.clear();
          continue;
        case '}':
          stmt.clear();
          parens = 0;
          continue;
        case '{':
          if (parens == 0 && StartsTypeBody(stmt)) {
            ReadTypeBody(stmt);
            continue;
          }
          // A function body, a namespace or extern "C": what is declared inside is read too.
          stmt.clear();
          parens = 0;
          continue;
        case '(':
          ++parens;
          break;
        case ')':
          parens = std::max(0, parens - 1);
          break;
        case '=':
          if (parens == 0 && !stmt.empty() && LeftBranch(t.Branch, Peek().Branch)) {
            // "#ifdef __GNUC__ / T x[] __attribute__(...) = / #else / T x[] = / #endif / {...}":
            // the declaration this '=' ends is an alternative header of the one that follows.
            stmt.clear();
            continue;
          }
          if (parens == 0 && !stmt.empty()) {
            ReadInitializer(stmt);
            continue;
          }
          break;
        default:
          break;
      }
    }
    if (stmt.size() < kMaxStatementTokens) stmt.push_back(t);
  }
  if (!ifs_.empty() && out_.Problems.size() < 100) out_.Problems.push_back("#if without #endif");
  return std::move(out_);
}

}  // namespace

SourceDeclarations ReadCSource(std::string_view text) { return Reader(text).Run(); }

std::optional<std::int64_t> SourceDeclarations::Constant(std::string_view name) const {
  for (auto it = Scalars.rbegin(); it != Scalars.rend(); ++it)
    if (it->Name == name && it->Value) return it->Value;
  for (auto it = Defines.rbegin(); it != Defines.rend(); ++it)
    if (it->Name == name) return it->Value;
  return std::nullopt;
}

const ArrayDecl* SourceDeclarations::FindArray(std::string_view name) const {
  for (const ArrayDecl& a : Arrays)
    if (a.Name == name) return &a;
  return nullptr;
}

}  // namespace quorvel::csource
