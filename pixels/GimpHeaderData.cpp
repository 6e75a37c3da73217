// SPDX-License-Identifier: GPL-3.0-or-later
// GIMP's "C source header": header_data holds each pixel as four printable characters, each
// carrying 6 bits plus 33 ('!' .. '`'); the 24 bits are R, G, B from the high bits down.
#include <string>

#include "ContainerDecoders.h"
#include "Containers.h"

namespace quorvel::pixels {

DecodeResult DecodeGimpHeaderData(std::string_view headerData, int width, int height) {
  if (width < 1 || width > 65535 || height < 1 || height > 65535)
    return DecodeFailure("a size of " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels is out of range: width and height go from 1 to 65535");
  const std::uint64_t needed =
      std::uint64_t{4} * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (needed > headerData.size())
    return DecodeFailure("GIMP header data of " + std::to_string(width) + " x " + std::to_string(height) + " needs " +
                         std::to_string(needed) + " characters, the string has " + std::to_string(headerData.size()));
  DecodedPicture picture = EmptyPicture(width, height);
  for (std::size_t i = 0; i < picture.Image.Pixels.size(); ++i) {
    std::uint32_t bits = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      // Unsigned: a signed char would turn a stray byte past 127 into a negative group.
      const auto c = static_cast<unsigned char>(headerData[4 * i + k]);
      if (c < 33 || c > 33 + 63)
        return DecodeFailure("character " + std::to_string(4 * i + k) + " of the GIMP header data (code " +
                             std::to_string(c) + ") is not one of its 64 ('!' to '`')");
      bits = bits << 6 | (c - 33u);
    }
    picture.Image.Pixels[i] = PackRgba(static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 8),
                                       static_cast<std::uint8_t>(bits));
    picture.SourceElement[i] = static_cast<std::uint32_t>(4 * i);
  }
  DecodeResult result;
  result.Picture = std::move(picture);
  return result;
}

}  // namespace quorvel::pixels
