// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "Containers.h"
#include "PixelLayout.h"

namespace quorvel::pixels {

/// The largest picture a container may unpack to: 65535 on a side, 64 Mi pixels in all. A few
/// hundred bytes of PNG or GIF can claim a far larger size; this is refused before any pixel
/// buffer is allocated.
inline constexpr int MaxContainerSide = 65535;
inline constexpr std::uint64_t MaxContainerPixels = std::uint64_t{1} << 26;

/// Why a container of this size is not unpacked; empty when it may be.
std::string CheckContainerSize(std::string_view name, std::int64_t width, std::int64_t height);

/// PNG, BMP, GIF, JPEG and TGA through stb_image, after the header's size is checked.
DecodeResult DecodeWithStbImage(std::span<const std::uint8_t> bytes, const ContainerInfo& info);

/// The gdk-pixbuf serialized stream: "GdkP" header, raw or run-length-encoded rows.
DecodeResult DecodeGdkPixdata(std::span<const std::uint8_t> bytes);

/// The header of a PAM (P7) file, read the same way for sniffing and decoding.
struct PamHeader {
  std::uint32_t Width = 0, Height = 0, Depth = 0, Maxval = 0;
  std::size_t DataAt = 0;  ///< the first sample byte, after ENDHDR's line
  std::string Error;       ///< empty when the header ends in ENDHDR with numbers where needed
};
PamHeader ReadPamHeader(std::span<const std::uint8_t> bytes);

/// Every netpbm form: P1 to P7.
DecodeResult DecodeNetpbm(std::span<const std::uint8_t> bytes);

/// A picture of width x height pixels and no source elements, for the decoders above.
DecodedPicture EmptyPicture(int width, int height);

DecodeResult DecodeFailure(std::string error);

}  // namespace quorvel::pixels
