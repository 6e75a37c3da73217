// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Containers.h"
#include "Declarations.h"
#include "PixelLayout.h"

namespace quorvel::pixels {

/// How a candidate's elements become a picture.
enum class ImageKind {
  Raw,         ///< DecodePixels with Layout
  Container,   ///< a whole PNG/BMP/GIF/JPEG/PNM file or gdk-pixbuf stream: DecodeContainer
  GimpHeader,  ///< GIMP "C source header" characters: DecodeGimpHeaderData
  Xpm,         ///< the array's strings: DecodeXpm
  Refused,     ///< a payload that is not decoded (compressed): Refusal says why
};

/// The kind's name in listings and JSON: "raw", "container", "gimp-header", "xpm", "refused".
const char* ImageKindName(ImageKind kind);

/// What the user fixed; empty or 0 fields are found. What is given always wins.
struct FindRequest {
  std::string Array;   ///< an array's name ("logo_map", "gimp_image.pixel_data"); "" = choose
  std::string Format;  ///< a format name, or "" / "auto"
  int Width = 0;
  int Height = 0;
  int StrideBytes = 0;
};

/// One way to read one array, with the reasons.
struct ImageCandidate {
  ImageKind Kind = ImageKind::Raw;
  PixelLayout Layout;  ///< Format, Width, Height, StrideBytes, OffsetBytes, palette
  std::optional<ContainerInfo> Container;
  std::string Refusal;      ///< for Refused
  std::string FormatFrom;   ///< where the format came from ("descriptor .header.cf = ...")
  std::string SizeFrom;     ///< where width and height came from
  std::string StrideFrom;   ///< where the stride came from ("" = packed rows)
  std::string PaletteFrom;  ///< where the palette came from
  double Confidence = 0;    ///< 0 .. 1; stated 0.9 and up, inferred below 0.6
};

/// An array (one #if variant of it) and its candidates, best first.
struct ArrayFinding {
  int ArrayIndex = -1;   ///< into SourceDeclarations::Arrays
  int VariantIndex = 0;  ///< into ArrayDecl::Variants
  std::string Name;      ///< the array's name; "name [condition]" for a variant
  std::size_t ElementCount = 0;
  int ElementBits = 8;     ///< as the decoder reads them: the declared width, else from the values
  bool ImageLike = false;  ///< holds a picture rather than a palette, a table of pointers, a size
  std::vector<ImageCandidate> Candidates;
  std::string Problem;  ///< why there is no candidate (size not found...), for the user
  std::string Note;     ///< what the user should know besides (#if configurations left out)
};

/// Every array of a source with its candidates, and the one to draw.
struct FindResult {
  std::vector<ArrayFinding> Arrays;
  int Chosen = -1;    ///< index into Arrays: the requested array, else the largest image-like one
  std::string Error;  ///< the requested array does not exist, ...
};

/// Finds format and size for every array of a source, in this order of evidence: what the
/// source states (LVGL descriptors, defines and scalars named after the array, GIMP and
/// gdk-pixbuf structs and headers, XBM, XPM, container headers), comments near the array,
/// bound expressions, then inference from the element count and how alike neighbouring pixels
/// and rows are. text is the source the declarations were read from (for comments).
FindResult FindImages(const csource::SourceDeclarations& decls, std::string_view text, const FindRequest& request);

/// FindImages for a source too large to hold every finding at once (a million small arrays
/// hold gigabytes of candidates): the array to draw and the error are known at once, the
/// findings are made a block at a time and handed on in order, each gone once handed on.
class FindingsInOrder {
 public:
  /// decls and text must outlive this object.
  FindingsInOrder(const csource::SourceDeclarations& decls, std::string_view text, FindRequest request);
  ~FindingsInOrder();
  FindingsInOrder(const FindingsInOrder&) = delete;
  FindingsInOrder& operator=(const FindingsInOrder&) = delete;

  /// How many findings there are: FindResult::Arrays.size().
  std::size_t Count() const;
  /// FindResult::Chosen and FindResult::Error.
  int Chosen() const;
  const std::string& Error() const;
  /// Calls each(i, FindResult::Arrays[i]) for every i in order.
  void ForEach(const std::function<void(std::size_t index, const ArrayFinding& finding)>& each) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// Draws a candidate of an array.
DecodeResult DecodeCandidate(const csource::SourceDeclarations& decls, const ArrayFinding& finding,
                             const ImageCandidate& candidate);

}  // namespace quorvel::pixels
