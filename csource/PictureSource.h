// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "LvglCompression.h"
#include "LvglImage.h"
#include "PictureDither.h"
#include "PictureTransform.h"
#include "PixelImage.h"
#include "PixelLayout.h"
#include "SourceWriter.h"

namespace quorvel::csource {

/// What to make of a picture: the pixel format, the declaration layout and the spelling.
struct PictureSourceRequest {
  std::string FormatName = "rgb888";  ///< a writable format name
  SourceLayout Layout = SourceLayout::Plain;
  SourceStyle Style;
  int ElementBits = 8;                                  ///< 8, 16 or 32
  bool SwapBytes = false;                               ///< 16-bit formats: the two bytes of each pixel swapped
  int StrideAlign = 1;                                  ///< rows start on multiples of this many bytes (1 .. 4096)
  pixels::Rgba Background = pixels::PackRgba(0, 0, 0);  ///< under transparent pixels of formats without alpha
  Narrowing Rounding = Narrowing::Truncate;             ///< how 8-bit channels become narrower ones (LVGL layout)
  LvglCompression Compression = LvglCompression::None;  ///< of the map (LVGL layout only)
  DitherMethod Dither = DitherMethod::None;             ///< how colours reach the format's fewer levels
  int Threshold = 128;                                  ///< 1-bit formats: luma at or above it is white (1 .. 255)
  bool Invert = false;                                  ///< 1-bit formats: black and white swapped
  PictureTransform Transform;                           ///< turned, mirrored, resized before anything else
};

/// The source, or why there is none, and what was done to the picture on the way.
struct PictureSource {
  std::string Text;               ///< the C source; empty on error
  std::string Error;              ///< empty when Text is set
  std::string FormatName;         ///< the format written (the swapped name after SwapBytes)
  pixels::PixelLayout Layout;     ///< how the written elements decode (the palette inline or given)
  EncodedPicture Encoded;         ///< the elements and their geometry
  bool Composited = false;        ///< transparent pixels were laid over the background
  bool Quantized = false;         ///< colours were reduced to the palette's size
  std::size_t ColoursBefore = 0;  ///< distinct colours before a reduction (a lower bound past 65536)
};

/// The picture encoded in the requested format and written as C source. In the LVGL layout the
/// formats without a palette are laid out as LVGL's converter does (EncodeLvglPixels), LVGL's
/// own names (RGB565A8, ARGB8888_PREMULTIPLIED) accepted, and the map may be compressed. Formats without
/// alpha get the picture composited over the background; indexed formats get a palette of
/// at most 2^bits colours (ReduceColours): in LVGL's map all 2^bits entries, B, G, R, A,
/// before the indices; in the other layouts the colours used, as an array NAME_palette of
/// R, G, B, A beside the indices. Errors: an unknown or read-only format, SwapBytes on a format
/// that is not 16-bit, a stride alignment out of range, a side beyond 65535, anything
/// SourceWriter::Check refuses.
PictureSource WritePictureSource(const pixels::PixelImage& picture, const PictureSourceRequest& request);

/// The same without the text: everything up to it, the refusals included, so that a caller can
/// write the text through WritePictureSourceText knowing it will be written.
PictureSource PreparePictureSource(const pixels::PixelImage& picture, const PictureSourceRequest& request);

/// The text of a prepared source (its Error empty) handed to sink in pieces, never held whole.
void WritePictureSourceText(const PictureSource& source, const PictureSourceRequest& request, const TextSink& sink);

}  // namespace quorvel::csource
