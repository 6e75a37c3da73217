// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextLines.h"

#include <algorithm>

namespace quorvel::web {

// starts_[k] is the byte offset where line k + 1 begins; for "ab\ncd" it is {0, 3}.
void TextLines::Index(std::string_view text) {
  text_ = text;
  starts_.assign(1, 0);
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts_.push_back(static_cast<std::uint32_t>(i + 1));
}

void TextLines::Clear() {
  text_ = {};
  starts_.clear();
  starts_.shrink_to_fit();
}

std::uint32_t TextLines::LineOf(std::uint32_t offset) const {
  // The last start at or before the offset.
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  return static_cast<std::uint32_t>(after - starts_.begin());
}

std::uint32_t TextLines::ColumnOf(std::uint32_t offset) const {
  const std::uint32_t line = LineOf(offset);
  if (line == 0) return 1;
  const std::size_t end = std::min<std::size_t>(offset, text_.size());
  std::uint32_t column = 1;
  for (std::size_t i = starts_[line - 1]; i < end; ++i)
    if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++column;  // continuation bytes add nothing
  return column;
}

std::uint32_t TextLines::OffsetOf(std::uint32_t line, std::uint32_t column) const {
  if (line == 0 || line > starts_.size()) return static_cast<std::uint32_t>(text_.size());
  std::size_t i = starts_[line - 1];
  // Each step passes one lead byte and then its continuation bytes. The walk stops at the line's
  // '\n', whose offset a too-large column gets.
  for (std::uint32_t c = 1; c < column && i < text_.size() && text_[i] != '\n'; ++c) {
    ++i;
    while (i < text_.size() && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) ++i;
  }
  return static_cast<std::uint32_t>(i);
}

}  // namespace quorvel::web
