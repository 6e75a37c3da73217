// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quorvel::web {

/// Line starts of a UTF-8 text, to turn the reader's byte offsets into the 1-based line and
/// column a person sees in the text area (columns count characters, not bytes).
class TextLines {
 public:
  /// Indexes text, which must outlive the queries.
  void Index(std::string_view text);
  void Clear();

  /// Line of a byte offset (1-based); offsets past the end count as on the last line.
  std::uint32_t LineOf(std::uint32_t offset) const;
  /// Column of a byte offset: 1 + the characters between its line's start and it. Reads the
  /// line up to the offset, so its time grows with the column.
  std::uint32_t ColumnOf(std::uint32_t offset) const;
  /// The byte offset of a 1-based line and column (the reverse of LineOf and ColumnOf); a
  /// column past the line's end gives the line's end, a line past the last the text's end.
  std::uint32_t OffsetOf(std::uint32_t line, std::uint32_t column) const;

 private:
  std::string_view text_;
  std::vector<std::uint32_t> starts_;
};

}  // namespace quorvel::web
