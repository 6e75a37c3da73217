// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::csource {

/// The declaration styles a picture can be written in.
enum class SourceLayout {
  Plain,  ///< #define NAME_WIDTH / NAME_HEIGHT / NAME_STRIDE, a size comment, a typed array
  Xxd,    ///< what `xxd -i` writes: unsigned char NAME[] and unsigned int NAME_len
  Lvgl,   ///< LVGL v9: NAME_map[] and a const lv_image_dsc_t NAME descriptor
  Xbm,    ///< X11 bitmap: #define NAME_width / NAME_height and NAME_bits[]
};

/// Every layout, in the order the help lists them.
std::span<const SourceLayout> AllSourceLayouts();
/// "plain", "xxd", "lvgl", "xbm".
std::string_view SourceLayoutName(SourceLayout layout);
/// The layout named name (exact, lower case), or nothing.
std::optional<SourceLayout> FindSourceLayout(std::string_view name);

/// The elements of an encoded picture and what they mean.
struct EncodedPicture {
  std::string FormatName;  ///< the pixel format's contract name ("rgb888", "mono-lsb", ...)
  int BitsPerPixel = 0;    ///< of that format
  int Width = 0;           ///< pixels, >= 1
  int Height = 0;          ///< pixels, >= 1
  int StrideBytes = 0;     ///< bytes from one row's start to the next (padding included)
  int PaletteEntries = 0;  ///< B, G, R, A entries inside Elements before the rows (LVGL's indexed maps)
  /// The colours of an indexed picture whose palette is an array of its own, NAME_palette
  /// (plain and xxd layouts), each R | G << 8 | B << 16 | A << 24; written as R, G, B, A bytes.
  std::vector<std::uint32_t> Palette;
  int ElementBits = 8;                  ///< 8, 16 or 32: the width of one array element
  std::vector<std::uint32_t> Elements;  ///< values below 2^ElementBits
  /// LVGL's colour format (LV_COLOR_FORMAT_...) when FormatName has none of its own
  /// (RGB565A8, ARGB8888_PREMULTIPLIED) or when it differs from the format's usual one.
  std::string LvglColorFormat;
  bool LvglCompressed = false;  ///< the map is a compressed LVGL map (flags LV_IMAGE_FLAGS_COMPRESSED)
};

/// How the values are spelled.
struct SourceStyle {
  std::string Name = "image";  ///< a C identifier; the array and the defines derive from it
  int ValuesPerLine = 0;       ///< >= 1, or 0 for the layout's own (12; LVGL one row a line)
  bool UpperCaseHex = false;   ///< 0xAB instead of 0xab (the xxd layout writes 0XAB, as xxd -u)
};

/// Takes the text of a source piece by piece, in order; may raise to stop the writing.
using TextSink = std::function<void(std::string_view piece)>;

/// Writes encoded pictures as C source in one layout.
///
/// The plain layout keeps to what Quorvel's [ Compile ] scan reads: every value is followed by
/// a comma, and no comma, "}" or "0x" appears outside the values (names holding "0x" are
/// refused by Check), so an rgb888 picture written this way compiles to exactly its bytes.
class SourceWriter {
 public:
  SourceWriter(SourceLayout layout, SourceStyle style);

  /// Why this writer cannot write the picture (empty when it can): a name that is no C
  /// identifier, a format the layout has no name for (LVGL, XBM), an element width the layout
  /// does not use.
  std::string Check(const EncodedPicture& picture) const;

  /// The source text. Assumes Check(picture) is empty.
  std::string Write(const EncodedPicture& picture) const;

  /// The same text handed to sink in pieces of about a megabyte, never held whole: a picture
  /// of 64 Mi pixels is over a gigabyte of text.
  void Write(const EncodedPicture& picture, const TextSink& sink) const;

  /// The LVGL v9 colour format (LV_COLOR_FORMAT_...) of a pixel format, or empty when LVGL
  /// has none with the same memory layout.
  static std::string_view LvglColorFormat(std::string_view formatName);

 private:
  /// Values as hexadecimal literals: perLine a line, or (perLine 0) the first leadingElements
  /// 16 a line and then rowElements a line.
  /// With a sink, out is handed to it and emptied whenever it has grown to a piece.
  void WriteValues(std::string& out, std::span<const std::uint32_t> values, int elementBits, std::size_t perLine,
                   std::size_t leadingElements, std::size_t rowElements, std::string_view indent, bool commaAfterLast,
                   std::string_view separator, const TextSink* sink) const;
  /// The picture's elements, as the style and layout line them up.
  void WriteElements(std::string& out, const EncodedPicture& picture, std::string_view indent, bool commaAfterLast,
                     std::string_view separator, const TextSink* sink) const;
  /// Write's text into out, or through sink when there is one.
  void WriteTo(std::string& out, const EncodedPicture& picture, const TextSink* sink) const;
  static std::vector<std::uint32_t> PaletteBytes(const EncodedPicture& picture);

  SourceLayout layout_;
  SourceStyle style_;
};

/// A C identifier made from a file name as xxd makes it: the name without its folder and
/// extension, every character that is no letter or digit turned into '_', "img_" before a
/// leading digit. "0x" is split ("0_x") so that the name never opens a literal for
/// [ Compile ]; "_img" after a name IsReservedWord ("default" gives "default_img"). "image"
/// when nothing is left.
std::string IdentifierFromFileName(std::string_view fileName);

/// Whether a C or C++ compiler refuses name as an array's name: a keyword of C23 or C++20
/// (alternative tokens such as "and" included, and GNU C's), or a type name of <stdint.h>.
bool IsReservedWord(std::string_view name);

/// Whether text is a C identifier: a letter or '_' first, then letters, digits and '_'.
bool IsCIdentifier(std::string_view text);

}  // namespace quorvel::csource
