// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Declarations.h"
#include "PixelImage.h"
#include "PixelLayout.h"
#include "PixelProbe.h"

namespace quorvel {

/// The format choice that draws an array as the finder found it (a whole PNG file, GIMP's
/// header characters, an XPM, or raw pixels of the found format).
inline constexpr std::string_view AutoFormat = "auto";

/// What the user picks for one array on the Arrays page. Zero width or height is "not known".
struct ArrayView {
  std::string Format;  ///< a format name of the pixel table, or AutoFormat
  int Width = 0;
  int Height = 0;
  int StrideBytes = 0;  ///< 0: packed rows
};

/// One array of the source as the Arrays page lists it: what the reader found and how the
/// finder would draw it.
struct ArrayRow {
  int ArrayIndex = -1;  ///< into the declarations' arrays
  int VariantIndex = 0;
  std::string Name;
  std::uint32_t Line = 0;
  std::string TypeText;
  std::size_t Count = 0;
  int ElementBits = 8;
  ArrayView Found;          ///< format and size the finder chose (Format empty: none)
  std::string FormatFrom;   ///< why that format
  std::string SizeFrom;     ///< why that size
  std::string Problem;      ///< why nothing was found, or why it is not drawn
  std::uint32_t Begin = 0;  ///< the declaration's text range, in bytes
  std::uint32_t End = 0;
  double Confidence = 0;      ///< the finder's, 0 .. 1
  bool FormatStated = false;  ///< the source says the format (not inferred from the values)
  bool SizeStated = false;    ///< the source says the size
  bool RawPixels = false;     ///< drawn from its elements as raw pixels (not a file or header)
};

/// A drawing of raw pixels at the user's sizes: a last row the elements fill only in part is
/// drawn as far as they go, and what is left over or missing is counted.
struct ArrayReading {
  pixels::DecodeResult Result;
  std::optional<pixels::PixelLayout> Layout;  ///< for raw pixels: the layout drawn
  std::size_t HaveBytes = 0;                  ///< bytes the elements hold
  std::size_t NeededBytes = 0;                ///< bytes the layout reads (a whole last row)
  std::size_t MissingPixels = 0;              ///< pixels of the last row with no bytes
};

/// The arrays of one snapshot of the editor's text, read once and kept for the windows: the
/// rows of the Arrays page, the decoding of a row at the sizes the user picks, and the way
/// from a pixel to its literal and back. The text is the editor's UTF-8 buffer, so every
/// offset is an editor position. Qt-free, so it can be built off the GUI thread.
class ArrayCatalog {
 public:
  explicit ArrayCatalog(std::string text);
  ~ArrayCatalog();
  ArrayCatalog(const ArrayCatalog&) = delete;
  ArrayCatalog& operator=(const ArrayCatalog&) = delete;

  const std::vector<ArrayRow>& Rows() const { return rows_; }
  std::string_view Text() const { return text_; }

  /// The row's array drawn as view says; the row's found layout fills what view leaves open.
  pixels::DecodeResult Decode(std::size_t row, const ArrayView& view) const;

  /// As Decode, and for raw pixels also the layout, the bytes it needs and has; a partial last
  /// row is drawn, its missing pixels transparent and from no element.
  ArrayReading Read(std::size_t row, const ArrayView& view) const;

  /// The height the elements fill at view's width (a partial last row counted), or 0 when the
  /// row is no raw picture or the width is unknown.
  int FollowedHeight(std::size_t row, const ArrayView& view) const;

  /// What pixel (x, y) of a raw reading is made of.
  std::optional<PixelProbe> Probe(std::size_t row, const pixels::PixelLayout& layout, int x, int y) const;

  /// True when an array holds a picture that the source describes itself (its format stated)
  /// in something other than bytes of R, G, B: a descriptor's format, a file, XBM, XPM.
  bool StatesOtherThanRgbBytes() const;

  /// Where the literal of the row's element starts and ends in the text, or nothing for an
  /// element the array does not have.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> LiteralOf(std::size_t row, std::uint32_t element) const;

  /// The element whose literal (or the blanks and comma after it) holds the text offset pos;
  /// nothing outside the row's values.
  std::optional<std::uint32_t> ElementAt(std::size_t row, std::uint32_t pos) const;

 private:
  std::optional<pixels::PixelLayout> LayoutOf(std::size_t row, const ArrayView& view) const;
  pixels::ElementSpan ElementsOf(std::size_t row) const;
  const csource::ArrayVariant& VariantOf(std::size_t row) const;

  std::string text_;
  csource::SourceDeclarations decls_;
  std::vector<ArrayRow> rows_;
  struct Finding;
  std::vector<Finding> findings_;  // per row, what the finder gave beyond the row's fields
};

/// The extent [begin, end) of the literal that starts at offset in C text: an integer or
/// character literal (with a leading minus), an escape sequence or one character of a string.
std::pair<std::uint32_t, std::uint32_t> LiteralExtent(std::string_view text, std::uint32_t offset);

/// The first pixel whose bits come from element (or, where no pixel starts at it, from the
/// nearest element before it); nothing when no pixel comes from the array at or before it.
std::optional<std::size_t> PixelOfElement(const pixels::DecodedPicture& picture, std::uint32_t element);

/// Whether the picture's pixels come from elements in their order (SourceElement never
/// decreases), as raw pixels row by row do; then PixelOfOrderedElement finds them.
bool ElementsInPixelOrder(const pixels::DecodedPicture& picture);

/// PixelOfElement for a picture whose elements are in pixel order, in logarithmic time.
std::optional<std::size_t> PixelOfOrderedElement(const pixels::DecodedPicture& picture, std::uint32_t element);

/// The partner of a format with its bytes in the other order ("rgb565" and "rgb565be"), or ""
/// when swapping bytes gives no other format of the table.
std::string_view ByteSwappedFormat(std::string_view format);

}  // namespace quorvel
