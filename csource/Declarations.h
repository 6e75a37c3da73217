// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::csource {

/// A comment of the source, dropped from the tokens but kept so that size finding can read
/// "128x64px" or "width" next to an array. Text is the source's range [Offset, Offset + Length),
/// delimiters included.
struct Comment {
  std::uint32_t Offset = 0;
  std::uint32_t Length = 0;
  std::uint32_t Line = 0;  ///< 1-based line of the comment's first character
};

/// `#define NAME VALUE`. Value is set when the replacement is an integer constant expression
/// over integer literals and earlier numeric defines (`(96)`, `(A * B)`, `0x10`).
struct Define {
  std::string Name;
  std::string Text;  ///< the replacement, comments removed, blanks collapsed, at most 256 bytes
  std::optional<std::int64_t> Value;
  bool FunctionLike = false;
  std::uint32_t Line = 0;
  std::uint32_t Offset = 0;  ///< of the '#'
  std::string Condition;     ///< the #if branches it lies in (empty: unconditional)
};

/// A declared bound `[...]`: its expression text and its value where the expression is constant.
struct Bound {
  std::string Text;  ///< empty for `[]`
  std::optional<std::int64_t> Value;
};

/// The values of an array as one set of #if branches gives them. Values hold each element's
/// low 32 bits (negative numbers in two's complement); Offsets[i] is the byte offset in the text
/// of the literal (or expression, or escape sequence) that gave Values[i].
struct ArrayVariant {
  std::string Condition;  ///< "" when the initializer has no #if inside it
  std::vector<std::uint32_t> Values;
  std::vector<std::uint32_t> Offsets;
};

/// A decoded string literal (adjacent literals joined) as an element of an array of strings.
struct StringItem {
  std::string Bytes;
  std::uint32_t Offset = 0;  ///< of the first literal's opening quote
  std::uint32_t Line = 0;
};

/// An array: a declaration with bounds and a braced or string initializer, a string assigned to
/// a pointer (`static char *header_data = "..."`), or an array or string nested in a struct
/// initializer (named "struct.field").
struct ArrayDecl {
  std::string Name;
  std::string TypeText;  ///< the element type as written, qualifiers and attributes left out
  int ElementBits = 0;   ///< 8, 16, 32 or 64 from the type; 0 when the type says nothing
  bool ElementSigned = false;
  bool PointerElements = false;  ///< `char *x[]`: the elements are strings
  bool FromString = false;       ///< the values are the bytes of a string literal (no final NUL)
  std::vector<Bound> Bounds;
  std::uint32_t Line = 0;   ///< line of the name (or, nested, of the field's value)
  std::uint32_t Begin = 0;  ///< text range of the declaration (or nested value)
  std::uint32_t End = 0;
  std::uint32_t InitBegin = 0;         ///< offset of the initializer's first character
  std::string Condition;               ///< #if branches the declaration lies in
  int ParentStruct = -1;               ///< index into Structs for a nested array
  std::vector<ArrayVariant> Variants;  ///< at least one; one per configuration of the #if blocks inside
  /// Configurations of the #if blocks inside that give no variant because the count reached its
  /// cap (64): the reading says so rather than drop them silently.
  std::uint64_t ConfigurationsLeftOut = 0;
  std::vector<StringItem> Strings;  ///< the string elements (XPM), in order
  std::uint32_t NonConstant = 0;    ///< elements that were no constant (stored as 0)
  bool Truncated = false;           ///< a literal did not fit 64 bits
};

/// One initializer of a struct: positional or designated.
struct StructField {
  std::string Designator;  ///< ".header.w" as written, or "" for a positional field
  std::string MemberName;  ///< the designator's last member, or the declared member at its position
  int Position = 0;        ///< index among the fields of its brace level
  std::optional<std::int64_t> Value;
  std::string Text;        ///< the value as written (blanks collapsed, at most 256 bytes)
  std::string Identifier;  ///< the name a non-constant value refers to (`logo_map`, `&x[0]` -> x)
  int ArrayIndex = -1;     ///< index into Arrays when the value is a nested array or string
  std::uint32_t Offset = 0;
  std::uint32_t Line = 0;
};

/// A declaration with a braced initializer and no bounds: an image descriptor, GIMP's anonymous
/// struct, a GdkPixdata.
struct StructDecl {
  std::string Name;
  std::string TypeText;
  std::uint32_t Line = 0;
  std::uint32_t Begin = 0;
  std::uint32_t End = 0;
  std::string Condition;
  std::vector<StructField> Fields;  ///< nested brace levels are flattened, designators prefixed
};

/// A variable with a single value: `static unsigned int width = 70;`, `const int x_size = 8;`.
struct ScalarDecl {
  std::string Name;
  std::string TypeText;
  std::optional<std::int64_t> Value;
  std::string Text;
  std::uint32_t Line = 0;
  std::uint32_t Offset = 0;  ///< of the name
  std::string Condition;
};

/// Everything the reader found in one source, in source order within each list.
struct SourceDeclarations {
  std::vector<Comment> Comments;
  std::vector<Define> Defines;
  std::vector<ArrayDecl> Arrays;
  std::vector<StructDecl> Structs;
  std::vector<ScalarDecl> Scalars;
  std::vector<std::string> Problems;  ///< unterminated comment or literal, unbalanced #endif...

  /// The numeric define or constant scalar called name (the last one declared), if any.
  std::optional<std::int64_t> Constant(std::string_view name) const;
  const ArrayDecl* FindArray(std::string_view name) const;
};

}  // namespace quorvel::csource
