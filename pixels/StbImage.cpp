// SPDX-License-Identifier: GPL-3.0-or-later
// The one translation unit that compiles stb_image, limited to the containers arrays hold.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ContainerDecoders.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_FAILURE_USERMSG
#define STBI_MAX_DIMENSIONS 65535
#include <stb_image.h>  // a system header here: its own warnings are not ours

namespace quorvel::pixels {

namespace {

std::string Reason(std::string_view name) {
  const char* why = stbi_failure_reason();
  return "the " + std::string(name) + " file cannot be read: " + (why ? why : "damaged");
}

}  // namespace

DecodeResult DecodeWithStbImage(std::span<const std::uint8_t> bytes, const ContainerInfo& info) {
  const std::string_view name = info.Name;
  if (bytes.size() > static_cast<std::size_t>(INT_MAX))
    return DecodeFailure("the " + std::string(name) + " file is over 2 GiB");
  // The size the header claims, before stb_image takes memory for it.
  if (info.Width > 0 && info.Height > 0)
    if (std::string error = CheckContainerSize(name, info.Width, info.Height); !error.empty())
      return DecodeFailure(std::move(error));
  const int length = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) return DecodeFailure(Reason(name));
  // A top-down BMP gives its height negative here.
  if (std::string error = CheckContainerSize(name, width, std::abs(static_cast<std::int64_t>(height))); !error.empty())
    return DecodeFailure(std::move(error));

  // 16-bit channels are rounded to 8 bits (v / 257); stb_image's own 8-bit load cuts them
  // (v >> 8), which puts a third of the values one below where other tools put them.
  const bool sixteen = stbi_is_16_bit_from_memory(bytes.data(), length) != 0;
  void* loaded = sixteen
                     ? static_cast<void*>(stbi_load_16_from_memory(bytes.data(), length, &width, &height, &channels, 4))
                     : static_cast<void*>(stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4));
  if (loaded == nullptr) return DecodeFailure(Reason(name));
  if (std::string error = CheckContainerSize(name, width, height); !error.empty()) {
    stbi_image_free(loaded);
    return DecodeFailure(std::move(error));
  }
  DecodedPicture picture = EmptyPicture(width, height);
  if (sixteen) {
    const auto* p = static_cast<const stbi_us*>(loaded);
    const auto to8 = [](stbi_us v) { return static_cast<std::uint8_t>((v + 128u) / 257u); };
    for (Rgba& pixel : picture.Image.Pixels) {
      pixel = PackRgba(to8(p[0]), to8(p[1]), to8(p[2]), to8(p[3]));
      p += 4;
    }
  } else {
    const auto* p = static_cast<const stbi_uc*>(loaded);
    for (Rgba& pixel : picture.Image.Pixels) {
      pixel = PackRgba(p[0], p[1], p[2], p[3]);
      p += 4;
    }
  }
  stbi_image_free(loaded);
  DecodeResult result;
  result.Picture = std::move(picture);
  return result;
}

}  // namespace quorvel::pixels
