// SPDX-License-Identifier: GPL-3.0-or-later
#include "ColourReducer.h"

#if QUORVEL_HAVE_IMAGEQUANT
#include <libimagequant.h>
#endif

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace quorvel::csource {

namespace {

#if QUORVEL_HAVE_IMAGEQUANT
// The three deleters let unique_ptr call libimagequant's destroy functions, so every early return
// below frees the handles made so far; as declared, they go in the order result, image, attr and
// then the rgba buffer.
struct AttrDeleter {
  void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
};
struct ImageDeleter {
  void operator()(liq_image* image) const { liq_image_destroy(image); }
};
struct ResultDeleter {
  void operator()(liq_result* result) const { liq_result_destroy(result); }
};

// Turns a libimagequant error code into the text stored in ReducedPicture::Error; codes without a
// case of their own keep their number in the message.
std::string LiqMessage(liq_error error) {
  switch (error) {
    case LIQ_QUALITY_TOO_LOW:
      return "the quantizer reached no acceptable quality";
    case LIQ_VALUE_OUT_OF_RANGE:
      return "the quantizer refused a setting";
    case LIQ_OUT_OF_MEMORY:
      return "the quantizer ran out of memory";
    case LIQ_ABORTED:
      return "the quantizer was stopped";
    default:
      return "the quantizer failed (libimagequant error " + std::to_string(static_cast<int>(error)) + ")";
  }
}

#endif

}  // namespace

ReducedPicture ReduceColours(const pixels::PixelImage& picture, int maxColours) {
  ReducedPicture reduced;
  // A request outside 2 .. 256 is moved to the nearest end: 1 becomes 2, 300 becomes 256.
  maxColours = std::clamp(maxColours, 2, 256);

  // Exact when the picture already fits: no quantizer may move a colour it need not move.
  std::unordered_map<pixels::Rgba, std::size_t> seen;
  // seen maps each colour to its index in firstUse, and firstUse keeps the colours in the order
  // first met, which becomes the exact palette.
  std::vector<pixels::Rgba> firstUse;
  for (const pixels::Rgba colour : picture.Pixels) {
    if (seen.emplace(colour, firstUse.size()).second) {
      firstUse.push_back(colour);
      // Counting every colour of a photograph would cost a large map; past the limit the
      // exact count only feeds a message, so a lower bound is stated instead.
      if (firstUse.size() > 65536) break;
    }
  }
  // Because the loop stops at the first colour past 65536, this is at most 65537.
  reduced.ColoursBefore = firstUse.size();
  // The exact path copies the input unchanged and leaves Quantized false, so pixels and palette
  // entries match bit for bit.
  if (firstUse.size() <= static_cast<std::size_t>(maxColours)) {
    reduced.Image = picture;
    reduced.Palette = std::move(firstUse);
    return reduced;
  }

#if !QUORVEL_HAVE_IMAGEQUANT
  // Image and Palette stay empty here; only ColoursBefore and Error are set.
  reduced.Error = "the picture has more than " + std::to_string(maxColours) +
                  " colours and this build has no quantizer (libimagequant) to reduce them";
  return reduced;
#else
  // libimagequant reads R, G, B, A bytes; the packed colours are laid out so only on a
  // little-endian machine, so the bytes are written out explicitly.
  const std::size_t count = picture.Pixels.size();
  std::vector<unsigned char> rgba(4 * count);
  for (std::size_t i = 0; i < count; ++i) {
    const pixels::Rgba c = picture.Pixels[i];
    // For a colour 0x80FF0010 this writes 0x10, 0x00, 0xFF, 0x80, read as R, G, B, A.
    rgba[4 * i] = static_cast<unsigned char>(c);
    rgba[4 * i + 1] = static_cast<unsigned char>(c >> 8);
    rgba[4 * i + 2] = static_cast<unsigned char>(c >> 16);
    rgba[4 * i + 3] = static_cast<unsigned char>(c >> 24);
  }
  std::unique_ptr<liq_attr, AttrDeleter> attr(liq_attr_create());
  if (!attr) {
    reduced.Error = LiqMessage(LIQ_OUT_OF_MEMORY);
    return reduced;
  }
  if (const liq_error error = liq_set_max_colors(attr.get(), maxColours); error != LIQ_OK) {
    reduced.Error = LiqMessage(error);
    return reduced;
  }
  // The image only borrows rgba, so that buffer must outlive it; being declared first, it is
  // destroyed last. The gamma 0 leaves the library's default gamma in place.
  std::unique_ptr<liq_image, ImageDeleter> image(
      liq_image_create_rgba(attr.get(), rgba.data(), picture.Width, picture.Height, 0));
  if (!image) {
    reduced.Error = "the quantizer refused a " + std::to_string(picture.Width) + " x " +
                    std::to_string(picture.Height) + " picture";
    return reduced;
  }
  liq_result* rawResult = nullptr;
  if (const liq_error error = liq_image_quantize(image.get(), attr.get(), &rawResult); error != LIQ_OK) {
    reduced.Error = LiqMessage(error);
    return reduced;
  }
  // Only after a successful quantize does rawResult hold a result that must be freed.
  std::unique_ptr<liq_result, ResultDeleter> result(rawResult);
  // One byte per pixel is enough because the palette has at most 256 entries.
  std::vector<unsigned char> indices(count);
  if (const liq_error error = liq_write_remapped_image(result.get(), image.get(), indices.data(), indices.size());
      error != LIQ_OK) {
    reduced.Error = LiqMessage(error);
    return reduced;
  }
  const liq_palette* palette = liq_get_palette(result.get());
  for (unsigned int i = 0; i < palette->count; ++i) {
    const liq_color& c = palette->entries[i];
    reduced.Palette.push_back(pixels::PackRgba(c.r, c.g, c.b, c.a));
  }
  reduced.Image.Width = picture.Width;
  reduced.Image.Height = picture.Height;
  reduced.Image.Pixels.resize(count);
  // Each pixel becomes its palette colour, so Image holds the remapped colours, not the input's.
  for (std::size_t i = 0; i < count; ++i) reduced.Image.Pixels[i] = reduced.Palette[indices[i]];
  reduced.Quantized = true;
  return reduced;
#endif
}

}  // namespace quorvel::csource
