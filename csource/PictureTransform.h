// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "PixelImage.h"

namespace quorvel::csource {

/// How a picture is brought to another size.
enum class ResizeFit {
  Stretch,  ///< exactly the size asked, the proportions lost
  Fit,      ///< the whole picture inside the size, centred, the margins transparent
  Fill,     ///< the size covered, the overhang cut off evenly on both sides
};

enum class ResizeFilter {
  Nearest,  ///< each pixel from the source pixel under its centre
  Area,     ///< each pixel the average of the source area it covers (alpha-weighted)
};

/// What is done to a picture before it is encoded: turned, mirrored, then resized, so that the
/// size asked is the size written.
struct PictureTransform {
  int Rotate = 0;  ///< 0, 90, 180 or 270 degrees clockwise
  bool FlipHorizontal = false;
  bool FlipVertical = false;
  int Width = 0, Height = 0;  ///< 0: the size is kept
  ResizeFit Fit = ResizeFit::Stretch;
  ResizeFilter Filter = ResizeFilter::Area;

  bool Empty() const { return Rotate == 0 && !FlipHorizontal && !FlipVertical && Width == 0; }
};

/// "WxH" with an optional ":fit", ":fill" or ":stretch" and ":nearest" or ":area" after it
/// ("64x32", "64x32:fit:nearest"); sides 1 .. 65535. Why it cannot be read, or empty.
std::string ParseResize(std::string_view text, PictureTransform& transform);

/// The picture after the transform. Assumes a non-empty picture and a valid transform.
pixels::PixelImage TransformPicture(const pixels::PixelImage& picture, const PictureTransform& transform);

}  // namespace quorvel::csource
