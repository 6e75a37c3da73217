// SPDX-License-Identifier: GPL-3.0-or-later
// The containers and text pictures on any bytes: DecodeContainer (sniffed, or as TGA),
// DecodeGimpHeaderData and DecodeXpm. None may crash or read past its input (ASan watches);
// each gives a picture of the size its header states, or a reason.
//
// Input: mode uint8 (mod 4: 0 sniffed container, 1 TGA by name, 2 GIMP header data with
// width uint16 and height uint16 before the characters, 3 XPM strings split at '\n'), then
// the bytes to the end.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Containers.h"
#include "FuzzCheck.h"
#include "InputReader.h"

using namespace quorvel;
using namespace quorvel::pixels;
using quorvel::fuzz::Require;

namespace {

/// Pictures the library accepts, up to 64 Mi pixels, take seconds and gigabytes under the
/// sanitizers; the fuzzer looks for faults, so it keeps to pictures of up to 4 Mi pixels.
constexpr std::uint64_t FuzzPixelLimit = std::uint64_t{1} << 22;

void CheckShape(const DecodeResult& result) {
  Require(result.Picture.has_value() != !result.Error.empty(), "a picture or a reason, never both");
  if (!result.Picture) return;
  const PixelImage& image = result.Picture->Image;
  const std::size_t count = static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height);
  Require(image.Width >= 1 && image.Height >= 1, "a picture has pixels");
  Require(image.Pixels.size() == count && result.Picture->SourceElement.size() == count,
          "one colour and source a pixel");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader in(data, size);
  const int mode = in.Take<std::uint8_t>() % 4;
  if (mode == 2) {
    const int width = in.Take<std::uint16_t>() % 1024;
    const int height = in.Take<std::uint16_t>() % 1024;
    const std::string text(reinterpret_cast<const char*>(data) + (size - in.Remaining()), in.Remaining());
    const DecodeResult result = DecodeGimpHeaderData(text, width, height);
    CheckShape(result);
    if (result.Picture) {
      Require(text.size() >= 4u * width * height, "four characters a pixel are there");
      for (std::size_t i = 0; i < result.Picture->SourceElement.size(); ++i)
        Require(result.Picture->SourceElement[i] == 4 * i, "a pixel's first character");
    }
    return 0;
  }
  const std::span<const std::uint8_t> bytes(data + (size - in.Remaining()), in.Remaining());
  if (mode == 3) {
    std::vector<std::string> strings(1);
    for (std::uint8_t b : bytes) {
      if (b == '\n')
        strings.emplace_back();
      else
        strings.back() += static_cast<char>(b);
    }
    const DecodeResult result = DecodeXpm(strings);
    CheckShape(result);
    if (result.Picture) {
      const std::size_t width = static_cast<std::size_t>(result.Picture->Image.Width);
      const auto& sources = result.Picture->SourceElement;
      for (std::size_t i = 0; i < sources.size(); ++i) {
        Require(sources[i] < strings.size(), "a row is one of the strings");
        Require(i < width || sources[i] == sources[i - width] + 1, "each row one string further");
      }
    }
    return 0;
  }

  const std::optional<ContainerInfo> info = SniffContainer(bytes);
  std::uint64_t claimed = info ? std::uint64_t(info->Width) * std::uint64_t(info->Height) : 0;
  if (mode == 1 && bytes.size() >= 16)
    claimed = std::uint64_t(bytes[12] | bytes[13] << 8) * (bytes[14] | bytes[15] << 8);
  if (claimed > FuzzPixelLimit) return 0;
  const DecodeResult result = mode == 0 ? DecodeContainer(bytes) : DecodeContainer(bytes, ContainerKind::Tga);
  CheckShape(result);
  if (mode == 0) Require(info.has_value() || !result.Picture, "only what sniffs as a container decodes");
  if (!result.Picture) return 0;
  const DecodedPicture& picture = *result.Picture;
  if (mode == 0 && info->Width > 0 && info->Height > 0)
    Require(picture.Image.Width == info->Width && picture.Image.Height == info->Height, "the size the header states");
  const bool pixdata = mode == 0 && info->Kind == ContainerKind::GdkPixbuf;
  for (std::uint32_t source : picture.SourceElement) {
    if (pixdata)
      Require(source >= 24 && source < bytes.size(), "a gdk-pixbuf pixel comes from its bytes");
    else
      Require(source == NoSourceElement, "a library's pixels have no single source");
  }
  return 0;
}
