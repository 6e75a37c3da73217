// SPDX-License-Identifier: GPL-3.0-or-later
#include "SourceWriter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace quorvel::csource {

namespace {

// This order is the order AllSourceLayouts hands the layouts out and the order FindSourceLayout
// tries them.
constexpr SourceLayout kLayouts[] = {SourceLayout::Plain, SourceLayout::Xxd, SourceLayout::Lvgl, SourceLayout::Xbm};

/// The LVGL v9 colour formats whose bytes are laid out exactly as one of ours.
struct LvglFormat {
  std::string_view Ours;
  std::string_view Lvgl;
};
// Looked up by a linear search, first match wins. The table's order is also the order of the names
// listed in Check's LVGL refusal.
constexpr LvglFormat kLvglFormats[] = {
    {"bgr888", "LV_COLOR_FORMAT_RGB888"},      // LVGL's RGB888 is B, G, R in memory
    {"bgra8888", "LV_COLOR_FORMAT_ARGB8888"},  // B, G, R, A in memory
    {"rgb565", "LV_COLOR_FORMAT_RGB565"},      // little-endian pairs
    {"bgrx8888", "LV_COLOR_FORMAT_XRGB8888"},  // B, G, R, X in memory
    {"argb8565", "LV_COLOR_FORMAT_ARGB8565"},  // RGB565 low byte, high byte, then alpha
    {"gray8", "LV_COLOR_FORMAT_L8"},          {"alpha1", "LV_COLOR_FORMAT_A1"},   {"alpha2", "LV_COLOR_FORMAT_A2"},
    {"alpha4", "LV_COLOR_FORMAT_A4"},         {"alpha8", "LV_COLOR_FORMAT_A8"},   {"indexed1", "LV_COLOR_FORMAT_I1"},
    {"indexed2", "LV_COLOR_FORMAT_I2"},       {"indexed4", "LV_COLOR_FORMAT_I4"}, {"indexed8", "LV_COLOR_FORMAT_I8"},
};

/// Two hexadecimal digits per byte value, in both cases.
struct HexPairs {
  // Entry 2 * v holds the two digits of byte v: for 0xAB, lower gives "ab" and upper gives "AB".
  std::array<char, 512> lower{};
  std::array<char, 512> upper{};
  constexpr HexPairs() {
    constexpr char lowerDigits[] = "0123456789abcdef";
    constexpr char upperDigits[] = "0123456789ABCDEF";
    for (int v = 0; v < 256; ++v) {
      lower[2 * v] = lowerDigits[v >> 4];
      lower[2 * v + 1] = lowerDigits[v & 15];
      upper[2 * v] = upperDigits[v >> 4];
      upper[2 * v + 1] = upperDigits[v & 15];
    }
  }
};
// Built at compile time, so WriteValues copies two characters per byte instead of formatting
// numbers.
constexpr HexPairs kHexPairs;

/// The size of the pieces a streamed text is handed out in.
constexpr std::size_t kPieceChars = std::size_t{1} << 20;

// Each char goes to std::toupper through unsigned char, since a negative value other than EOF is
// undefined there.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// Finds "0x" or "0X" anywhere in the text, as in "img0x1". A text shorter than two characters
// never matches.
bool HoldsHexPrefix(std::string_view text) {
  for (std::size_t i = 1; i < text.size(); ++i)
    if (text[i - 1] == '0' && (text[i] == 'x' || text[i] == 'X')) return true;
  return false;
}

// Any width other than 8 or 16 gives uint32_t; Check keeps widths to 8, 16 or 32.
std::string_view ElementType(int elementBits) {
  return elementBits == 8 ? "uint8_t" : elementBits == 16 ? "uint16_t" : "uint32_t";
}

// Row bits rounded up to whole bytes: 10 pixels at 1 bit give (10 + 7) / 8 = 2.
std::size_t PackedRowBytes(const EncodedPicture& picture) {
  return (static_cast<std::size_t>(picture.Width) * picture.BitsPerPixel + 7) / 8;
}

// Element count times element bytes: 100 elements of 16 bits make 200.
std::size_t PayloadBytes(const EncodedPicture& picture) {
  return picture.Elements.size() * static_cast<std::size_t>(picture.ElementBits / 8);
}

// Words a C or C++ compiler will not take as the name of an array: the keywords of C23 and
// C++20 (alternative tokens and GNU's asm and typeof included), the names reserved for the C
// language's own keywords, and the type names of <stdint.h>, which the plain layout includes.
constexpr std::string_view kReservedWords[] = {
    // C23
    "alignas", "alignof", "auto", "bool", "break", "case", "char", "const", "constexpr", "continue", "default", "do",
    "double", "else", "enum", "extern", "false", "float", "for", "goto", "if", "inline", "int", "long", "nullptr",
    "register", "restrict", "return", "short", "signed", "sizeof", "static", "static_assert", "struct", "switch",
    "thread_local", "true", "typedef", "typeof", "typeof_unqual", "union", "unsigned", "void", "volatile", "while",
    "_Alignas", "_Alignof", "_Atomic", "_BitInt", "_Bool", "_Complex", "_Decimal128", "_Decimal32", "_Decimal64",
    "_Generic", "_Imaginary", "_Noreturn", "_Pragma", "_Static_assert", "_Thread_local", "asm", "__asm__",
    "__attribute__", "__extension__", "__typeof__", "__inline__", "__restrict__", "__volatile__", "__const__",
    "__signed__", "__label__", "__int128", "__builtin_va_list",
    // C++20 beyond C's
    "and", "and_eq", "bitand", "bitor", "catch", "char8_t", "char16_t", "char32_t", "class", "compl", "concept",
    "consteval", "constinit", "const_cast", "co_await", "co_return", "co_yield", "decltype", "delete", "dynamic_cast",
    "explicit", "export", "friend", "mutable", "namespace", "new", "noexcept", "not", "not_eq", "operator", "or",
    "or_eq", "private", "protected", "public", "reinterpret_cast", "requires", "static_cast", "template", "this",
    "throw", "try", "typeid", "typename", "using", "virtual", "wchar_t", "xor", "xor_eq",
    // <stdint.h>
    "int8_t", "int16_t", "int32_t", "int64_t", "uint8_t", "uint16_t", "uint32_t", "uint64_t", "int_least8_t",
    "int_least16_t", "int_least32_t", "int_least64_t", "uint_least8_t", "uint_least16_t", "uint_least32_t",
    "uint_least64_t", "int_fast8_t", "int_fast16_t", "int_fast32_t", "int_fast64_t", "uint_fast8_t", "uint_fast16_t",
    "uint_fast32_t", "uint_fast64_t", "intptr_t", "uintptr_t", "intmax_t", "uintmax_t"};

}  // namespace

// A linear, case-sensitive search: "Int" is not reserved.
bool IsReservedWord(std::string_view name) {
  return std::find(std::begin(kReservedWords), std::end(kReservedWords), name) != std::end(kReservedWords);
}

std::span<const SourceLayout> AllSourceLayouts() { return kLayouts; }

std::string_view SourceLayoutName(SourceLayout layout) {
  switch (layout) {
    case SourceLayout::Plain:
      return "plain";
    case SourceLayout::Xxd:
      return "xxd";
    case SourceLayout::Lvgl:
      return "lvgl";
    case SourceLayout::Xbm:
      return "xbm";
  }
  return "plain";
}

// Matches the layout names exactly, so "LVGL" is not found.
std::optional<SourceLayout> FindSourceLayout(std::string_view name) {
  for (SourceLayout layout : kLayouts)
    if (SourceLayoutName(layout) == name) return layout;
  return std::nullopt;
}

// ASCII letters, digits and '_' only, not starting with a digit: "_1" passes and "1a" fails.
// Reserved words are checked separately.
bool IsCIdentifier(std::string_view text) {
  if (text.empty()) return false;
  const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!isLetter(text[0])) return false;
  return std::all_of(text.begin(), text.end(), [&](char c) { return isLetter(c) || (c >= '0' && c <= '9'); });
}

// Drops the directory and the last extension, then turns every character other than an ASCII
// letter or digit into '_'. For example, "images/logo.v2.png" becomes "logo_v2".
std::string IdentifierFromFileName(std::string_view fileName) {
  const std::size_t slash = fileName.find_last_of("/\\");
  if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  const std::size_t dot = fileName.find_last_of('.');
  // The check dot > 0 keeps a name that starts with its only dot whole: ".png" becomes "_png".
  if (dot != std::string_view::npos && dot > 0) fileName = fileName.substr(0, dot);
  std::string name;
  for (const char c : fileName) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // Breaks every "0x" as it forms, so "0x10" becomes "0_x10". No derived name then holds the
    // prefix Check refuses in the plain layout.
    if ((c == 'x' || c == 'X') && !name.empty() && name.back() == '0') name += '_';
    name += keep ? c : '_';
  }
  // Names made only of underscores, such as "---.png", fall back to "image".
  if (name.empty() || name.find_first_not_of('_') == std::string::npos) return "image";
  // A leading digit is not allowed in C identifiers, so "1.png" becomes "img_1".
  if (name[0] >= '0' && name[0] <= '9') name.insert(0, "img_");
  // default.png, class.png: a compiler takes no keyword for a name.
  if (IsReservedWord(name)) name += "_img";
  return name;
}

// An empty view means the format has no LVGL counterpart; Check and WriteTo both read it that way.
std::string_view SourceWriter::LvglColorFormat(std::string_view formatName) {
  for (const LvglFormat& f : kLvglFormats)
    if (f.Ours == formatName) return f.Lvgl;
  return {};
}

SourceWriter::SourceWriter(SourceLayout layout, SourceStyle style) : layout_(layout), style_(std::move(style)) {}

// Returns the first problem found, with the name checked before the picture, or an empty string.
// Nothing here runs it for WriteTo.
std::string SourceWriter::Check(const EncodedPicture& picture) const {
  if (!IsCIdentifier(style_.Name)) return "the name '" + style_.Name + "' is no C identifier";
  if (IsReservedWord(style_.Name))
    return "the name '" + style_.Name +
           "' is a C or C++ keyword or type name, which no compiler takes for an array: "
           "choose another (such as '" +
           style_.Name + "_img')";
  if (layout_ == SourceLayout::Plain && HoldsHexPrefix(style_.Name))
    return "the name '" + style_.Name +
           "' holds \"0x\", which [ Compile ] would read as the start of a value: choose another";
  // A value of 0 passes: WriteElements reads it as 12 a line, or as LVGL's own lines in that
  // layout.
  if (style_.ValuesPerLine < 0) return "values per line must be 1 or more";
  if (picture.ElementBits != 8 && picture.ElementBits != 16 && picture.ElementBits != 32)
    return "elements are 8, 16 or 32 bits wide";
  if (picture.Width < 1 || picture.Height < 1) return "the picture is empty";
  switch (layout_) {
    case SourceLayout::Plain:
      break;
    case SourceLayout::Xxd:
      if (picture.ElementBits != 8) return "the xxd layout writes bytes: use 8-bit elements";
      break;
    case SourceLayout::Lvgl:
      if (picture.ElementBits != 8) return "LVGL maps are bytes: use 8-bit elements";
      // A picture carrying its own LVGL format name needs no entry in the table.
      if (picture.LvglColorFormat.empty() && LvglColorFormat(picture.FormatName).empty()) {
        std::string names;
        for (const LvglFormat& f : kLvglFormats) names += (names.empty() ? "" : ", ") + std::string(f.Ours);
        std::string message = "LVGL has no colour format laid out as " + picture.FormatName;
        if (picture.FormatName == "rgb888") message += " (LVGL's RGB888 stores B, G, R: that is bgr888)";
        if (picture.FormatName == "argb8888" || picture.FormatName == "rgba8888")
          message += " (LVGL's ARGB8888 stores B, G, R, A: that is bgra8888)";
        return message + "; it takes " + names;
      }
      break;
    case SourceLayout::Xbm:
      if (picture.FormatName != "mono-lsb") return "XBM holds 1-bit pixels, leftmost in the low bit: use mono-lsb";
      if (picture.ElementBits != 8) return "XBM bits are bytes: use 8-bit elements";
      // The stride must equal the packed row: a width of 10 must have a stride of 2.
      if (picture.StrideBytes != static_cast<int>(PackedRowBytes(picture)))
        return "XBM rows are padded to whole bytes only: no other stride";
      break;
  }
  return {};
}

// Appends values as hex literals. With a sink, out is handed over and cleared whenever it reaches
// kPieceChars after a line. Whatever is left stays in out for the caller. A positive perLine fixes
// the count a line; 0 gives leadingElements in lines of 16, then rowElements a line.
void SourceWriter::WriteValues(std::string& out, std::span<const std::uint32_t> values, int elementBits,
                               std::size_t perLine, std::size_t leadingElements, std::size_t rowElements,
                               std::string_view indent, bool commaAfterLast, std::string_view separator,
                               const TextSink* sink) const {
  if (values.empty()) return;
  const char* pairs = style_.UpperCaseHex ? kHexPairs.upper.data() : kHexPairs.lower.data();
  // Only the xxd layout upper-cases the prefix; the others write "0xAB" even with upper-case
  // digits.
  const char prefixX = style_.UpperCaseHex && layout_ == SourceLayout::Xxd ? 'X' : 'x';
  // Gives 2, 4 or 8 digits for 8, 16 or 32 bits.
  const int digits = elementBits / 4;

  // One value is "0x" + digits + "," + separator; a line adds the indent and the line break.
  const std::size_t valueChars = 3 + static_cast<std::size_t>(digits) + separator.size();
  // The estimate only sizes the reservation, with two lines of slack. With a sink it is capped at
  // two pieces, since out is cleared at each piece.
  const std::size_t lines = values.size() / std::max<std::size_t>(perLine > 0 ? perLine : rowElements, 1) + 2;
  const std::size_t whole = values.size() * valueChars + lines * (indent.size() + 1);
  out.reserve(out.size() + (sink ? std::min(whole, 2 * kPieceChars) : whole));
  std::size_t index = 0;
  const auto writeLine = [&](std::size_t count) {
    // Clips the last line: 25 values at 12 a line are written as 12, 12, then 1.
    count = std::min(count, values.size() - index);
    if (count == 0) return;
    out.append(indent);
    // Each value is made in a small buffer and appended at once: appending character by
    // character costs several times more.
    char buffer[64];
    for (std::size_t k = 0; k < count; ++k, ++index) {
      char* p = buffer;
      *p++ = '0';
      *p++ = prefixX;
      const std::uint32_t v = values[index];
      // Starts from the highest byte: a 16-bit 0x12AB takes shift 8 for "12", then shift 0 for
      // "ab".
      for (int shift = (digits - 2) * 4; shift >= 0; shift -= 8) {
        const char* pair = pairs + 2 * ((v >> shift) & 0xFF);
        *p++ = pair[0];
        *p++ = pair[1];
      }
      // Last means last of the whole array, not of the line; the xxd layout asks for no comma
      // there.
      const bool last = index + 1 == values.size();
      if (!last || commaAfterLast) *p++ = ',';
      // The separator goes only between values of one line, never before the line break.
      if (k + 1 < count) {
        std::memcpy(p, separator.data(), separator.size());
        p += separator.size();
      }
      out.append(buffer, static_cast<std::size_t>(p - buffer));
    }
    out += '\n';
    // Pieces break only at line ends, so a piece may pass kPieceChars by up to one line.
    if (sink && out.size() >= kPieceChars) {
      (*sink)(out);
      out.clear();
    }
  };
  if (perLine > 0) {
    while (index < values.size()) writeLine(perLine);
  } else {
    // LVGL's own lines: the palette 16 bytes a line, then one row a line.
    while (index < leadingElements) writeLine(std::min<std::size_t>(16, leadingElements - index));
    while (index < values.size()) writeLine(std::max<std::size_t>(rowElements, 1));
  }
}

// leadingElements is the palette's bytes in elements and rowElements is the stride in elements.
// For 16 palette entries in bytes, 64 leading bytes give 4 lines of 16 in LVGL's lines, followed
// by one row a line.
void SourceWriter::WriteElements(std::string& out, const EncodedPicture& picture, std::string_view indent,
                                 bool commaAfterLast, std::string_view separator, const TextSink* sink) const {
  std::size_t perLine = static_cast<std::size_t>(style_.ValuesPerLine);
  if (perLine == 0 && layout_ != SourceLayout::Lvgl) perLine = 12;
  const std::size_t elementBytes = static_cast<std::size_t>(picture.ElementBits / 8);
  WriteValues(out, picture.Elements, picture.ElementBits, perLine,
              static_cast<std::size_t>(picture.PaletteEntries) * 4 / elementBytes,
              static_cast<std::size_t>(picture.StrideBytes) / elementBytes, indent, commaAfterLast, separator, sink);
}

// Each colour becomes four values, low byte first.
std::vector<std::uint32_t> SourceWriter::PaletteBytes(const EncodedPicture& picture) {
  std::vector<std::uint32_t> bytes;
  bytes.reserve(4 * picture.Palette.size());
  for (const std::uint32_t colour : picture.Palette)
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back((colour >> shift) & 0xFF);
  return bytes;
}

std::string SourceWriter::Write(const EncodedPicture& picture) const {
  std::string out;
  WriteTo(out, picture, nullptr);
  return out;
}

// The text left after the last full piece is handed over here, unless nothing remains.
void SourceWriter::Write(const EncodedPicture& picture, const TextSink& sink) const {
  std::string out;
  WriteTo(out, picture, &sink);
  if (!out.empty()) sink(out);
}

// Headers and closing lines collect in out and reach the sink only with the next piece WriteValues
// hands over, or at the end.
void SourceWriter::WriteTo(std::string& out, const EncodedPicture& picture, const TextSink* sink) const {
  const std::string& name = style_.Name;
  const std::string width = std::to_string(picture.Width);
  const std::string height = std::to_string(picture.Height);
  const std::string stride = std::to_string(picture.StrideBytes);
  const std::string bytes = std::to_string(PayloadBytes(picture));
  switch (layout_) {
    case SourceLayout::Plain: {
      // The comments hold no comma, no "}" and no "0x": [ Compile ] counts every comma and
      // "}" as a value, and a "0" before an "x" opens one.
      const std::string upper = Upper(name);
      out += "/* " + name + ": " + width + " x " + height + " pixels in " + picture.FormatName + " (" +
             std::to_string(picture.BitsPerPixel) + " bits a pixel); rows of " + stride + " bytes; " + bytes + " bytes";
      if (!picture.Palette.empty())
        out += "; indices into " + name + "_palette: " + std::to_string(picture.Palette.size()) + " colours of R G B A";
      out += " */\n#include <stdint.h>\n\n";
      // The macros take the upper-cased name: "logo" gives LOGO_WIDTH.
      out += "#define " + upper + "_WIDTH " + width + "\n";
      out += "#define " + upper + "_HEIGHT " + height + "\n";
      out += "#define " + upper + "_STRIDE " + stride + "\n\n";
      if (!picture.Palette.empty()) {
        out += "const uint8_t " + name + "_palette[" + std::to_string(picture.Palette.size()) + "][4] = {\n";
        // Four values a line puts one colour on each line, matching the [N][4] array.
        WriteValues(out, PaletteBytes(picture), 8, 4, 0, 0, "  ", true, " ", sink);
        out += "};\n\n";
      }
      out += "const " + std::string(ElementType(picture.ElementBits)) + " " + name + "[" +
             std::to_string(picture.Elements.size()) + "] = {\n";
      WriteElements(out, picture, "  ", true, " ", sink);
      out += "};\n";
      break;
    }
    case SourceLayout::Xxd:
      if (!picture.Palette.empty()) {
        // The colours as a second dump, R G B A each: [N][4] tells a reader the alpha is there.
        out += "unsigned char " + name + "_palette[" + std::to_string(picture.Palette.size()) + "][4] = {\n";
        // Follows ValuesPerLine like the elements, 12 by default, with no comma after the last
        // value.
        WriteValues(out, PaletteBytes(picture), 8, style_.ValuesPerLine > 0 ? style_.ValuesPerLine : 12, 0, 0, "  ",
                    false, " ", sink);
        // The length counts bytes, four per colour.
        out += "};\nunsigned int " + name + "_palette_len = " + std::to_string(4 * picture.Palette.size()) + ";\n";
      }
      out += "unsigned char " + name + "[] = {\n";
      WriteElements(out, picture, "  ", false, " ", sink);
      out += "};\nunsigned int " + name + "_len = " + bytes + ";\n";
      break;
    case SourceLayout::Lvgl:
      out += "#if defined(LV_LVGL_H_INCLUDE_SIMPLE)\n#include \"lvgl.h\"\n#else\n#include \"lvgl/lvgl.h\"\n#endif\n\n";
      // Defined empty when LVGL leaves it undefined, so the map's declaration compiles either way.
      out += "#ifndef LV_ATTRIBUTE_MEM_ALIGN\n#define LV_ATTRIBUTE_MEM_ALIGN\n#endif\n\n";
      out += "static const LV_ATTRIBUTE_MEM_ALIGN uint8_t " + name + "_map[] = {\n";
      // LVGL lines use no separator: "0x12,0x34,".
      WriteElements(out, picture, "    ", true, "", sink);
      out += "};\n\nconst lv_image_dsc_t " + name + " = {\n";
      out += "    .header.magic = LV_IMAGE_HEADER_MAGIC,\n";
      // A format name the picture carries wins over the table.
      out += "    .header.cf = " +
             (picture.LvglColorFormat.empty() ? std::string(LvglColorFormat(picture.FormatName))
                                              : picture.LvglColorFormat) +
             ",\n";
      out += picture.LvglCompressed ? "    .header.flags = LV_IMAGE_FLAGS_COMPRESSED,\n" : "    .header.flags = 0,\n";
      out += "    .header.w = " + width + ",\n";
      out += "    .header.h = " + height + ",\n";
      out += "    .header.stride = " + stride + ",\n";
      out += "    .data_size = " + bytes + ",\n";
      out += "    .data = " + name + "_map,\n};\n";
      break;
    case SourceLayout::Xbm:
      // XBM macros use the name as written, not upper-cased.
      out += "#define " + name + "_width " + width + "\n";
      out += "#define " + name + "_height " + height + "\n";
      out += "static unsigned char " + name + "_bits[] = {\n";
      WriteElements(out, picture, "   ", true, " ", sink);
      out += "};\n";
      break;
  }
}

}  // namespace quorvel::csource
