// SPDX-License-Identifier: GPL-3.0-or-later
#include "CSourceReader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ConstantExpression.h"
#include "Lexer.h"

namespace quorvel::csource {

namespace {

// Packs two characters as the first in the low byte and the second in the high one, to compare
// with Token::Punct for two-character punctuators: P2('>', '>') is 0x3E3E, and P2(':', ':') is
// used for "::".
constexpr std::uint16_t P2(char a, char b) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(a) | static_cast<unsigned char>(b) << 8);
}
// Stands in a statement for a struct/union body that was read apart.
constexpr std::uint16_t kBodyPlaceholder = 0xFFFF;

// Caps that bound memory and time on any input: tokens kept per statement, tokens per expression,
// branches recorded (past this a new #if branch folds into its parent), #if nesting depth (past
// this directives are only counted) and the length of a condition's text.
constexpr std::size_t kMaxStatementTokens = 512;
constexpr std::size_t kMaxExpressionTokens = 4096;
constexpr std::size_t kMaxBranches = 100000;
constexpr std::size_t kMaxIfDepth = 256;
constexpr std::size_t kMaxConditionText = 512;

// Whether a condition needs parentheses to be joined with "&&": an || or ?: at its top level.
bool NeedsParens(std::string_view c) {
  // Only parentheses count toward depth, and quotes are not looked at. "A || B" and "C ? 1 : 0"
  // need parentheses; "(A || B) && C" and "X > 1" do not.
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

// True for a word with at least one capital letter and no lower-case letter, digits and
// underscores allowed: "LV_ATTR_2" and "UINT8" are upper macro names, while "_" and "uint8_t" are
// not. That is why type words such as UINT8 are let through by an IsIntegerTypeWord test where
// this one is used.
bool IsUpperMacroName(std::string_view w) {
  bool letter = false;
  for (char c : w) {
    if (c >= 'a' && c <= 'z') return false;
    if (c >= 'A' && c <= 'Z') letter = true;
  }
  return letter;
}

// These words are skipped when the type words of a declaration are gathered, and never taken as
// the declared name. Besides the C and C++ storage and cv words, the list includes attribute
// keywords and the memory-section words of several microcontroller compilers.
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
  // Zero bits means no integer type was recognised, as for a struct typedef such as lv_img_dsc_t.
  // A named type from the table is kept only when no built-in word follows in the checks below.
  // For example, "unsigned long" gives 32 unsigned, "long long" gives 64 signed, a bare "char"
  // gives 8 signed, "uint16_t" gives 16 unsigned and "bool" gives 8 unsigned.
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
      // Matching is exact and each match overwrites the last, so of two table names in one
      // declaration the later one wins.
      for (const Named& n : kNamed) {
        if (n.Name == w) {
          bits = n.Bits;
          isSigned = n.Signed;
        }
      }
    }
  }
  // Built-in words decide over the table, in this order of precedence: char, then short, then two
  // longs, then any of long, int, signed or unsigned alone, so "unsigned" by itself is 32 bits
  // unsigned.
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

// One member of a struct or union body. Its width, sign and bounds type the positional or
// designated fields of a following initializer that give it an array.
struct Member {
  std::string Name;
  std::string TypeText;
  int Bits = 0;
  bool Signed = false;
  std::vector<Bound> Bounds;
};

// What AnalyzeDeclarator finds in a statement's tokens. Begin is the first token of the statement,
// and NameOffset and NameLine locate the name itself. Bits is 0 for a type not recognised as an
// integer. PrefixTokens counts the statement's tokens before the name, attributes included.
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

// Branch 0 is the code outside any #if: the constructor pushes it, and its Full is empty. Parent
// is an index into the same vector, so walking Parent always ends at 0.
struct BranchInfo {
  std::int32_t Parent = 0;
  std::string Own;   // this branch's own condition
  std::string Full;  // the conditions of the path, guards left out
  bool Guard = false;
  bool Else = false;        // an #else: taken when none of its group's earlier branches is
  std::int32_t Group = -1;  // the #if ... #endif it is a branch of
};

// One #if ... #endif: its branches in order.
struct IfGroup {
  // The branch the #if itself sits in: the parent of every branch of the group.
  std::int32_t ParentBranch = 0;
  std::vector<std::int32_t> Branches;
  bool HasElse = false;
};

// One open #if on the stack. Conditions gathers its #if and #elif conditions so that an #else can
// be given their negated disjunction.
struct IfFrame {
  std::int32_t ParentBranch = 0;
  std::int32_t Current = 0;
  std::int32_t Group = -1;
  std::vector<std::string> Conditions;
};

// The most variants an initializer's #if blocks give; past it the finding says how many more.
constexpr std::size_t kMaxVariants = 64;
// Bounds on judging #if conditions by the values of their macros: blocks in one initializer,
// condition evaluations for one initializer and for a whole source.
constexpr std::size_t kMaxJudgedGroups = 32;
// Each initializer may try at most 100000 macro assignments times branches; all initializers of
// one source together share 4000000 before judging by values stops.
constexpr std::size_t kMaxEvaluationsPerInitializer = 100000;
constexpr std::uint64_t kEvaluationBudget = 4000000;

// Reads a C or C++ source for its array, struct and scalar initializers, #defines, enumerators and
// #if structure. The lexer calls OnDirective for each directive, and the branch it returns is the
// one later tokens are read under. Run gathers statement tokens and hands each top-level '=' to
// ReadInitializer. constants_ is filled in text order by #defines, enumerators and scalars, so a
// bound or value can use only what is defined above it.
class Reader : public DirectiveSink {
 public:
  // out_ is declared before lexer_, so it exists before the lexer is handed pointers to its
  // comment and problem lists. Branch 0 is pushed before any directive arrives.
  explicit Reader(std::string_view text, const std::vector<std::uint32_t>* splices = nullptr)
      : text_(text), lexer_(text, &out_.Comments, this, &out_.Problems) {
    branches_.push_back({});
    lexer_.SetSplices(splices);
  }

  SourceDeclarations Run();

  std::int32_t OnDirective(std::string_view name, std::string_view rest, std::uint32_t offset,
                           std::uint32_t line) override;

 private:
  // tokenCount_ counts only real tokens. OnDirective compares it with the count taken at an
  // #ifndef to see whether anything lay between that and a #define.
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
  std::int32_t NewBranch(std::int32_t parent, std::string own, std::int32_t group, bool isElse);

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
  bool ConfigurationsByValues(const std::vector<std::int32_t>& groups, const std::vector<int>& parentOf,
                              std::set<std::vector<int>>& out);

  std::string_view text_;
  SourceDeclarations out_;
  Lexer lexer_;
  ConstantTable constants_;
  std::vector<BranchInfo> branches_;
  std::vector<IfGroup> groups_;
  std::uint64_t evaluationBudget_ = kEvaluationBudget;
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

// A separate lexer with no comment, directive or problem sink, capped at kMaxExpressionTokens.
// Token offsets are relative to s, not to text_, so TextOf must not be used on them: callers slice
// s itself.
std::vector<Token> Reader::TokenizeSmall(std::string_view s) {
  std::vector<Token> toks;
  Lexer lx(s, nullptr, nullptr);
  for (Token t = lx.Next(); t.Kind != TokenKind::End && toks.size() < kMaxExpressionTokens; t = lx.Next())
    toks.push_back(t);
  return toks;
}

// At the branch cap the parent is returned, so later tokens count as the parent's and the group
// gets no new branch. Full joins the parent's path with this condition: parent "A" and own "B ||
// C" give "A && (B || C)". A parent path already at the length cap is kept as it is, and own text
// is cut to 512 characters.
std::int32_t Reader::NewBranch(std::int32_t parent, std::string own, std::int32_t group, bool isElse) {
  if (branches_.size() >= kMaxBranches) return parent;
  BranchInfo b;
  b.Parent = parent;
  b.Group = group;
  b.Else = isElse;
  if (group >= 0) {
    groups_[static_cast<std::size_t>(group)].Branches.push_back(static_cast<std::int32_t>(branches_.size()));
    groups_[static_cast<std::size_t>(group)].HasElse |= isElse;
  }
  if (own.size() > kMaxConditionText) own.resize(kMaxConditionText);
  const std::string& up = branches_[static_cast<std::size_t>(parent)].Full;
  std::string mine = NeedsParens(own) ? "(" + own + ")" : own;
  b.Full = up.empty() ? own : (up.size() < kMaxConditionText ? up + " && " + mine : up);
  b.Own = std::move(own);
  branches_.push_back(std::move(b));
  return static_cast<std::int32_t>(branches_.size() - 1);
}

// Returns the branch the tokens after this directive belong to; a directive that is neither
// #define nor a conditional leaves it unchanged.
std::int32_t Reader::OnDirective(std::string_view name, std::string_view rest, std::uint32_t offset,
                                 std::uint32_t line) {
  // True only when no token came between an #ifndef and this directive.
  const bool guardPending = guardBranch_ >= 0 && tokenCount_ == guardTokenCount_;
  if (name == "define") {
    DefineDirective(rest, offset, line);
    // "#ifndef X" directly followed by "#define X": the branch loses its own condition from Full,
    // so declarations inside are not tied to !defined(X), and the #define itself is given the
    // parent's condition.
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
  // The name is dropped from the known constants, so it no longer has a known value in later
  // bounds and values.
  if (name == "undef") {
    std::string_view n = rest.substr(0, rest.find_first_of(" \t"));
    auto it = constants_.find(n);
    if (it != constants_.end()) constants_.erase(it);
    return current_;
  }
  const bool opens = name == "if" || name == "ifdef" || name == "ifndef";
  const bool alternative = name == "elif" || name == "else" || name == "elifdef" || name == "elifndef";
  if (opens) {
    // Past the depth cap, nesting is only counted; alternatives and #endifs are ignored until the
    // count is back to zero.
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
    f.Group = static_cast<std::int32_t>(groups_.size());
    groups_.push_back({current_, {}, false});
    current_ = NewBranch(current_, std::move(cond), f.Group, false);
    f.Current = current_;
    ifs_.push_back(std::move(f));
    // Arms the include-guard test that the next directive, if it is the matching #define,
    // completes.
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
    // An #else is the negation of every earlier condition: "#if A / #elif B / #else" gives "!(A ||
    // B)". A single condition without spaces or operators gets a bare "!": "A" gives "!A", but "X
    // > 1" gives "!(X > 1)".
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
    // Every alternative is a child of the frame's parent branch, a sibling of the earlier
    // branches, not nested under them.
    current_ = NewBranch(f.ParentBranch, std::move(cond), f.Group, name == "else");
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

// The name runs up to a blank or '('. A '(' right after the name makes a function-like macro, so
// "#define W (240)" is an object-like W with value 240. The value is evaluated with the constants
// known so far, only for object-like macros with at most 4096 bytes of text.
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
  // A redefinition replaces the value, and one that cannot be evaluated, such as "#define FOO"
  // with no text, removes any older value so a stale number is not used.
  if (d.Value) {
    constants_[d.Name] = *d.Value;
  } else {
    auto it = constants_.find(d.Name);
    if (it != constants_.end()) constants_.erase(it);
  }
  out_.Defines.push_back(std::move(d));
}

// A '(' or '=' after the struct/union/class/enum word means a function or an initializer, not a
// type body: "struct foo *make(void) {" opens a function body.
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

// Consumes tokens up to the matching '}', keeping at most kMaxExpressionTokens. An enum adds its
// enumerators to constants_, and a struct or union leaves its members in stmtMembers_ for an
// initializer in the same statement. The placeholder token keeps the body's place, so "typedef
// struct {...} T" gets the type text "{...}".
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
    // Clearing stmtMembers_ keeps an enum body from being used as the fields of a following
    // initializer.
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
  // The body is split at ';' outside nested braces. Tokens inside nested braces are dropped, so
  // "struct { int a; } inner;" becomes the member "inner" of type "struct {...}"-less text
  // "struct". Going one past the end flushes a last member written without ';'.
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

// Reads each bracket pair in turn, nested brackets included, and leaves i after the last ']'. "[]"
// gives a Bound with no text and no value; "[W * 2]" with W known as 120 gives the text "W * 2"
// and the value 240.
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

// Returns false when no usable name is found. Otherwise it fills the name, type text, width, sign,
// pointer flag and bounds of the declaration in stmt.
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
  // A bare keyword or qualifier is never taken as the declared name, so such a statement is not
  // read as a declaration.
  if (IsQualifier(nameText) || nameText == "struct" || nameText == "return" || nameText == "operator") return false;
  d.Name = std::string(nameText);
  d.NameOffset = name.Offset;
  d.NameLine = name.Line;
  d.Begin = stmt.front().Offset;
  std::vector<std::string_view> words;
  std::string typeText;
  bool sawStructWord = false;
  // The type text is rebuilt from the words before the name. '*' sets Pointer instead, "::", '<',
  // '>' and ',' are joined without spaces, and numbers are kept only once a type has started. For
  // example "static const std::array<uint8_t, 4> a" gives the type text "std::array<uint8_t,4>",
  // and its words make it 8 bits unsigned.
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
  // No type words, as in "x = 5", means an assignment, which ReadInitializer skips.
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

// A raw literal gives the characters between its first '(' and last ')' unchanged, one byte each.
// Any other literal has its quotes removed, only the opening one when it is unterminated, and is
// decoded. Each offset is the source position where the byte's text starts.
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

// The first token has already been consumed. Each following token is peeked before being taken, so
// the stopping ',', '}' or ';' is left for the caller. Strings are decoded, not stored, so an
// element made only of strings, even adjacent ones like "ab" "cd", leaves Tokens empty; callers
// use that to tell a pure string from a string inside an expression. Past the token cap, tokens
// are dropped but brackets are still counted, so the end is still found.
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
    // A ';' stops at any depth; a ',' or '}' stops once brackets are balanced. "f(a, b), c" stops
    // before ", c".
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

// Takes the last identifier that is not a type word, qualifier, void or sizeof: "(const uint8_t *)
// logo_map" gives "logo_map" and "&buf[0]" gives "buf". It names what a non-constant field refers
// to.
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

// The configurations of an initializer's #if blocks that some values of the macros they test
// select: every macro set to each number the conditions compare with (and its neighbours, 0, 1)
// or left undefined. A configuration holds, per group (in source order), the index of the branch
// taken, Branches.size() for none (a group without #else), -1 when the group is not reached.
// False when the conditions cannot be judged so (a macro call, too many macros).
bool Reader::ConfigurationsByValues(const std::vector<std::int32_t>& groups, const std::vector<int>& parentOf,
                                    std::set<std::vector<int>>& out) {
  struct Condition {
    std::string Text;
    std::vector<Token> Tokens;
  };
  // Judged by values only for a handful of blocks: past that they are taken as independent.
  std::size_t branchCount = 0;
  for (const std::int32_t g : groups) branchCount += groups_[static_cast<std::size_t>(g)].Branches.size();
  // More than 32 groups or 128 branches: no answer, and the caller falls back to combinations.
  if (groups.size() > kMaxJudgedGroups || branchCount > 4 * kMaxJudgedGroups) return false;
  std::vector<std::vector<Condition>> conditions(groups.size());
  std::vector<std::string> macros;
  // Each literal and its neighbours join 0 and 1: "#if DEPTH == 16" gives {0, 1, 15, 16, 17}, so
  // DEPTH has six options counting "undefined".
  std::set<std::int64_t> numbers = {0, 1};
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (const std::int32_t b : groups_[static_cast<std::size_t>(groups[g])].Branches) {
      Condition c;
      if (!branches_[static_cast<std::size_t>(b)].Else) {
        c.Text = branches_[static_cast<std::size_t>(b)].Own;
        c.Tokens = TokenizeSmall(c.Text);
        if (c.Tokens.empty()) return false;
        for (std::size_t i = 0; i < c.Tokens.size(); ++i) {
          const Token& t = c.Tokens[i];
          if (t.Kind == TokenKind::Number) {
            // A float or malformed literal cannot be compared exactly, so the conditions are not
            // judged by values.
            if (t.Flags & (NumberInvalid | NumberFloat)) return false;
            for (std::int64_t d : {-1, 0, 1}) numbers.insert(t.Value + d);
          }
          if (t.Kind != TokenKind::Identifier) continue;
          const std::string_view w = std::string_view(c.Text).substr(t.Offset, t.Length);
          if (w == "defined" || w == "true" || w == "false") continue;
          if (i + 1 < c.Tokens.size() && c.Tokens[i + 1].Is('('))
            return false;  // a macro call: its value is not known here
          if (std::find(macros.begin(), macros.end(), w) == macros.end()) macros.emplace_back(w);
        }
      }
      conditions[g].push_back(std::move(c));
    }
  }
  // Each macro: undefined, or defined as one of the numbers. Bounded work, else no answer.
  const std::vector<std::int64_t> values(numbers.begin(), numbers.end());
  const std::size_t options = values.size() + 1;
  std::size_t assignments = 1;
  for (std::size_t m = 0; m < macros.size(); ++m) {
    assignments *= options;
    // Checked at each multiplication, so the product cannot overflow. With six options and four
    // branches, five macros fit (7776 × 4 = 31104) but six do not (46656 × 4 is over 100000).
    if (assignments * std::max<std::size_t>(branchCount, 1) > kMaxEvaluationsPerInitializer) return false;
  }
  // A source of many such initializers shares one budget, so that no text makes this slow.
  const std::uint64_t work = static_cast<std::uint64_t>(assignments) * std::max<std::size_t>(branchCount, 1);
  // Work taken from the budget is spent even when an evaluation below then fails.
  if (work > evaluationBudget_) return false;
  evaluationBudget_ -= work;
  std::vector<std::size_t> choice(macros.size(), 0);  // 0: undefined, k: values[k - 1]
  ConstantTable table;
  std::vector<Token> tokens;
  for (std::size_t n = 0; n < assignments; ++n) {
    // n is read as digits in base options, one per macro: with six options, n = 13 gives choice[0]
    // = 1 (the first value) and choice[1] = 2 (the second).
    for (std::size_t m = 0, rest = n; m < macros.size(); ++m, rest /= options) choice[m] = rest % options;
    table.clear();
    // An undefined macro is 0 in the table, as an unknown identifier is in an #if; defined() is
    // answered from choice instead.
    for (std::size_t m = 0; m < macros.size(); ++m) table[macros[m]] = choice[m] ? values[choice[m] - 1] : 0;
    std::vector<int> config(groups.size(), -1);
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const IfGroup& group = groups_[static_cast<std::size_t>(groups[g])];
      // Reached when its parent branch is the initializer's own or a branch taken before it.
      if (parentOf[g] >= 0) {
        const int p = config[static_cast<std::size_t>(parentOf[g])];
        const IfGroup& parent = groups_[static_cast<std::size_t>(groups[static_cast<std::size_t>(parentOf[g])])];
        if (p < 0 || static_cast<std::size_t>(p) >= parent.Branches.size() ||
            parent.Branches[static_cast<std::size_t>(p)] != group.ParentBranch)
          continue;
      }
      // The default is "none taken"; the first true condition wins, and an #else is taken whenever
      // it is reached.
      int taken = static_cast<int>(group.Branches.size());
      for (std::size_t k = 0; k < group.Branches.size() && taken == static_cast<int>(group.Branches.size()); ++k) {
        const Condition& c = conditions[g][k];
        if (branches_[static_cast<std::size_t>(group.Branches[k])].Else) {
          taken = static_cast<int>(k);
          break;
        }
        // defined(X) and defined X become 1 or 0.
        tokens.clear();
        for (std::size_t i = 0; i < c.Tokens.size(); ++i) {
          const Token& t = c.Tokens[i];
          if (t.Kind == TokenKind::Identifier && std::string_view(c.Text).substr(t.Offset, t.Length) == "defined") {
            const bool paren = i + 1 < c.Tokens.size() && c.Tokens[i + 1].Is('(');
            const std::size_t at = i + (paren ? 2 : 1);
            if (at >= c.Tokens.size() || c.Tokens[at].Kind != TokenKind::Identifier) return false;
            const std::string_view name = std::string_view(c.Text).substr(c.Tokens[at].Offset, c.Tokens[at].Length);
            const auto m = std::find(macros.begin(), macros.end(), name);
            Token v;
            v.Kind = TokenKind::Number;
            v.Value = m != macros.end() && choice[static_cast<std::size_t>(m - macros.begin())] != 0;
            tokens.push_back(v);
            i = at + (paren ? 1 : 0);
            continue;
          }
          tokens.push_back(t);
        }
        const std::optional<std::int64_t> v = EvaluateConstant(tokens, c.Text, table);
        // One condition that cannot be evaluated makes the whole answer unknown.
        if (!v) return false;
        if (*v) taken = static_cast<int>(k);
      }
      config[g] = taken;
    }
    out.insert(std::move(config));
  }
  return true;
}

// runs lists, for each change of branch, the index of the first value and the branch it came from.
// under(b) holds when b lies strictly inside base, or when base is the root. Values read back in
// base belong to every variant. When no run lies inside base, the array has a single variant
// holding all values.
void Reader::SplitVariants(ArrayDecl& a, ArrayVariant&& all,
                           const std::vector<std::pair<std::uint32_t, std::int32_t>>& runs, std::int32_t base) {
  auto under = [&](std::int32_t b) {
    for (int guard = 0; b != 0 && guard < 100000; ++guard) {
      b = branches_[static_cast<std::size_t>(b)].Parent;
      if (b == base) return true;
    }
    return base == 0;
  };
  bool conditional = false;
  for (const auto& r : runs) conditional |= r.second != base && under(r.second);
  if (!conditional) {
    a.Variants.push_back(std::move(all));
    return;
  }
  // The #if groups between the initializer's own branch and the branches values lie in.
  std::vector<int> indexOfGroup(groups_.size(), -1);
  std::vector<std::int32_t> groups;
  for (const auto& r : runs) {
    if (r.second == base || !under(r.second)) continue;
    for (std::int32_t b = r.second; b != base && b != 0; b = branches_[static_cast<std::size_t>(b)].Parent) {
      const std::int32_t g = branches_[static_cast<std::size_t>(b)].Group;
      if (g < 0 || indexOfGroup[static_cast<std::size_t>(g)] >= 0) continue;
      indexOfGroup[static_cast<std::size_t>(g)] = 0;
      groups.push_back(g);
    }
  }
  std::sort(groups.begin(), groups.end());
  for (std::size_t i = 0; i < groups.size(); ++i)
    indexOfGroup[static_cast<std::size_t>(groups[i])] = static_cast<int>(i);
  // Each group's enclosing group among them (-1: the initializer's own branch encloses it).
  std::vector<int> parentOf(groups.size(), -1);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const std::int32_t p = groups_[static_cast<std::size_t>(groups[g])].ParentBranch;
    if (p != base && p != 0) {
      const std::int32_t pg = branches_[static_cast<std::size_t>(p)].Group;
      parentOf[g] = pg >= 0 ? indexOfGroup[static_cast<std::size_t>(pg)] : -1;
    }
  }
  // Whether config takes the given branch in the collected group parent; with no parent group, the
  // branch is base and always taken.
  const auto takes = [&](const std::vector<int>& config, int parent, std::int32_t branch) {
    if (parent < 0) return true;
    const int k = config[static_cast<std::size_t>(parent)];
    const IfGroup& p = groups_[static_cast<std::size_t>(groups[static_cast<std::size_t>(parent)])];
    return k >= 0 && static_cast<std::size_t>(k) < p.Branches.size() &&
           p.Branches[static_cast<std::size_t>(k)] == branch;
  };
  const auto explicitChoice = [&](const std::vector<int>& config, std::size_t g) {
    return config[g] >= 0 &&
           static_cast<std::size_t>(config[g]) < groups_[static_cast<std::size_t>(groups[g])].Branches.size();
  };
  // Every configuration: those some macro values select, else every combination of branches
  // (the first ones only, and their number counted rather than walked).
  std::set<std::vector<int>> configs;
  // Judging by values first gives only the configurations some macro values can select. Otherwise,
  // every combination of branches is taken as possible.
  const bool byValues = ConfigurationsByValues(groups, parentOf, configs);
  std::uint64_t total = 0;
  if (!byValues) {
    configs.clear();
    // Counts saturate at 2^62, so that a deep or wide nesting cannot overflow.
    constexpr std::uint64_t kMany = std::uint64_t{1} << 62;
    // The groups directly inside each branch (the initializer's own under -1).
    std::unordered_map<std::int32_t, std::vector<std::size_t>> inside;
    for (std::size_t g = 0; g < groups.size(); ++g)
      inside[parentOf[g] < 0 ? -1 : groups_[static_cast<std::size_t>(groups[g])].ParentBranch].push_back(g);
    // Combinations under a branch: the product over the groups directly inside it (nesting is
    // at most the #if depth deep).
    auto count = [&](auto&& self, std::int32_t branch) -> std::uint64_t {
      std::uint64_t product = 1;
      const auto it = inside.find(branch);
      if (it == inside.end()) return 1;
      for (const std::size_t g : it->second) {
        const IfGroup& group = groups_[static_cast<std::size_t>(groups[g])];
        std::uint64_t sum = group.HasElse ? 0 : 1;
        for (const std::int32_t b : group.Branches) sum = std::min(kMany, sum + self(self, b));
        product = sum != 0 && product > kMany / sum ? kMany : product * sum;
      }
      return product;
    };
    total = count(count, -1);
    // The first configurations in order, as an odometer over the groups in source order.
    std::vector<int> config(groups.size(), -1);
    // Groups from `from` on are set to their first branch when reached, else to -1.
    const auto reset = [&](std::size_t from) {
      for (std::size_t g = from; g < groups.size(); ++g)
        config[g] = takes(config, parentOf[g], groups_[static_cast<std::size_t>(groups[g])].ParentBranch) ? 0 : -1;
    };
    reset(0);
    // Advances like an odometer: the last group first, with "none taken" as one more choice for
    // groups without #else. It stops once 65 configurations are held, or when every group is at
    // its last choice.
    for (;;) {
      configs.insert(config);
      if (configs.size() > kMaxVariants) break;
      bool advanced = false;
      for (std::size_t g = groups.size(); g-- > 0 && !advanced;) {
        const IfGroup& group = groups_[static_cast<std::size_t>(groups[g])];
        const int choices = static_cast<int>(group.Branches.size()) + (group.HasElse ? 0 : 1);
        if (config[g] >= 0 && config[g] + 1 < choices) {
          ++config[g];
          reset(g + 1);
          advanced = true;
        }
      }
      if (!advanced) break;  // every group at its last choice
    }
  } else {
    total = configs.size();
  }
  // A configuration's values: the initializer's own and those of the branches it takes. Each
  // run's group among them, -1 for values every configuration holds.
  const std::size_t totalValues = all.Values.size();
  std::vector<int> runGroup(runs.size(), -1);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const std::int32_t b = runs[r].second;
    if (b == base || !under(b)) continue;
    const std::int32_t g = branches_[static_cast<std::size_t>(b)].Group;
    runGroup[r] = g >= 0 ? indexOfGroup[static_cast<std::size_t>(g)] : -1;
  }
  std::set<std::vector<bool>> seen;
  std::uint64_t kept = 0;
  // A run is taken when it lies in base or its group chose its branch. A group left unreached has
  // no explicit choice, so the runs inside it are dropped.
  for (const std::vector<int>& config : configs) {
    std::vector<bool> take(runs.size());
    bool any = false;
    for (std::size_t r = 0; r < runs.size(); ++r) {
      const int g = runGroup[r];
      take[r] =
          g < 0 || (explicitChoice(config, static_cast<std::size_t>(g)) &&
                    groups_[static_cast<std::size_t>(groups[static_cast<std::size_t>(g)])]
                            .Branches[static_cast<std::size_t>(config[static_cast<std::size_t>(g)])] == runs[r].second);
      const std::size_t from = runs[r].first, to = r + 1 < runs.size() ? runs[r + 1].first : totalValues;
      any |= take[r] && to > from;
    }
    // Values before the first run lie in base, so they alone make a variant worth keeping.
    any |= !runs.empty() && runs[0].first > 0;
    // A configuration with no values, or one taking the same runs as an earlier one, adds no
    // variant: two configurations that differ only in blocks without values give one.
    if (!any || !seen.insert(take).second) continue;
    // Past 64 variants, distinct ones are only counted.
    if (a.Variants.size() >= kMaxVariants) {
      ++kept;
      continue;
    }
    // Named by the branches taken; "!A" for a group passed over, unless what is taken already
    // rules it out (LVGL's blocks, one per colour depth).
    std::vector<std::string> parts;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const IfGroup& group = groups_[static_cast<std::size_t>(groups[g])];
      if (config[g] < 0) continue;
      const std::int32_t b = static_cast<std::size_t>(config[g]) < group.Branches.size()
                                 ? group.Branches[static_cast<std::size_t>(config[g])]
                                 : -1;
      if (b >= 0) {
        if (!branches_[static_cast<std::size_t>(b)].Guard) parts.push_back(branches_[static_cast<std::size_t>(b)].Own);
        continue;
      }
      // Judged among a few hundred configurations; with more, blocks are mostly independent.
      bool needed = !byValues || configs.size() > 256;
      for (auto other = configs.begin(); other != configs.end() && !needed; ++other) {
        bool agrees = true;
        for (std::size_t h = 0; h < groups.size() && agrees; ++h)
          if (explicitChoice(config, h)) agrees = (*other)[h] == config[h];
        needed = agrees && explicitChoice(*other, g);
      }
      if (!needed) continue;
      std::string joined;
      for (const std::int32_t k : group.Branches) {
        if (joined.size() > kMaxConditionText) break;
        const std::string& own = branches_[static_cast<std::size_t>(k)].Own;
        joined += joined.empty() ? own : " || " + own;
      }
      parts.push_back(group.Branches.size() == 1 && joined.find_first_of("|&?") == std::string::npos &&
                              joined.find(' ') == std::string::npos
                          ? "!" + joined
                          : "!(" + joined + ")");
    }
    // Parts are joined with " && ". A part with a top-level || or ?: is parenthesised only when
    // there is more than one part. Past 512 characters the name ends in " && ...".
    ArrayVariant v;
    for (const std::string& part : parts) {
      if (v.Condition.size() > kMaxConditionText) {
        v.Condition += " && ...";
        break;
      }
      if (!v.Condition.empty()) v.Condition += " && ";
      v.Condition += NeedsParens(part) && parts.size() > 1 ? "(" + part + ")" : part;
    }
    auto copy = [&](std::size_t from, std::size_t to) {
      v.Values.insert(v.Values.end(), all.Values.begin() + from, all.Values.begin() + to);
      v.Offsets.insert(v.Offsets.end(), all.Offsets.begin() + from, all.Offsets.begin() + to);
    };
    // A variant holds the values before the first run, then the values of every taken run, in
    // source order.
    if (!runs.empty() && runs[0].first > 0) copy(0, runs[0].first);
    for (std::size_t r = 0; r < runs.size(); ++r)
      if (take[r]) copy(runs[r].first, r + 1 < runs.size() ? runs[r + 1].first : totalValues);
    a.Variants.push_back(std::move(v));
  }
  // When no configuration gave values, one variant keeps just the values before the first run,
  // which is none when there are no runs.
  if (a.Variants.empty()) {
    ArrayVariant v;
    if (!runs.empty()) v.Values.assign(all.Values.begin(), all.Values.begin() + runs[0].first);
    if (!runs.empty()) v.Offsets.assign(all.Offsets.begin(), all.Offsets.begin() + runs[0].first);
    a.Variants.push_back(std::move(v));
  }
  // Configurations past the cap: those seen after it, or (combinations) every one not enumerated.
  const std::uint64_t read = a.Variants.size();
  // Combinations: all were walked when fewer than the cap, else every one not read is counted.
  a.ConfigurationsLeftOut = byValues ? kept : configs.size() <= kMaxVariants ? 0 : total > read ? total - read : 0;
}

// Reads values up to the '}' that closes the initializer. Nested braces only change depth, so
// "{{1,2},{3}}" gives 1, 2, 3 in one flat list. Each value keeps its source offset, and a change
// of token branch starts a new run for SplitVariants.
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
  // Starts a run when a value's branch differs from the last one's.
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
    // When nothing is peeked, the lexer appends a stretch of plain elements at once. They all lie
    // in its current branch, so one run opened at `before` covers them, and the token count is
    // advanced by the number read.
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
      // The initializer ends here and a problem is recorded; End is the ';' itself.
      if (t.Punct == ';') {
        // A ';' cannot be inside an initializer: the closing brace is missing.
        if (out_.Problems.size() < 100) out_.Problems.push_back("unterminated initializer of " + a.Name);
        a.End = t.Offset;
        break;
      }
    }
    // A plain number directly followed by ',' or '}' is stored as 32 bits, and an overflowing
    // literal marks the array Truncated.
    if (t.Kind == TokenKind::Number && !(t.Flags & (NumberInvalid | NumberFloat))) {
      const Token& p = Peek();
      if (p.Kind == TokenKind::Punct && (p.Punct == ',' || p.Punct == '}')) {
        if (t.Flags & NumberOverflow) a.Truncated = true;
        push(static_cast<std::uint32_t>(t.Value), t);
        continue;
      }
    }
    // Each byte of the string becomes a value with its own source offset: { "\x01\x02" } gives two
    // values. A string joined with other tokens gives a single non-constant 0.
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
    // A lone string in any other array, such as a row of an array of strings, is kept among
    // Strings rather than values.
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
    // A general element is evaluated with the known constants: "W * H / 8" with W = 128 and H = 64
    // gives 1024. Values are stored as 32 bits, so -1 is stored as 0xFFFFFFFF. An element that
    // cannot be evaluated stores 0 and is counted in NonConstant.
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
    // The braces the element opened and closed left depth at zero, so the initializer ended inside
    // it.
    if (depth <= 0) {
      a.End = scratch_.End;
      break;
    }
  }
  // The bytes of a string only when nothing else is in the braces.
  a.FromString = stringBytes > 0 && stringBytes == all.Values.size();
  SplitVariants(a, std::move(all), runs, base);
}

// Reads one brace level of a struct initializer, numbering fields by position. A designated
// sub-struct recurses with its designator as prefix, at most 16 levels deep, and any other nested
// brace becomes an array named "struct.member". The level ends at '}', where the struct's End is
// set, or at ';' or the end of the text.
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
    // Reads at most 64 tokens up to '='; the last identifier is the member name. Spaces are taken
    // out of the designator, so ". header . w" gives ".header.w".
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
    // An explicit designator gets the prefix in front. A positional field nested in a designated
    // level becomes prefix + "[position]"; a positional field at the top level gets none.
    f.Designator = designator.empty() ? (prefix.empty() ? "" : prefix + "[" + std::to_string(position) + "]")
                                      : prefix + designator;
    f.Offset = t.Offset;
    f.Line = t.Line;
    // A positional field takes the member at its position. A designated one takes the member whose
    // name matches its last identifier, the last such member if there are several.
    const Member* member = members && designator.empty() && static_cast<std::size_t>(position) < members->size()
                               ? &(*members)[static_cast<std::size_t>(position)]
                               : nullptr;
    if (members && !designator.empty()) {
      for (const Member& m : *members)
        if (m.Name == f.MemberName) member = &m;
    }
    const std::string& structName = out_.Structs[structIndex].Name;
    // For example "logo.data", or "logo.[2]" when no member name is known.
    std::string nestedName =
        structName + "." + (f.MemberName.empty() ? "[" + std::to_string(position) + "]" : f.MemberName);
    if (t.Is('{')) {
      // A '{' followed by '.' is a designated sub-struct; any other '{' is read as an array, typed
      // by the member when one is known.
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
      // Only the first 64 bytes of the array's text are kept as the field's text.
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
    // A cast before the string still counts: HasString holds, and only the string's bytes form the
    // array, 8 bits wide unless the member says otherwise.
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
      // A field that cannot be evaluated names the identifier it uses, for example the array a
      // pointer field points to.
      f.Value = scratch_.Overflow ? std::nullopt : EvaluateConstant(scratch_.Tokens, text_, constants_);
      f.Text = CollapsedText(text_, scratch_.Begin, scratch_.End);
      if (!f.Value) f.Identifier = IdentifierOf(scratch_.Tokens);
    }
    out_.Structs[structIndex].Fields.push_back(std::move(f));
    ++position;
  }
}

// Called at a top-level '=' with the declaration's tokens in stmt. A '{' with bounds or an integer
// type is read as an array, or as a scalar when it holds one value. Any other '{' is read as a
// struct. A string gives a byte array, and anything else without bounds a scalar. A bounded
// declaration set to a non-string, non-brace value is not recorded.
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
        // Sign-extended from 32 bits, so a stored 0xFFFFFFFF reads back as -1.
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
    // Members come only from a body in this same statement, as in "struct { ... } x = { ... }".
    // After "typedef struct {...} T;" the ';' has cleared them, so T's fields are numbered by
    // position only.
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
      // Later bounds and values can use this scalar: "static const int N = 10;" lets "uint8_t
      // buf[N]" evaluate to 10.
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

// stmt gathers a statement's tokens up to 512. A ';' outside parentheses ends the statement, '}'
// leaves a scope, and '{' either reads a type body or enters a scope whose declarations are read
// too. A top-level '=' starts an initializer.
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
          // The '=' and the token after it lie in sibling branches, so this declaration is an
          // alternative header and the next one owns the braces.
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
  // Only the first 100 problems are kept; an #if left open at the end is one of them.
  if (!ifs_.empty() && out_.Problems.size() < 100) out_.Problems.push_back("#if without #endif");
  return std::move(out_);
}

}  // namespace

// The text as the compiler's first phases leave it: every line splice (a backslash before a
// line break) taken out, and a lone CR (old Mac line ends) made a line break. Offsets back into
// the source: an offset of the cleaned text plus what was taken out before it.
struct CleanedText {
  std::string Text;
  std::vector<std::uint32_t> Splices;  // cleaned offsets where a splice was taken out, ascending
  std::vector<std::uint32_t> Removed;  // bytes taken out up to and including each splice

  // Each cleaned offset gains the bytes removed by the splices at or before it. With a two-byte
  // splice at cleaned offset 10, offset 9 maps to 9 and offset 10 maps to 12, the byte after the
  // backslash and line break.
  std::uint32_t Source(std::uint32_t offset) const {
    const auto after = std::upper_bound(Splices.begin(), Splices.end(), offset);
    return after == Splices.begin() ? offset : offset + Removed[static_cast<std::size_t>(after - Splices.begin() - 1)];
  }
  // An end (one past a last byte) maps as the byte before it.
  std::uint32_t SourceEnd(std::uint32_t end) const { return end == 0 ? 0 : Source(end - 1) + 1; }
};

// True for a backslash before CR or LF, or for a CR not followed by LF. Files with CRLF line ends
// and no splices are read in place.
bool NeedsCleaning(std::string_view text) {
  // Two memchr passes: most sources hold neither byte, or CR only before LF.
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\\', end - p))) != nullptr; ++p)
    if (p + 1 < end && (p[1] == '\n' || p[1] == '\r')) return true;
  for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\r', end - p))) != nullptr; ++p)
    if (p + 1 == end || p[1] != '\n') return true;
  return false;
}

// "\\\r\n" removes three bytes and "\\\n" or "\\\r" removes two. A lone CR becomes LF in place, so
// it shifts no offset. Removed holds running totals for Source.
CleanedText Clean(std::string_view text) {
  CleanedText c;
  c.Text.reserve(text.size());
  std::uint32_t removed = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '\\' && i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r')) {
      const std::size_t length = text[i + 1] == '\r' && i + 2 < text.size() && text[i + 2] == '\n' ? 3 : 2;
      removed += static_cast<std::uint32_t>(length);
      c.Splices.push_back(static_cast<std::uint32_t>(c.Text.size()));
      c.Removed.push_back(removed);
      i += length - 1;
      continue;
    }
    c.Text += ch == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n') ? '\n' : ch;
  }
  return c;
}

// Every offset the reader stored is mapped back, and ends are mapped with SourceEnd, so a span
// ending just before a splice does not take in the removed bytes. A comment's length is recomputed
// from its mapped start and end.
void MapToSource(SourceDeclarations& d, const CleanedText& c) {
  for (Comment& x : d.Comments) {
    const std::uint32_t end = c.SourceEnd(x.Offset + x.Length);
    x.Offset = c.Source(x.Offset);
    x.Length = end - x.Offset;
  }
  for (Define& x : d.Defines) x.Offset = c.Source(x.Offset);
  for (ArrayDecl& a : d.Arrays) {
    a.Begin = c.Source(a.Begin);
    a.End = c.SourceEnd(a.End);
    a.InitBegin = c.Source(a.InitBegin);
    for (ArrayVariant& v : a.Variants)
      for (std::uint32_t& o : v.Offsets) o = c.Source(o);
    for (StringItem& s : a.Strings) s.Offset = c.Source(s.Offset);
  }
  for (StructDecl& s : d.Structs) {
    s.Begin = c.Source(s.Begin);
    s.End = c.SourceEnd(s.End);
    for (StructField& f : s.Fields) f.Offset = c.Source(f.Offset);
  }
  for (ScalarDecl& x : d.Scalars) x.Offset = c.Source(x.Offset);
}

SourceDeclarations ReadCSource(std::string_view text) {
  // A text of 4 GiB or more goes straight to the Reader, whose Run refuses it with a problem,
  // since offsets are 32 bits.
  if (text.size() >= std::numeric_limits<std::uint32_t>::max() || !NeedsCleaning(text)) return Reader(text).Run();
  // Rare in sources (long macros aside), so the common text is read in place and only one with
  // splices or lone CRs is copied.
  const CleanedText cleaned = Clean(text);
  // The lexer is handed the splice offsets of the cleaned text.
  SourceDeclarations d = Reader(cleaned.Text, &cleaned.Splices).Run();
  MapToSource(d, cleaned);
  return d;
}

// The last scalar of that name with a known value wins. Failing that, the last #define of the name
// decides, and a last #define without a value gives no value even when an earlier one had one.
std::optional<std::int64_t> SourceDeclarations::Constant(std::string_view name) const {
  for (auto it = Scalars.rbegin(); it != Scalars.rend(); ++it)
    if (it->Name == name && it->Value) return it->Value;
  for (auto it = Defines.rbegin(); it != Defines.rend(); ++it)
    if (it->Name == name) return it->Value;
  return std::nullopt;
}

// The first array with that name. Nested arrays are named after their struct, as in "logo.data".
const ArrayDecl* SourceDeclarations::FindArray(std::string_view name) const {
  for (const ArrayDecl& a : Arrays)
    if (a.Name == name) return &a;
  return nullptr;
}

}  // namespace quorvel::csource
