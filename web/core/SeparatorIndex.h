// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvel::web {

/// A 1-based line and column in a text whose lines end in LF (CR LF counts as one break).
struct TextPosition {
  std::int32_t Line = 1;
  std::int32_t Column = 1;
};

/// Finds where the literal of a stored value starts in the text a Compile scanned, for the
/// page's "pixel under the mouse". Separators are counted as the scan counts them, by the low
/// 8 bits of each unit (',' or '}'), so value i is the one separator number i stored. Keeps a
/// checkpoint every Step separators, built on the first query, so a query on a 25 MB text
/// reads at most one step's worth of it.
class SeparatorIndex {
public:
  static constexpr std::int64_t Step = 1024;

  /// Forgets the checkpoints (the text changed).
  void Clear();

  /// The first non-blank unit after separator index - 1 (or the text's start), or the
  /// separator itself when only blanks lie between; nothing when the text has no separator
  /// number `index`. The text must be the one of the earlier queries since Clear().
  std::optional<TextPosition> LiteralStart(std::u16string_view text, std::int64_t index);

private:
  struct Checkpoint {
    std::size_t Offset;       // just after separator number n * Step - 1 (0 for n = 0)
    std::int32_t Line;
    std::size_t LineStart;    // offset of that line's first unit
  };
  void Build(std::u16string_view text);

  bool built_ = false;
  std::vector<Checkpoint> checkpoints_;
  std::int64_t separators_ = 0;
};

}  // namespace quorvel::web
