// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Lexer.h"

namespace quorvel::csource {

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
/// Numeric names known so far (defines and constant scalars), looked up by string_view.
using ConstantTable = std::unordered_map<std::string, std::int64_t, NameHash, std::equal_to<>>;

/// The value of a C integer constant expression: literals, character constants, names from the
/// table, parentheses, casts to integer types (skipped), unary + - ~ !, the binary arithmetic,
/// shift, comparison, bit and logical operators and ?:. Arithmetic wraps at 64 bits. Nothing
/// else (sizeof, calls, unknown names, division by zero) has a value.
std::optional<std::int64_t> EvaluateConstant(std::span<const Token> tokens, std::string_view text,
                                             const ConstantTable& constants);

/// The text of tokens [first, last] as written, blanks collapsed to one space, at most maxBytes.
std::string CollapsedText(std::string_view text, std::uint32_t begin, std::uint32_t end, std::size_t maxBytes = 256);

/// Whether name is a type word an integer cast or declaration may use (int, uint8_t, guint8...).
bool IsIntegerTypeWord(std::string_view name);

}  // namespace quorvel::csource
