// SPDX-License-Identifier: GPL-3.0-or-later
#include "RtfReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "AnsiCodePage.h"

namespace quorvel {

namespace {

enum class Action : std::uint8_t {
  Ignore,       // formatting: no effect on the text
  Destination,  // the group holds no body text
  LineBreak,
  Tab,
  Character,    // one fixed UTF-16 unit
  Unicode,      // \uN
  UnicodeSkip,  // \ucN
  Binary,       // \binN: N raw bytes follow
  UnicodePair,  // \upr: ANSI text, then a \ud group with the same text in Unicode
  UnicodeDest,  // \ud
};

struct ControlWord {
  std::string_view name;
  Action action;
  char16_t unit = 0;
};

// Sorted by name for the binary search below. \ansicpg is not listed: only Windows-1252 is
// known here, so \'hh and plain bytes are read as Windows-1252 whatever code page the document
// names; for the 1252 documents the tool's users write that is exact, for others it is the
// same guess the rest of the tool makes.
constexpr ControlWord kControlWords[] = {
    {"author", Action::Destination},
    {"background", Action::Destination},
    {"bin", Action::Binary},
    {"bkmkend", Action::Destination},
    {"bkmkstart", Action::Destination},
    {"bullet", Action::Character, 0x2022},
    {"buptim", Action::Destination},
    {"cell", Action::Tab},
    {"colorschememapping", Action::Destination},
    {"colortbl", Action::Destination},
    {"comment", Action::Destination},
    {"company", Action::Destination},
    {"creatim", Action::Destination},
    {"datastore", Action::Destination},
    {"doccomm", Action::Destination},
    {"docvar", Action::Destination},
    {"emdash", Action::Character, 0x2014},
    {"emspace", Action::Character, 0x2003},
    {"endash", Action::Character, 0x2013},
    {"enspace", Action::Character, 0x2002},
    {"falt", Action::Destination},
    {"filetbl", Action::Destination},
    {"fldinst", Action::Destination},
    {"fonttbl", Action::Destination},
    {"footer", Action::Destination},
    {"footerf", Action::Destination},
    {"footerl", Action::Destination},
    {"footerr", Action::Destination},
    {"footnote", Action::Destination},
    {"ftncn", Action::Destination},
    {"ftnsep", Action::Destination},
    {"ftnsepc", Action::Destination},
    {"generator", Action::Destination},
    {"header", Action::Destination},
    {"headerf", Action::Destination},
    {"headerl", Action::Destination},
    {"headerr", Action::Destination},
    {"info", Action::Destination},
    {"keywords", Action::Destination},
    {"latentstyles", Action::Destination},
    {"ldblquote", Action::Character, 0x201C},
    {"line", Action::LineBreak},
    {"listoverridetable", Action::Destination},
    {"listtable", Action::Destination},
    // List numbers and bullets are formatting the editor draws, not characters of the text.
    {"listtext", Action::Destination},
    {"lquote", Action::Character, 0x2018},
    {"ltrmark", Action::Character, 0x200E},
    {"nestcell", Action::Tab},
    {"nonshppict", Action::Destination},
    {"objdata", Action::Destination},
    {"object", Action::Destination},
    {"operator", Action::Destination},
    {"page", Action::LineBreak},
    {"par", Action::LineBreak},
    {"pgdsctbl", Action::Destination},
    {"pict", Action::Destination},
    {"pn", Action::Destination},
    {"pntext", Action::Destination},
    {"printim", Action::Destination},
    {"private", Action::Destination},
    {"qmspace", Action::Character, 0x2005},
    {"rdblquote", Action::Character, 0x201D},
    {"revtbl", Action::Destination},
    {"revtim", Action::Destination},
    {"row", Action::LineBreak},
    {"rquote", Action::Character, 0x2019},
    {"rsidtbl", Action::Destination},
    {"rtlmark", Action::Character, 0x200F},
    {"sect", Action::LineBreak},
    {"shpinst", Action::Destination},
    {"stylesheet", Action::Destination},
    {"subject", Action::Destination},
    {"tab", Action::Tab},
    {"template", Action::Destination},
    {"themedata", Action::Destination},
    {"title", Action::Destination},
    {"u", Action::Unicode},
    {"uc", Action::UnicodeSkip},
    {"ud", Action::UnicodeDest},
    {"upr", Action::UnicodePair},
    {"userprops", Action::Destination},
    {"xmlnstbl", Action::Destination},
    {"zwj", Action::Character, 0x200D},
    {"zwnj", Action::Character, 0x200C},
};

// The classic algorithms with a comparator rather than std::ranges with a projection: the C++
// library of the WebAssembly toolchain lacks the ranges algorithms.
constexpr bool NameBefore(const ControlWord& word, std::string_view name) { return word.name < name; }

static_assert(std::is_sorted(std::begin(kControlWords), std::end(kControlWords),
                             [](const ControlWord& a, const ControlWord& b) { return a.name < b.name; }));

Action LookUp(std::string_view name, char16_t& unit) {
  const auto* it = std::lower_bound(std::begin(kControlWords), std::end(kControlWords), name, NameBefore);
  if (it == std::end(kControlWords) || it->name != name) return Action::Ignore;
  unit = it->unit;
  return it->action;
}

// Bytes that end a run of plain text.
constexpr std::array<bool, 256> MakeRunEndTable() {
  std::array<bool, 256> t{};
  t['\\'] = t['{'] = t['}'] = t['\r'] = t['\n'] = true;
  return t;
}
constexpr auto kEndsPlainRun = MakeRunEndTable();

bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

int HexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What a group inherits from its parent and restores on its end.
struct GroupState {
  std::int64_t unicodeSkip = 1;  // \ucN
  bool skipped = false;          // inside a destination whose text is not shown
  bool unicodePairBody = false;  // the group that holds \upr
  bool unicodePairPart = false;  // a direct child of that group, where \ud shows its text
};

// After the outer group: what writers and file transfers commonly leave behind.
bool IsTrailingFiller(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0 || c == 0x1A;
}

class Reader {
public:
  explicit Reader(std::string_view bytes)
      : data_(reinterpret_cast<const unsigned char*>(bytes.data())), size_(bytes.size()) {}

  std::optional<std::u16string> Run() {
    while (pos_ < size_) {
      const unsigned char c = data_[pos_];
      if (c == '{') {
        groups_.push_back(state_);
        state_.unicodePairPart = state_.unicodePairBody;
        state_.unicodePairBody = false;
        pendingSkip_ = 0;  // a fallback never spans a group boundary
        ++pos_;
      } else if (c == '}') {
        if (groups_.empty()) return std::nullopt;
        state_ = groups_.back();
        groups_.pop_back();
        pendingSkip_ = 0;
        ++pos_;
        if (groups_.empty()) return Finish();
      } else if (c == '\\') {
        if (!ControlSequence()) return std::nullopt;
      } else if (c == '\r' || c == '\n') {
        ++pos_;
      } else {
        PlainRun();
      }
    }
    return std::nullopt;  // the outer group never closed
  }

private:
  std::optional<std::u16string> Finish() {
    for (std::size_t i = pos_; i < size_; ++i)
      if (!IsTrailingFiller(data_[i])) return std::nullopt;
    return std::move(text_);
  }

  void PlainRun() {
    std::size_t end = pos_;
    while (end < size_ && !kEndsPlainRun[data_[end]]) ++end;
    if (!state_.skipped) {
      std::size_t from = pos_;
      const std::int64_t dropped = std::min<std::int64_t>(pendingSkip_, static_cast<std::int64_t>(end - from));
      from += static_cast<std::size_t>(dropped);
      pendingSkip_ -= dropped;
      const std::size_t old = text_.size();
      text_.resize(old + (end - from));
      std::transform(data_ + from, data_ + end, text_.begin() + static_cast<std::ptrdiff_t>(old),
                     [](unsigned char b) { return UnitFromAnsi(b); });
    }
    pos_ = end;
  }

  // True when this character is shown; false when a skipped destination or the fallback of the
  // last \uN swallows it.
  bool TakesCharacter() {
    if (state_.skipped) return false;
    if (pendingSkip_ > 0) {
      --pendingSkip_;
      return false;
    }
    return true;
  }

  // At a backslash. False when the document ends inside the sequence.
  bool ControlSequence() {
    if (pos_ + 1 >= size_) return false;
    const unsigned char c = data_[pos_ + 1];
    if (IsLetter(c)) return ControlWordAt();
    pos_ += 2;
    if (c == '\'') {
      int value = 0;
      int digits = 0;
      while (digits < 2 && pos_ < size_ && HexDigit(data_[pos_]) >= 0) {
        value = value * 16 + HexDigit(data_[pos_++]);
        ++digits;
      }
      if (digits > 0 && TakesCharacter()) text_.push_back(UnitFromAnsi(static_cast<unsigned char>(value)));
      return true;
    }
    if (c == '*') {
      // An ignorable destination: its group is skipped whether or not the word is known.
      state_.skipped = true;
      return true;
    }
    if (!TakesCharacter()) return true;
    switch (c) {
      case '\\':
      case '{':
      case '}':
        text_.push_back(c);
        break;
      case '~':
        text_.push_back(0x00A0);
        break;
      case '_':
        text_.push_back(0x2011);
        break;
      case '\r':
      case '\n':
        text_.append(u"\r\n");
        break;
      default:  // \- (optional hyphen), \| and \: (formula and index marks) show nothing
        break;
    }
    return true;
  }

  bool ControlWordAt() {
    std::size_t p = pos_ + 1;
    while (p < size_ && IsLetter(data_[p])) ++p;
    const std::string_view name(reinterpret_cast<const char*>(data_ + pos_ + 1), p - pos_ - 1);
    bool hasParameter = false;
    bool negative = false;
    std::int64_t parameter = 0;
    if (p < size_ && data_[p] == '-' && p + 1 < size_ && IsDigit(data_[p + 1])) {
      negative = true;
      ++p;
    }
    while (p < size_ && IsDigit(data_[p])) {
      hasParameter = true;
      // Writers keep to 32 bits; a longer run of digits still ends the word but stops counting.
      if (parameter < (std::int64_t{1} << 40)) parameter = parameter * 10 + (data_[p] - '0');
      ++p;
    }
    if (negative) parameter = -parameter;
    if (p < size_ && data_[p] == ' ') ++p;  // the delimiting blank belongs to the word
    pos_ = p;

    char16_t unit = 0;
    const Action action = LookUp(name, unit);
    if (action == Action::Binary) {
      // Skipped even in visible text: the data is no text and may hold any byte, braces included.
      const std::int64_t length = hasParameter && parameter > 0 ? parameter : 0;
      if (static_cast<std::uint64_t>(length) > size_ - pos_) return false;
      pos_ += static_cast<std::size_t>(length);
      if (!state_.skipped && pendingSkip_ > 0) --pendingSkip_;
      return true;
    }
    if (action == Action::UnicodeDest && state_.unicodePairPart) {
      state_.skipped = false;  // undoes the \* that writers put before \ud
      return true;
    }
    if (!TakesCharacter()) return true;
    switch (action) {
      case Action::Destination:
        state_.skipped = true;
        break;
      case Action::LineBreak:
        text_.append(u"\r\n");
        break;
      case Action::Tab:
        text_.push_back(u'\t');
        break;
      case Action::Character:
        text_.push_back(unit);
        break;
      case Action::Unicode:
        if (hasParameter) Unicode(parameter);
        break;
      case Action::UnicodeSkip:
        if (hasParameter && parameter >= 0) state_.unicodeSkip = parameter;
        break;
      case Action::UnicodePair:
        // The first part repeats the \ud text in the ANSI code page: show only the \ud part.
        state_.skipped = true;
        state_.unicodePairBody = true;
        break;
      default:
        break;
    }
    return true;
  }

  void Unicode(std::int64_t value) {
    if (value < 0) value += 65536;
    if (value < 0) {
      // out of range: nothing to show
    } else if (value <= 0xFFFF) {
      text_.push_back(static_cast<char16_t>(value));
    } else if (value <= 0x10FFFF) {
      // Not what the format allows, but some writers put a whole code point here.
      value -= 0x10000;
      text_.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
      text_.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
    }
    pendingSkip_ = state_.unicodeSkip;
  }

  const unsigned char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::u16string text_;
  GroupState state_;
  std::vector<GroupState> groups_;  // the open groups' saved states: the parse stack, on the heap
  std::int64_t pendingSkip_ = 0;    // fallback characters still to drop after a \uN
};

}  // namespace

std::optional<std::u16string> RtfToText(std::string_view bytes) {
  if (!bytes.starts_with(kRtfSignature)) return std::nullopt;
  return Reader(bytes).Run();
}

}  // namespace quorvel
