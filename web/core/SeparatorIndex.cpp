// SPDX-License-Identifier: GPL-3.0-or-later
#include "SeparatorIndex.h"

namespace quorvel::web {

namespace {

// Counts a unit by its low 8 bits alone, as the Compile scan does, so U+012C (0x12C & 0xFF = 0x2C)
// counts as a ',' separator too.
bool IsSeparator(char16_t unit) {
  const auto low = static_cast<unsigned char>(unit & 0xFF);
  return low == ',' || low == '}';
}

bool IsBlank(char16_t unit) { return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n'; }

}  // namespace

void SeparatorIndex::Clear() {
  built_ = false;
  checkpoints_.clear();
  checkpoints_.shrink_to_fit();
  separators_ = 0;
}

// Called only while built_ is false, that is, with checkpoints_ empty. Checkpoint k (k ≥ 1) sits
// just after the separator whose 0-based number is k * Step - 1, which is when the running count
// reaches k * Step.
void SeparatorIndex::Build(std::u16string_view text) {
  checkpoints_.push_back({0, 1, 0});
  std::int32_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit == u'\n') {
      ++line;
      lineStart = i + 1;
    } else if (IsSeparator(unit)) {
      ++separators_;
      if (separators_ % Step == 0) checkpoints_.push_back({i + 1, line, lineStart});
    }
  }
  built_ = true;
}

std::optional<TextPosition> SeparatorIndex::LiteralStart(std::u16string_view text, std::int64_t index) {
  if (!built_) Build(text);
  // Worked example for index 1500: checkpoint 1, which starts just after separator 1023, with 476
  // separators (1024..1499) still to pass. The walk then stands just after separator 1499, where
  // literal 1500 begins.
  if (index < 0 || index >= separators_) return std::nullopt;
  const Checkpoint& from = checkpoints_[static_cast<std::size_t>(index / Step)];
  std::int64_t toSkip = index % Step;  // separators between the checkpoint and the literal
  std::int32_t line = from.Line;
  std::size_t lineStart = from.LineStart;
  std::size_t i = from.Offset;
  for (; toSkip > 0; ++i) {
    if (text[i] == u'\n') {
      ++line;
      lineStart = i + 1;
    } else if (IsSeparator(text[i])) {
      --toSkip;
    }
  }
  // Past the blanks; a separator stops the walk, since it is the literal's own end.
  for (; i < text.size() && IsBlank(text[i]) && !IsSeparator(text[i]); ++i) {
    if (text[i] == u'\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  // The column counts UTF-16 units from the line's first unit, so a literal at the very start of a
  // line is column 1.
  return TextPosition{line, static_cast<std::int32_t>(i - lineStart + 1)};
}

}  // namespace quorvel::web
