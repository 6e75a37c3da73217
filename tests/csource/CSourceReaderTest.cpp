// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "CSourceReader.h"

using namespace quorvel::csource;

namespace {

// Records a failure when the reader did not find exactly one array, but still returns a reference.
// It returns the first array, or a static default-constructed ArrayDecl when none was read, so the
// caller's later checks fail instead of indexing an empty vector.
const ArrayDecl& OnlyArray(const SourceDeclarations& d) {
  EXPECT_EQ(d.Arrays.size(), 1u);
  static const ArrayDecl empty{};
  return d.Arrays.empty() ? empty : d.Arrays.front();
}

// ---- integer, character and expression elements ----

struct ElementCase {
  // Becomes the instance's test name through the lambda at the end of the instantiation, so it may
  // hold only letters, digits and underscores.
  const char* name;
  std::string element;
  std::uint32_t value;
  // False marks an element the reader cannot evaluate. The test then expects value 0 and a
  // NonConstant count of 1, since the other two elements are plain literals.
  bool constant = true;
};

// gtest calls this to print a parameter in failure messages, so a failure shows the case name
// instead of the struct's raw bytes.
void PrintTo(const ElementCase& c, std::ostream* os) { *os << c.name; }

class ElementTable : public ::testing::TestWithParam<ElementCase> {};

TEST_P(ElementTable, GivesTheValueAndPointsAtItsText) {
  const ElementCase& c = GetParam();
  // The element sits between 7 and 9, with a space before its comma, so the neighbours show that
  // an odd element neither shifts nor merges with the others. W and AREA are defined first so the
  // define cases resolve: AREA is (12 * 3) = 36, so "AREA + 1" gives 37.
  const std::string text = "#define W 12\n#define AREA (W * 3)\nunsigned int a[] = { 7, " + c.element + " , 9 };\n";
  SourceDeclarations d = ReadCSource(text);
  const ArrayDecl& a = OnlyArray(d);
  ASSERT_EQ(a.Variants.size(), 1u);
  const ArrayVariant& v = a.Variants[0];
  ASSERT_EQ(v.Values.size(), 3u);
  EXPECT_EQ(v.Values[0], 7u);
  EXPECT_EQ(v.Values[1], c.value);
  EXPECT_EQ(v.Values[2], 9u);
  EXPECT_EQ(a.NonConstant, c.constant ? 0u : 1u);
  ASSERT_EQ(v.Offsets.size(), 3u);
  // The middle offset must point at the first character of the element as written, e.g. the quote
  // of 'A', the minus of -1 or the parenthesis of (1 << 4).
  EXPECT_EQ(text.substr(v.Offsets[1], c.element.size()), c.element);
}

// Values are unsigned 32-bit. -1 wraps to 0xFFFFFFFF, and '\377' is read as a signed char, -1,
// which widens to the same. A literal wider than 64 bits keeps its low 32 bits, 0xABCDEF12. The
// cast is not applied, so (uint8_t)0x1FF stays 0x1FF. A function-like macro, a float, the bad
// octal 09 and a division by zero give 0 and count as non-constant.
INSTANTIATE_TEST_SUITE_P(
    Literals, ElementTable,
    ::testing::Values(ElementCase{"hex", "0xff", 255}, ElementCase{"hex_upper_prefix", "0XAB", 0xAB},
                      ElementCase{"hex_unpadded", "0x0", 0}, ElementCase{"hex_word", "0xF800", 0xF800},
                      ElementCase{"hex_dword", "0xff00ff00", 0xff00ff00u}, ElementCase{"decimal", "200", 200},
                      ElementCase{"octal", "0377", 255}, ElementCase{"zero", "0", 0},
                      ElementCase{"binary", "0b01010101", 0x55}, ElementCase{"binary_upper", "0B11", 3},
                      ElementCase{"suffix_u", "0x10u", 16}, ElementCase{"suffix_UL", "42UL", 42},
                      ElementCase{"suffix_llu", "7llu", 7}, ElementCase{"negative", "-1", 0xFFFFFFFFu},
                      ElementCase{"negative_hex", "-0x02", 0xFFFFFFFEu}, ElementCase{"unary_plus", "+5", 5},
                      ElementCase{"char", "'A'", 65}, ElementCase{"char_escape", "'\\n'", 10},
                      ElementCase{"char_hex", "'\\x41'", 0x41}, ElementCase{"char_octal", "'\\101'", 65},
                      ElementCase{"char_high_signed", "'\\377'", 0xFFFFFFFFu}, ElementCase{"shift", "(1 << 4)", 16},
                      ElementCase{"define", "W", 12}, ElementCase{"define_arithmetic", "AREA + 1", 37},
                      ElementCase{"cast", "(uint8_t)0x1FF", 0x1FF}, ElementCase{"digit_separator", "1'000", 1000},
                      ElementCase{"over_64_bits_keeps_low_bits", "0x1234567890ABCDEF12", 0xABCDEF12u},
                      ElementCase{"unknown_name", "LV_COLOR_MAKE(1, 2, 3)", 0, false},
                      ElementCase{"float", "1.5f", 0, false}, ElementCase{"bad_octal", "09", 0, false},
                      ElementCase{"division_by_zero", "1 / 0", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- string literals ----

struct StringCase {
  const char* name;
  // The C source of the literal, with quotes, prefixes and escapes as they would appear in a file.
  std::string literal;
  // The expected decoded bytes with no terminating NUL. Their size is compared with the value
  // count, so the reader must not add a trailing zero.
  std::string bytes;
};

void PrintTo(const StringCase& c, std::ostream* os) { *os << c.name; }

class StringTable : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringTable, DecodesTheBytes) {
  const StringCase& c = GetParam();
  // A static const char array initialised directly from the literal, so FromString must be set.
  const std::string text = "static const char s[] = " + c.literal + ";\n";
  SourceDeclarations d = ReadCSource(text);
  const ArrayDecl& a = OnlyArray(d);
  EXPECT_TRUE(a.FromString);
  ASSERT_EQ(a.Variants.size(), 1u);
  const ArrayVariant& v = a.Variants[0];
  ASSERT_EQ(v.Values.size(), c.bytes.size());
  for (std::size_t i = 0; i < c.bytes.size(); ++i) {
    EXPECT_EQ(v.Values[i], static_cast<unsigned char>(c.bytes[i])) << "byte " << i;
    ASSERT_LT(v.Offsets[i], text.size());
    // Every byte maps back into the text past the first double quote, even for joined,
    // parenthesized, prefixed and raw strings.
    EXPECT_GT(v.Offsets[i], text.find('"'));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Strings, StringTable,
    ::testing::Values(StringCase{"plain", "\"ab\"", "ab"},
                      StringCase{"octal_three_digits", "\"\\377\\000\\101\"", std::string("\xff\x00\x41", 3)},
                      StringCase{"octal_short_then_split", "\"\\0\\0\" \"1\"",
                                 std::string("\0\0"
                                             "1",
                                             3)},
                      StringCase{"hex_escape_is_greedy", "\"\\x89PNG\\x0d\\x0a\"", "\x89PNG\r\n"},
                      StringCase{"simple_escapes", "\"\\\\\\\"\\n\\t\\?\"", "\\\"\n\t?"},
                      StringCase{"adjacent_joined_across_lines", "\"ab\"\n  /* c */ \"cd\"", "abcd"},
                      StringCase{"parenthesized", "(\"\\001\\002\")", "\x01\x02"},
                      StringCase{"utf8_prefix", "u8\"x\"", "x"}, StringCase{"raw_string", "R\"(a\\n)\"", "a\\n"},
                      StringCase{"universal_name", "\"\\u00e9\"", "\xc3\xa9"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StringOffsets, EachByteMapsToItsEscape) {
  // Each decoded byte's offset points at the start of the text that produced it: 'a' at itself,
  // and \377 and \x41 at their backslashes, four characters each.
  const std::string text = "char s[] = \"a\\377\\x41\";";
  const SourceDeclarations d = ReadCSource(text);
  const ArrayVariant& v = d.Arrays.at(0).Variants.at(0);
  ASSERT_EQ(v.Offsets.size(), 3u);
  EXPECT_EQ(text.substr(v.Offsets[0], 1), "a");
  EXPECT_EQ(text.substr(v.Offsets[1], 4), "\\377");
  EXPECT_EQ(text.substr(v.Offsets[2], 4), "\\x41");
}

// ---- comments, names and declarations ----

TEST(Comments, AreDroppedFromValuesAndKeptWithTheirLines) {
  const std::string text =
      "// 'logo', 128x64px, 0x12\n"
      "const unsigned char img_320x240_rgb [] PROGMEM = {\n"
      "  /* Size : 2,048 Bytes, 0xff */ 0x01, // row 0, 32 pixels\n"
      "  0x02 /* , */, 0x03\n"
      "};\n";
  SourceDeclarations d = ReadCSource(text);
  const ArrayDecl& a = OnlyArray(d);
  EXPECT_EQ(a.Name, "img_320x240_rgb");
  EXPECT_EQ(a.TypeText, "unsigned char");
  EXPECT_EQ(a.ElementBits, 8);
  // Lines count from 1, so the declaration starting on the second line reports 2.
  EXPECT_EQ(a.Line, 2u);
  EXPECT_EQ(a.Variants.at(0).Values, (std::vector<std::uint32_t>{1, 2, 3}));
  ASSERT_EQ(d.Comments.size(), 4u);
  EXPECT_EQ(d.Comments[0].Line, 1u);
  EXPECT_EQ(text.substr(d.Comments[0].Offset, d.Comments[0].Length), "// 'logo', 128x64px, 0x12");
  EXPECT_EQ(d.Comments[2].Line, 3u);
  EXPECT_EQ(text.substr(d.Comments[3].Offset, d.Comments[3].Length), "/* , */");
  // Begin and End span the declaration from its first keyword to the closing brace, End being one
  // past the brace, so the semicolon lies outside.
  EXPECT_EQ(text.substr(a.Begin, a.End - a.Begin).substr(0, 5), "const");
  EXPECT_EQ(text[a.End - 1], '}');
}

struct TypeCase {
  const char* name;
  std::string declaration;  // up to and excluding " = {1};" ... the name is always x
  // Zero means the element width is unknown, as for lv_color_t.
  int bits;
  bool isSigned;
  // The type as kept by the reader: storage class, const, attributes, bounds and the name are
  // dropped, and std::array's template arguments lose their inner spaces.
  std::string typeText;
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class TypeTable : public ::testing::TestWithParam<TypeCase> {};

TEST_P(TypeTable, GivesElementWidth) {
  const TypeCase& c = GetParam();
  // Two elements complete each declaration so every type form has an initializer to read.
  SourceDeclarations d = ReadCSource(c.declaration + " = { 1, 2 };");
  const ArrayDecl& a = OnlyArray(d);
  EXPECT_EQ(a.Name, "x");
  EXPECT_EQ(a.ElementBits, c.bits);
  EXPECT_EQ(a.ElementSigned, c.isSigned);
  EXPECT_EQ(a.TypeText, c.typeText);
}

// unsigned long is read as 32 bits and plain char as signed. PROGMEM, the LVGL attribute macros, a
// GNU __attribute__ after the name and alignas before it are skipped when finding the type and the
// name.
INSTANTIATE_TEST_SUITE_P(
    Types, TypeTable,
    ::testing::Values(
        TypeCase{"uint8_t", "static const uint8_t x[]", 8, false, "uint8_t"},
        TypeCase{"unsigned_char", "const unsigned char x[2]", 8, false, "unsigned char"},
        TypeCase{"plain_char", "static char x[]", 8, true, "char"},
        TypeCase{"guint8", "static const guint8 x[]", 8, false, "guint8"},
        TypeCase{"uint16_t", "const uint16_t x[] PROGMEM", 16, false, "uint16_t"},
        TypeCase{"unsigned_short", "const unsigned short x[]", 16, false, "unsigned short"},
        TypeCase{"uint32_t", "uint32_t x[]", 32, false, "uint32_t"},
        TypeCase{"unsigned_long_is_32", "const unsigned long x[]", 32, false, "unsigned long"},
        TypeCase{"unsigned_int", "static unsigned int x[]", 32, false, "unsigned int"},
        TypeCase{"lvgl_attributes", "const LV_ATTRIBUTE_MEM_ALIGN LV_ATTRIBUTE_LARGE_CONST uint8_t x[]", 8, false,
                 "uint8_t"},
        TypeCase{"gnu_attribute", "static const guint8 x[] __attribute__ ((__aligned__ (4)))", 8, false, "guint8"},
        TypeCase{"alignas", "alignas(4) static const uint16_t x[]", 16, false, "uint16_t"},
        TypeCase{"std_array", "constexpr std::array<std::uint8_t, 2> x", 8, false, "std::array<std::uint8_t,2>"},
        TypeCase{"unknown_type", "const lv_color_t x[]", 0, false, "lv_color_t"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Bounds, KeepTextAndValue) {
  // Bounds are kept as text and, when the reader can evaluate them through the defines, as a
  // value: 64 * 64 * 3 + 1 = 12289. An empty [] gives empty text and no value, and the undefined N
  // keeps its text but has no value.
  SourceDeclarations d = ReadCSource(
      "#define GIMP_IMAGE_WIDTH (64)\n#define H 64\n"
      "static const guint8 px[GIMP_IMAGE_WIDTH * H * 3 + 1] = { 0 };\n"
      "static char cmap[256][3] = { {255, 0, 0}, {0, 255, 0} };\n"
      "unsigned char open[] = { 1 };\nunsigned char unknown[N] = { 1 };\n");
  ASSERT_EQ(d.Arrays.size(), 4u);
  EXPECT_EQ(d.Arrays[0].Bounds.at(0).Text, "GIMP_IMAGE_WIDTH * H * 3 + 1");
  EXPECT_EQ(d.Arrays[0].Bounds.at(0).Value, 64 * 64 * 3 + 1);
  ASSERT_EQ(d.Arrays[1].Bounds.size(), 2u);
  EXPECT_EQ(d.Arrays[1].Bounds[0].Value, 256);
  EXPECT_EQ(d.Arrays[1].Bounds[1].Value, 3);
  // The two-dimensional cmap flattens its nested braces into six values in row order.
  EXPECT_EQ(d.Arrays[1].Variants.at(0).Values, (std::vector<std::uint32_t>{255, 0, 0, 0, 255, 0}));
  EXPECT_EQ(d.Arrays[2].Bounds.at(0).Text, "");
  EXPECT_FALSE(d.Arrays[2].Bounds.at(0).Value);
  EXPECT_EQ(d.Arrays[3].Bounds.at(0).Text, "N");
  EXPECT_FALSE(d.Arrays[3].Bounds.at(0).Value);
}

TEST(Scalars, AreReadWithTheirValues) {
  // Each declarator of a comma list becomes its own scalar with the shared type, and an
  // initializer expression is evaluated, 2 * 35 = 70. sizeof is not evaluated, so dot_size keeps
  // only its text.
  SourceDeclarations d = ReadCSource(
      "static unsigned int width = 70;\nstatic unsigned int height = 2 * 35;\n"
      "const uint16_t dotWidth = 2, dotHeight = 3;\nconst int dot_size = sizeof(dot);\n"
      "void f(void) { int i; for (i = 0; i < 3; i++) { x = 5; } }\n");
  // Five scalars: the function's local i and the assignments inside its body are not read as
  // declarations.
  ASSERT_EQ(d.Scalars.size(), 5u);
  EXPECT_EQ(d.Scalars[0].Name, "width");
  EXPECT_EQ(d.Scalars[0].Value, 70);
  EXPECT_EQ(d.Scalars[0].TypeText, "unsigned int");
  EXPECT_EQ(d.Scalars[1].Value, 70);
  EXPECT_EQ(d.Scalars[2].Name, "dotWidth");
  EXPECT_EQ(d.Scalars[3].Name, "dotHeight");
  EXPECT_EQ(d.Scalars[3].Value, 3);
  EXPECT_EQ(d.Scalars[3].TypeText, "uint16_t");
  EXPECT_EQ(d.Scalars[4].Name, "dot_size");
  EXPECT_FALSE(d.Scalars[4].Value);
  EXPECT_EQ(d.Scalars[4].Text, "sizeof(dot)");
  // Constant looks a name up among the scalars here, and among the defines in the Defines test
  // below.
  EXPECT_EQ(d.Constant("height"), 70);
  EXPECT_TRUE(d.Arrays.empty());
}

TEST(Defines, IntegerValuesArithmeticAndText) {
  // The value text drops a trailing comment (72) but keeps parentheses ((LOGO_WIDTH *
  // LOGO_HEIGHT)) and a string's quotes. The function-like MAX gets no value. LONG, continued over
  // two splices, evaluates to 1 + 2 = 3 and reports the line it starts on, 6. EMPTY has empty
  // text.
  SourceDeclarations d = ReadCSource(
      "#define LOGO_WIDTH (96)\n#define LOGO_HEIGHT 72 /* rows */\n#define AREA (LOGO_WIDTH * LOGO_HEIGHT)\n"
      "#define NAME \"logo\"\n#define MAX(a, b) ((a) > (b) ? (a) : (b))\n#define LONG \\\n  (1 + \\\n   2)\n"
      "#define EMPTY\n");
  ASSERT_EQ(d.Defines.size(), 7u);
  EXPECT_EQ(d.Defines[0].Value, 96);
  EXPECT_EQ(d.Defines[1].Value, 72);
  EXPECT_EQ(d.Defines[1].Text, "72");
  EXPECT_EQ(d.Defines[2].Value, 96 * 72);
  EXPECT_EQ(d.Defines[2].Text, "(LOGO_WIDTH * LOGO_HEIGHT)");
  EXPECT_FALSE(d.Defines[3].Value);
  EXPECT_EQ(d.Defines[3].Text, "\"logo\"");
  EXPECT_TRUE(d.Defines[4].FunctionLike);
  EXPECT_FALSE(d.Defines[4].Value);
  EXPECT_EQ(d.Defines[5].Value, 3);
  EXPECT_EQ(d.Defines[5].Line, 6u);
  EXPECT_EQ(d.Defines[6].Text, "");
  EXPECT_EQ(d.Comments.size(), 1u);
  EXPECT_EQ(d.Constant("AREA"), 96 * 72);
}

// ---- preprocessor branches ----

TEST(Branches, IfBlocksInsideAnInitializerGiveOneVariantEach) {
  // Four #if blocks in one initializer, each comparing the same macros to different values. They
  // rule each other out, so each gives one variant, with no variant for "no block", instead of 2^4
  // combinations. The comment inside the first block yields no value.
  const std::string text =
      "const uint8_t img_map[] = {\n"
      "#if LV_COLOR_DEPTH == 1 || LV_COLOR_DEPTH == 8\n"
      "  /*Pixel format: Red: 3 bit, Green: 3 bit, Blue: 2 bit*/\n  0xe0, 0x1c,\n"
      "#endif\n"
      "#if LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP == 0\n  0x00, 0xf8, 0xe0, 0x07,\n#endif\n"
      "#if LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP != 0\n  0xf8, 0x00, 0x07, 0xe0,\n#endif\n"
      "#if LV_COLOR_DEPTH == 32\n  0x00, 0x00, 0xff, 0xff, 0x00, 0xff, 0x00, 0xff,\n#endif\n"
      "};\n";
  SourceDeclarations d = ReadCSource(text);
  const ArrayDecl& a = OnlyArray(d);
  ASSERT_EQ(a.Variants.size(), 4u);
  EXPECT_EQ(a.Variants[0].Condition, "LV_COLOR_DEPTH == 1 || LV_COLOR_DEPTH == 8");
  EXPECT_EQ(a.Variants[0].Values, (std::vector<std::uint32_t>{0xe0, 0x1c}));
  EXPECT_EQ(a.Variants[1].Condition, "LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP == 0");
  EXPECT_EQ(a.Variants[1].Values, (std::vector<std::uint32_t>{0x00, 0xf8, 0xe0, 0x07}));
  EXPECT_EQ(a.Variants[2].Values, (std::vector<std::uint32_t>{0xf8, 0x00, 0x07, 0xe0}));
  EXPECT_EQ(a.Variants[3].Condition, "LV_COLOR_DEPTH == 32");
  EXPECT_EQ(a.Variants[3].Values.size(), 8u);
  // Every literal here is four characters, "0xNN", so reading four hex characters at each offset
  // must give back that value.
  for (const ArrayVariant& v : a.Variants)
    for (std::size_t i = 0; i < v.Values.size(); ++i)
      EXPECT_EQ(std::stoul(text.substr(v.Offsets[i], 4), nullptr, 16), v.Values[i]);
  // The declaration itself lies outside any #if, so it carries no condition.
  EXPECT_EQ(a.Condition, "");
}

TEST(Branches, ElseAndElifAndSharedValues) {
  // An #if / #elif / #else chain: the #elif's variant is written with only its own condition B,
  // and the #else negates every earlier condition together, !(A || B). The values 1 and 6 outside
  // the chain appear in every variant.
  SourceDeclarations d = ReadCSource(
      "const unsigned char x[] = {\n  1,\n#if A\n  2,\n#elif B\n  3,\n#else\n  4,\n#ifdef C\n  5,\n#endif\n#endif\n  "
      "6\n};\n");
  const ArrayDecl& a = OnlyArray(d);
  // The #ifdef C inside the #else has a configuration without C as well.
  ASSERT_EQ(a.Variants.size(), 4u);
  EXPECT_EQ(a.Variants[0].Condition, "A");
  EXPECT_EQ(a.Variants[0].Values, (std::vector<std::uint32_t>{1, 2, 6}));
  EXPECT_EQ(a.Variants[1].Condition, "B");
  EXPECT_EQ(a.Variants[1].Values, (std::vector<std::uint32_t>{1, 3, 6}));
  EXPECT_EQ(a.Variants[2].Condition, "!(A || B) && defined(C)");
  EXPECT_EQ(a.Variants[2].Values, (std::vector<std::uint32_t>{1, 4, 5, 6}));
  EXPECT_EQ(a.Variants[3].Condition, "!(A || B) && !defined(C)");
  EXPECT_EQ(a.Variants[3].Values, (std::vector<std::uint32_t>{1, 4, 6}));
}

// One variant per configuration of the #if blocks, each holding every value that
// configuration compiles: independent blocks combine, a lone #if has its false side, blocks
// that rule each other out (LVGL's) do not combine, and the offsets stay the literals'.
struct ConfigurationCase {
  const char* name;
  std::string body;  // the initializer's inside
  // Expected condition text and values of each variant, in the order the reader lists them.
  std::vector<std::pair<std::string, std::vector<std::uint32_t>>> variants;
};

void PrintTo(const ConfigurationCase& c, std::ostream* os) { *os << c.name; }

class ConfigurationTable : public ::testing::TestWithParam<ConfigurationCase> {};

TEST_P(ConfigurationTable, OneVariantPerConfiguration) {
  const ConfigurationCase& c = GetParam();
  const std::string text = "const uint8_t x[] = {\n" + c.body + "};\n";
  SourceDeclarations d = ReadCSource(text);
  const ArrayDecl& a = OnlyArray(d);
  ASSERT_EQ(a.Variants.size(), c.variants.size());
  for (std::size_t i = 0; i < c.variants.size(); ++i) {
    EXPECT_EQ(a.Variants[i].Condition, c.variants[i].first) << i;
    EXPECT_EQ(a.Variants[i].Values, c.variants[i].second) << i;
    ASSERT_EQ(a.Variants[i].Offsets.size(), a.Variants[i].Values.size());
    for (std::size_t k = 0; k < a.Variants[i].Values.size(); ++k)
      EXPECT_EQ(std::stoul(text.substr(a.Variants[i].Offsets[k], 2)), a.Variants[i].Values[k]) << i << " " << k;
  }
  // Every case stays under the cap, so no configuration is left out.
  EXPECT_EQ(a.ConfigurationsLeftOut, 0u);
}

// A lone #if gives A and !A. Independent blocks multiply to four, their conditions joined with &&
// in block order, #ifdef written as defined(A) and #else as !(B > 2). D == 16 and D == 32 rule
// each other out and give two variants. The same condition twice is not merged: the text stays "A
// && A", and only the two consistent configurations remain.
INSTANTIATE_TEST_SUITE_P(Branches, ConfigurationTable,
                         ::testing::Values(
                             ConfigurationCase{
                                 "loneIf", "10,\n#if A\n11,\n#endif\n12\n", {{"A", {10, 11, 12}}, {"!A", {10, 12}}}},
                             ConfigurationCase{"independentBlocks",
                                               "10,\n#ifdef A\n11,\n#endif\n#if B > 2\n12,\n#else\n13,\n#endif\n",
                                               {{"defined(A) && B > 2", {10, 11, 12}},
                                                {"defined(A) && !(B > 2)", {10, 11, 13}},
                                                {"!defined(A) && B > 2", {10, 12}},
                                                {"!defined(A) && !(B > 2)", {10, 13}}}},
                             ConfigurationCase{"exclusiveBlocks",
                                               "#if D == 16\n11, 12,\n#endif\n#if D == 32\n13, 14,\n#endif\n",
                                               {{"D == 16", {11, 12}}, {"D == 32", {13, 14}}}},
                             ConfigurationCase{"sameConditionTwice",
                                               "#if A\n11,\n#endif\n20,\n#if A\n12,\n#endif\n",
                                               {{"A && A", {11, 20, 12}}, {"!A && !A", {20}}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Configurations multiply: 2^10 here. The first 64 are read and the rest counted, so that the
// listing can say so.
TEST(Branches, ConfigurationsPastTheCapAreCounted) {
  std::string body;
  // Ten independent #ifdef blocks, each holding one distinct value from 10 to 19.
  for (int i = 0; i < 10; ++i) body += "#ifdef F" + std::to_string(i) + "\n" + std::to_string(10 + i) + ",\n#endif\n";
  SourceDeclarations d = ReadCSource("const uint8_t x[] = {\n" + body + "};\n");
  const ArrayDecl& a = OnlyArray(d);
  EXPECT_EQ(a.Variants.size(), 64u);
  EXPECT_EQ(a.ConfigurationsLeftOut, 1024u - 64u);
  // The first variant takes every block's true side, so it holds all ten values.
  EXPECT_EQ(a.Variants[0].Values.size(), 10u);
}

TEST(Branches, DeclarationsInBranchesAreAlternatives) {
  // An include guard wraps the whole text; BIG chooses between two logo arrays and two LOGO_WIDTH
  // defines. The __GNUC__ branches split only the declaration's head, and the shared initializer
  // after #endif is expected to give a single px with no condition.
  SourceDeclarations d = ReadCSource(
      "#ifndef LOGO_H\n#define LOGO_H\n"
      "#ifdef BIG\n#define LOGO_WIDTH 64\nconst uint8_t logo[] = { 1, 2 };\n#else\n#define LOGO_WIDTH 32\n"
      "const uint8_t logo[] = { 3 };\n#endif\n"
      "#ifdef __GNUC__\nstatic const guint8 px[] __attribute__ ((__aligned__ (4))) =\n#else\n"
      "static const guint8 px[] =\n#endif\n{ \"\\001\\002\" };\n"
      "#endif /* LOGO_H */\n");
  ASSERT_EQ(d.Arrays.size(), 3u);
  EXPECT_EQ(d.Arrays[0].Condition, "defined(BIG)");
  EXPECT_EQ(d.Arrays[1].Condition, "!defined(BIG)");
  EXPECT_EQ(d.Arrays[1].Variants.at(0).Values, (std::vector<std::uint32_t>{3}));
  ASSERT_EQ(d.Defines.size(), 3u);
  EXPECT_EQ(d.Defines[0].Condition, "") << "an include guard is no alternative";
  EXPECT_EQ(d.Defines[1].Condition, "defined(BIG)");
  EXPECT_EQ(d.Defines[2].Condition, "!defined(BIG)");
  EXPECT_EQ(d.Arrays[2].Name, "px");
  EXPECT_EQ(d.Arrays[2].Condition, "");
  EXPECT_EQ(d.Arrays[2].Variants.at(0).Values, (std::vector<std::uint32_t>{1, 2}));
  // Neither the two logo arrays nor the split declaration head is reported as a problem.
  EXPECT_TRUE(d.Problems.empty());
}

// ---- structs ----

TEST(Structs, DesignatedNestedAndPointerFields) {
  // logo uses flat designators such as .header.w, while v9 nests .header = { ... }, which must
  // read the same as .header.magic and .header.w. A bare name such as logo_map goes to Identifier,
  // and an expression that cannot be evaluated keeps its Text. The cast with &logo_map[0] still
  // resolves to logo_map.
  SourceDeclarations d = ReadCSource(
      "const uint8_t logo_map[] = { 1, 2, 3, 4 };\n"
      "const lv_img_dsc_t logo = {\n  .header.cf = LV_IMG_CF_TRUE_COLOR,\n  .header.always_zero = 0,\n"
      "  .header.w = 96,\n  .header.h = 72,\n  .data_size = 6912 * LV_COLOR_SIZE / 8,\n  .data = logo_map,\n};\n"
      "const lv_image_dsc_t v9 = {\n  .header = {\n    .magic = LV_IMAGE_HEADER_MAGIC,\n    .w = 2,\n  },\n"
      "  .data = (const uint8_t *)&logo_map[0],\n};\n");
  ASSERT_EQ(d.Structs.size(), 2u);
  const StructDecl& s = d.Structs[0];
  EXPECT_EQ(s.Name, "logo");
  EXPECT_EQ(s.TypeText, "lv_img_dsc_t");
  ASSERT_EQ(s.Fields.size(), 6u);
  EXPECT_EQ(s.Fields[0].Designator, ".header.cf");
  EXPECT_EQ(s.Fields[0].Identifier, "LV_IMG_CF_TRUE_COLOR");
  EXPECT_EQ(s.Fields[2].Designator, ".header.w");
  // MemberName is the last part of the designator.
  EXPECT_EQ(s.Fields[2].MemberName, "w");
  EXPECT_EQ(s.Fields[2].Value, 96);
  EXPECT_EQ(s.Fields[4].Text, "6912 * LV_COLOR_SIZE / 8");
  EXPECT_EQ(s.Fields[5].Identifier, "logo_map");
  const StructDecl& v9 = d.Structs[1];
  // v9's nested header contributes two fields and .data a third.
  ASSERT_EQ(v9.Fields.size(), 3u);
  EXPECT_EQ(v9.Fields[0].Designator, ".header.magic");
  EXPECT_EQ(v9.Fields[1].Designator, ".header.w");
  EXPECT_EQ(v9.Fields[1].Value, 2);
  EXPECT_EQ(v9.Fields[2].Identifier, "logo_map");
}

TEST(Structs, PositionalWithNestedStringTakesMemberNames) {
  // An anonymous struct type defined in the declaration: positional values take the member names
  // in order, and the string value becomes an array named after struct and member. Its bound, 2 *
  // 1 * 3 + 1 = 7, comes from the member declaration.
  const std::string text =
      "static const struct {\n  guint  width;\n  guint  height;\n  guint  bytes_per_pixel;\n"
      "  guint8 pixel_data[2 * 1 * 3 + 1];\n} gimp_image = {\n  2, 1, 3,\n  \"\\377\\000\\000\\000\\377\\000\",\n};\n";
  SourceDeclarations d = ReadCSource(text);
  ASSERT_EQ(d.Structs.size(), 1u);
  const StructDecl& s = d.Structs[0];
  EXPECT_EQ(s.Name, "gimp_image");
  ASSERT_EQ(s.Fields.size(), 4u);
  EXPECT_EQ(s.Fields[0].MemberName, "width");
  EXPECT_EQ(s.Fields[0].Value, 2);
  EXPECT_EQ(s.Fields[2].MemberName, "bytes_per_pixel");
  EXPECT_EQ(s.Fields[2].Value, 3);
  // ArrayIndex and ParentStruct link the field and the array in both directions.
  ASSERT_EQ(s.Fields[3].ArrayIndex, 0);
  const ArrayDecl& a = d.Arrays.at(0);
  EXPECT_EQ(a.Name, "gimp_image.pixel_data");
  EXPECT_EQ(a.ParentStruct, 0);
  EXPECT_TRUE(a.FromString);
  EXPECT_EQ(a.ElementBits, 8);
  EXPECT_EQ(a.Bounds.at(0).Value, 7);
  EXPECT_EQ(a.Variants.at(0).Values, (std::vector<std::uint32_t>{255, 0, 0, 0, 255, 0}));
  // The fifth byte's offset points at its \377 escape inside the struct's string.
  EXPECT_EQ(text.substr(a.Variants[0].Offsets[4], 4), "\\377");
}

TEST(Structs, CastBeforeStringAndNestedBracedArray) {
  // With no member list, fields are counted by position: the comments between values are skipped,
  // 24 + 6 gives 30, and a cast before the string still yields an array. A nested brace list in
  // tImage becomes an array named with the struct name and its position, img.[0].
  SourceDeclarations d = ReadCSource(
      "static const GdkPixdata dot = {\n  0x47646b50, /* Pixbuf magic: 'GdkP' */\n  24 + 6, /* header length */\n"
      "  0x1010001, 6, 2, 1,\n  (guint8*) \"\\377\\0\\0\\0\\377\\0\",\n};\n"
      "const tImage img = { { 0x01, 0x02 }, 2, 1 };\n");
  ASSERT_EQ(d.Structs.size(), 2u);
  const StructDecl& s = d.Structs[0];
  // Seven fields: the magic number, 30, 0x1010001, 6, 2, 1 and the string.
  ASSERT_EQ(s.Fields.size(), 7u);
  EXPECT_EQ(s.Fields[0].Value, 0x47646b50);
  EXPECT_EQ(s.Fields[1].Value, 30);
  EXPECT_EQ(s.Fields[4].Value, 2);
  ASSERT_GE(s.Fields[6].ArrayIndex, 0);
  EXPECT_EQ(d.Arrays[static_cast<std::size_t>(s.Fields[6].ArrayIndex)].Variants.at(0).Values,
            (std::vector<std::uint32_t>{255, 0, 0, 0, 255, 0}));
  const StructDecl& t = d.Structs[1];
  ASSERT_EQ(t.Fields.size(), 3u);
  ASSERT_GE(t.Fields[0].ArrayIndex, 0);
  EXPECT_EQ(d.Arrays[static_cast<std::size_t>(t.Fields[0].ArrayIndex)].Name, "img.[0]");
  EXPECT_EQ(d.Arrays[static_cast<std::size_t>(t.Fields[0].ArrayIndex)].Variants.at(0).Values,
            (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(t.Fields[1].Value, 2);
}

TEST(Arrays, BracedStringIsTheBytesOnlyAlone) {
  // A string alone in braces gives its bytes. Beside a number, the string's bytes join the numbers
  // as elements, and 0x300 keeps its full value even though guint8 is eight bits wide.
  SourceDeclarations d = ReadCSource("guint8 a[] = { \"\\001\\002\" };\nguint8 b[] = { 0x300, \"\\001\" };\n");
  ASSERT_EQ(d.Arrays.size(), 2u);
  EXPECT_TRUE(d.Arrays[0].FromString);
  EXPECT_EQ(d.Arrays[0].Variants.at(0).Values, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_FALSE(d.Arrays[1].FromString) << "a number beside the string: not a string's bytes";
  EXPECT_EQ(d.Arrays[1].Variants.at(0).Values, (std::vector<std::uint32_t>{0x300, 1}));
}

TEST(Arrays, OfStrings) {
  SourceDeclarations d = ReadCSource(
      "/* XPM */\nstatic const char * const dot_xpm[] = {\n\"2 1 2 1\",\n\"r c #FF0000\", \"g c #00FF00\",\n"
      "/* pixels */\n\"rg\"\n};\n");
  const ArrayDecl& a = OnlyArray(d);
  EXPECT_TRUE(a.PointerElements);
  ASSERT_EQ(a.Strings.size(), 4u);
  EXPECT_EQ(a.Strings[0].Bytes, "2 1 2 1");
  EXPECT_EQ(a.Strings[0].Line, 3u);
  EXPECT_EQ(a.Strings[3].Bytes, "rg");
  EXPECT_EQ(a.Variants.at(0).Values.size(), 0u);
}

TEST(Arrays, SeveralInOneFileAndInsideNamespacesAndFunctions) {
  // Arrays are found inside namespace and extern "C" blocks and as static locals in a function
  // body. The pointer array's two names cannot be evaluated, so both count as non-constant. A
  // struct type definition with no initializer gives no array, and c after it is still read.
  SourceDeclarations d = ReadCSource(
      "namespace art {\nextern \"C\" {\nconst uint8_t a[] = { 1 };\n}\n}\n"
      "void draw() { static const uint16_t b[] = { 2, 3 }; show(b); }\n"
      "const unsigned char* allArray[2] = { a, b };\n"
      "struct Pt { int x, y; };\nconst uint8_t c[] = { 4 };\n");
  ASSERT_EQ(d.Arrays.size(), 4u);
  EXPECT_EQ(d.Arrays[0].Name, "a");
  EXPECT_EQ(d.Arrays[1].Name, "b");
  EXPECT_EQ(d.Arrays[1].ElementBits, 16);
  EXPECT_EQ(d.Arrays[2].Name, "allArray");
  EXPECT_EQ(d.Arrays[2].NonConstant, 2u);
  EXPECT_EQ(d.Arrays[3].Name, "c");
}

// ---- line splices and line ends ----

// The same declarations written with splices (a backslash before the line break) inside
// tokens, at the end of // comments and in directives, and with CR, LF or CR LF line ends.
// Every value must be read, and its offset must point at the first character of its literal
// in the text as written (the windows select the literal there), lines counted as written.
struct SpliceCase {
  const char* name;
  std::string text;
};

void PrintTo(const SpliceCase& c, std::ostream* os) { *os << c.name; }

class SpliceTable : public ::testing::TestWithParam<SpliceCase> {};

TEST_P(SpliceTable, ValuesOffsetsAndLinesAsWritten) {
  const std::string& text = GetParam().text;
  SourceDeclarations d = ReadCSource(text);
  // gtest evaluates the streamed message only when the check fails, so front() is called only when
  // some problem was reported.
  EXPECT_TRUE(d.Problems.empty()) << d.Problems.front();
  ASSERT_EQ(d.Arrays.size(), 1u) << "the comment's splice must not swallow the array";
  const ArrayDecl& a = d.Arrays[0];
  EXPECT_EQ(a.Name, "logo");
  EXPECT_EQ(a.Line, 6u);
  EXPECT_EQ(d.Constant("LOGO_WIDTH"), 2);
  // LOGO_HEIGHT's value, 1 and 7 joined by a splice, reads as 17.
  EXPECT_EQ(d.Constant("LOGO_HEIGHT"), 17);
  ASSERT_EQ(a.Variants.size(), 1u);
  const ArrayVariant& v = a.Variants[0];
  EXPECT_EQ(v.Values, (std::vector<std::uint32_t>{0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc}));
  // The first and fourth literals are split by a splice, so only their text before the backslash
  // is checked.
  const char* firsts[] = {"0x1", "0x34", "0x56", "0x7", "0x9a", "0xbc"};
  ASSERT_EQ(v.Offsets.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(text.substr(v.Offsets[i], std::strlen(firsts[i])), firsts[i]) << i;
  EXPECT_EQ(text.substr(a.Begin, 5), "const");
  EXPECT_EQ(text[a.End - 1], '}');
  ASSERT_EQ(d.Comments.size(), 1u);
  EXPECT_EQ(d.Comments[0].Line, 4u);
  const std::string_view comment = std::string_view(text).substr(d.Comments[0].Offset, d.Comments[0].Length);
  EXPECT_TRUE(comment.starts_with("// spliced")) << comment;
  // Trailing CRs are trimmed first, so whether or not the comment's span includes a CR end, its
  // text from 0x99 must be exactly "0x99,"; that literal belongs to the comment and is no value.
  EXPECT_EQ(comment.substr(0, comment.find_last_not_of('\r') + 1).substr(comment.find("0x99")), "0x99,") << comment;
}

std::string WithLineEnds(std::string text, const std::string& end) {
  std::string out;
  // Every LF becomes the given end; the text is taken by value and left unchanged.
  for (char c : text) out += c == '\n' ? end : std::string(1, c);
  return out;
}

// LOGO_HEIGHT's value (lines 2 and 3) is spliced in two; the // comment on line 4 is spliced
// into line 5; the array on line 6 has its first and fourth literals split by splices.
const std::string kSpliced =
    "#define LOGO_WIDTH 2\n"
    "#define LOGO_HEIGHT 1\\\n7\n"
    "// spliced \\\nstill the comment 0x99,\n"
    "const uint8_t logo[] = {0x1\\\n2, 0x34, 0x56, 0x7\\\n8, 0x9a, 0xbc};\n";

// The same declarations with three kinds of line end.
INSTANTIATE_TEST_SUITE_P(Spliced, SpliceTable,
                         ::testing::Values(SpliceCase{"lf", kSpliced},
                                           SpliceCase{"crlf", WithLineEnds(kSpliced, "\r\n")},
                                           SpliceCase{"cr", WithLineEnds(kSpliced, "\r")}),
                         [](const auto& info) { return std::string(info.param.name); });

// No splice and no lone CR: the text is read where it is (the offsets are its own).
TEST(LineEnds, CrOnlyDefinesAndArraysAreRead) {
  const std::string text = "#define A_WIDTH 3\r#define A_HEIGHT 1\r// x\rconst uint8_t a[] = { 1, 2, 3 };\r";
  SourceDeclarations d = ReadCSource(text);
  ASSERT_EQ(d.Arrays.size(), 1u);
  EXPECT_EQ(d.Arrays[0].Line, 4u);
  EXPECT_EQ(d.Constant("A_WIDTH"), 3);
  EXPECT_EQ(text.substr(d.Arrays[0].Variants.at(0).Offsets.at(2), 1), "3");
}

// ---- damaged input ----

struct DamagedCase {
  const char* name;
  std::string text;
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class DamagedTable : public ::testing::TestWithParam<DamagedCase> {};

// Damaged input must report at least one problem. Any array still read must end within the text,
// with one offset per value and each offset below the text's size.
TEST_P(DamagedTable, IsReportedAndKeepsOffsetsInsideTheText) {
  const DamagedCase& c = GetParam();
  SourceDeclarations d = ReadCSource(c.text);
  EXPECT_FALSE(d.Problems.empty());
  for (const ArrayDecl& a : d.Arrays) {
    EXPECT_LE(a.End, c.text.size());
    for (const ArrayVariant& v : a.Variants) {
      ASSERT_EQ(v.Values.size(), v.Offsets.size());
      for (std::uint32_t o : v.Offsets) EXPECT_LT(o, c.text.size());
    }
  }
}

// Unterminated initializer, comment and string; a semicolon before the closing brace; and an
// #endif or #if with no partner.
INSTANTIATE_TEST_SUITE_P(
    Damaged, DamagedTable,
    ::testing::Values(DamagedCase{"unterminated_initializer", "const uint8_t a[] = { 1, 2,"},
                      DamagedCase{"unterminated_comment", "const uint8_t a[] = { 1 }; /* never closed"},
                      DamagedCase{"unterminated_string", "char s[] = \"abc"},
                      DamagedCase{"missing_brace_before_semicolon", "uint8_t a[] = { 1, 2 ; uint8_t b[] = {3};"},
                      DamagedCase{"endif_without_if", "#endif\nuint8_t a[] = {1};"},
                      DamagedCase{"if_without_endif", "#if X\nuint8_t a[] = {1};"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
