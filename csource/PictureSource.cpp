// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureSource.h"

#include <algorithm>

#include "ColourReducer.h"
#include "FormatCodec.h"

namespace quorvel::csource {

namespace {

// Holds only the message. Callers treat a non-empty Error as failure.
PictureSource Failed(std::string message) {
  PictureSource source;
  source.Error = std::move(message);
  return source;
}

// Comma-separated list of the writable formats, used in error messages.
std::string WritableNames() {
  std::string names;
  for (const pixels::PixelFormat& format : pixels::AllPixelFormats())
    if (format.Writable) names += (names.empty() ? "" : ", ") + std::string(format.Name);
  return names;
}

/// The name of the same format with the bytes of each 16-bit pixel swapped, or empty.
std::string SwappedName(std::string_view name) {
  // Each pair maps both ways, so swapping twice gives the starting name back.
  if (name == "rgb565") return "rgb565be";
  if (name == "rgb565be") return "rgb565";
  if (name == "bgr565") return "bgr565be";
  if (name == "bgr565be") return "bgr565";
  return {};
}

std::uint8_t Over(std::uint32_t top, std::uint32_t bottom, std::uint32_t alpha) {
  // Rounded division by 255, so an opaque 255 stays 255: (65025 + 127) / 255 = 255. This differs
  // from LVGL's shift.
  return static_cast<std::uint8_t>((top * alpha + bottom * (255 - alpha) + 127) / 255);
}

/// Straight alpha laid over an opaque background.
pixels::PixelImage Composite(const pixels::PixelImage& picture, pixels::Rgba background, bool& changed) {
  pixels::PixelImage out = picture;
  for (pixels::Rgba& c : out.Pixels) {
    const std::uint32_t a = c >> 24;
    // Opaque pixels are left alone. Any other pixel sets changed, which is never reset to false
    // here.
    if (a == 255) continue;
    changed = true;
    c = pixels::PackRgba(Over(c & 0xFF, background & 0xFF, a), Over((c >> 8) & 0xFF, (background >> 8) & 0xFF, a),
                         Over((c >> 16) & 0xFF, (background >> 16) & 0xFF, a));
  }
  return out;
}

bool AsksForDither(const PictureSourceRequest& request) {
  // A threshold other than 128, or invert alone, also counts as asking, even with the method None.
  return request.Dither != DitherMethod::None || request.Threshold != 128 || request.Invert;
}

/// The picture with its colours on the levels of a format whose channels are red, green and
/// blue bits wide (grey: one channel of greenBits); an error when a 1-bit setting is asked of
/// another format.
std::string Dither(pixels::PixelImage& work, const PictureSourceRequest& request, int redBits, int greenBits,
                   int blueBits, bool grey) {
  // When nothing is asked for, work is untouched and no error is returned.
  if (!AsksForDither(request)) return {};
  // Threshold and invert are accepted only for a grey target with 1 bit.
  if ((request.Threshold != 128 || request.Invert) && !(grey && greenBits == 1))
    return "--threshold and --invert are for 1-bit formats (mono, mono-lsb, mono-vertical)";
  // The threshold's range is checked only once dithering has been asked for.
  if (request.Threshold < 1 || request.Threshold > 255) return "the threshold goes from 1 to 255";
  DitherTarget target;
  target.RedBits = redBits, target.GreenBits = greenBits, target.BlueBits = blueBits;
  target.Grey = grey;
  target.Threshold = request.Threshold;
  target.Invert = request.Invert;
  work = DitherPicture(work, target, request.Dither);
  return {};
}

/// Whether the LVGL layout takes LVGL's converter's arithmetic: always when cutting; when
/// rounding, only for the formats the general encoder has no LVGL name for, the others keeping
/// the arithmetic of the other layouts (alpha over the background rounded, Rec. 601 grey).
bool UsesLvglArithmetic(const PictureSourceRequest& request) {
  // Cutting always takes the LVGL path. Rounding takes it only when SourceWriter has no LVGL
  // colour format for the name.
  if (request.Rounding == Narrowing::Truncate) return true;
  return SourceWriter::LvglColorFormat(request.FormatName).empty();
}

/// The LVGL layout of a format without a palette, as LVGL's converter writes it.
PictureSource PrepareLvglSource(const pixels::PixelImage& picture, LvglPixels lvgl,
                                const PictureSourceRequest& request) {
  // The checks run in order, and the first one that fails is returned.
  if (request.ElementBits != 8) return Failed("LVGL maps are bytes: use 8-bit elements");
  if (request.StrideAlign < 1 || request.StrideAlign > 4096)
    return Failed("the stride alignment must be 1 to 4096 bytes");
  if (picture.Width > 65535 || picture.Height > 65535)
    return Failed("a " + std::to_string(picture.Width) + " x " + std::to_string(picture.Height) +
                  " picture is too large: width and height go up to 65535");
  // RLE works in units of one pixel, and this format's two planes have pixels of different sizes.
  if (lvgl == LvglPixels::Rgb565A8 && request.Compression == LvglCompression::Rle)
    return Failed("RLE is not written for RGB565A8, whose two planes have pixels of different sizes");
  if (request.Compression == LvglCompression::Lz4 && !HaveLz4()) return Failed("this build has no LZ4 compression");
  LvglEncodeOptions options;
  options.StrideAlign = request.StrideAlign;
  options.Background = request.Background;
  options.Rounding = request.Rounding;
  // dithered stays empty unless dithering is asked for; the call below then falls back to picture.
  pixels::PixelImage dithered;
  if (AsksForDither(request)) {
    const bool rgb565 = lvgl == LvglPixels::Rgb565 || lvgl == LvglPixels::Rgb565Swapped ||
                        lvgl == LvglPixels::Rgb565A8 || lvgl == LvglPixels::Argb8565;
    dithered = picture;
    if (!LvglPixelsHaveAlpha(lvgl)) {
      // Laid over first, so that the levels chosen are the ones written.
      for (pixels::Rgba& c : dithered.Pixels) {
        const std::uint32_t a = c >> 24;
        const auto over = [&](int shift) {
          return static_cast<std::uint8_t>(
              (((c >> shift) & 0xFF) * a + ((request.Background >> shift) & 0xFF) * (255 - a)) >> 8);
        };
        // Uses the same shift-by-8 blend as EncodeLvglPixels. Composite is then turned off, so the
        // encoder does not blend a second time.
        c = pixels::PackRgba(over(0), over(8), over(16), 255);
      }
      options.Composite = false;
    }
    if (std::string error = Dither(dithered, request, rgb565 ? 5 : 8, rgb565 ? 6 : 8, rgb565 ? 5 : 8, false);
        !error.empty())
      return Failed(std::move(error));
  }
  LvglMap map = EncodeLvglPixels(dithered.Pixels.empty() ? picture : dithered, lvgl, options);
  // The encoder only sets Composited while compositing, so it is recomputed here from the alpha of
  // the original picture.
  if (!options.Composite)
    for (const pixels::Rgba c : picture.Pixels)
      if ((c >> 24) != 255) map.Composited = true;

  PictureSource source;
  const std::string lvglName(LvglPixelsName(lvgl));
  // Our name where one of our formats has the same bytes, so that the map decodes back.
  const std::optional<std::string_view> ours = [&]() -> std::optional<std::string_view> {
    for (const pixels::PixelFormat& format : pixels::AllPixelFormats())
      if (format.Writable && FindLvglPixels(format.Name) == lvgl) return format.Name;
    return std::nullopt;
  }();
  // Uses our name when there is one, and LVGL's otherwise.
  source.FormatName = ours ? std::string(*ours) : lvglName;
  source.Composited = map.Composited;
  pixels::PixelLayout& layout = source.Layout;
  // RGB565A8 decodes by its colour plane, the premultiplied format as straight colour.
  layout.Format = pixels::FindPixelFormat(ours                           ? *ours
                                          : lvgl == LvglPixels::Rgb565A8 ? std::string_view("rgb565")
                                                                         : std::string_view("bgra8888"));
  layout.Width = picture.Width;
  layout.Height = picture.Height;
  layout.StrideBytes = map.StrideBytes;

  EncodedPicture& encoded = source.Encoded;
  encoded.FormatName = source.FormatName;
  // layout.Format is read here and again for the compression unit below.
  encoded.BitsPerPixel = layout.Format->BitsPerPixel;
  encoded.Width = picture.Width;
  encoded.Height = picture.Height;
  encoded.StrideBytes = map.StrideBytes;
  encoded.ElementBits = 8;
  encoded.LvglColorFormat = "LV_COLOR_FORMAT_" + lvglName;
  std::vector<std::uint8_t> bytes = std::move(map.Bytes);
  if (request.Compression != LvglCompression::None) {
    // Bytes per pixel, at least 1. For example, 16 bits give 2, and 1-bit formats give max(1, 0) =
    // 1.
    const std::size_t unit = static_cast<std::size_t>(std::max(1, layout.Format->BitsPerPixel / 8));
    bytes = CompressLvglMap(bytes, request.Compression, unit);
    encoded.LvglCompressed = true;
  }
  // Each byte becomes one element, matching ElementBits 8.
  encoded.Elements.assign(bytes.begin(), bytes.end());
  const SourceWriter writer(request.Layout, request.Style);
  // The writer checks last; a refusal becomes an ordinary failure.
  if (std::string refusal = writer.Check(encoded); !refusal.empty()) return Failed(std::move(refusal));
  return source;
}

}  // namespace

// Validates the request, applies the transform, then either hands LVGL formats to
// PrepareLvglSource or encodes through our pixel formats. The text is not written here.
PictureSource PreparePictureSource(const pixels::PixelImage& original, const PictureSourceRequest& request) {
  // The size check also makes sure Pixels matches Width * Height.
  if (original.Width < 1 || original.Height < 1 ||
      original.Pixels.size() != std::size_t(original.Width) * original.Height)
    return Failed("the picture is empty");
  const PictureTransform& transform = request.Transform;
  if (transform.Rotate != 0 && transform.Rotate != 90 && transform.Rotate != 180 && transform.Rotate != 270)
    return Failed("pictures turn by 90, 180 or 270 degrees");
  // Both zero means no resize. Giving only one of the two is refused.
  if (transform.Width < 0 || transform.Height < 0 || (transform.Width == 0) != (transform.Height == 0))
    return Failed("a new size needs a width and a height");
  // The transformed copy is made only when asked for: a large picture is not copied for nothing.
  const pixels::PixelImage transformed =
      transform.Empty() ? pixels::PixelImage{} : TransformPicture(original, transform);
  // picture refers to either original or transformed, and both outlive every use below.
  const pixels::PixelImage& picture = transform.Empty() ? original : transformed;
  // Compression exists only in the LVGL layout.
  if (request.Compression != LvglCompression::None && request.Layout != SourceLayout::Lvgl)
    return Failed("only LVGL maps are compressed: use the lvgl layout");
  // Without a byte swap the LVGL path is decided here. With one, it is decided after the swapped
  // name is found.
  if (request.Layout == SourceLayout::Lvgl && !request.SwapBytes)
    if (const std::optional<LvglPixels> lvgl = FindLvglPixels(request.FormatName); lvgl && UsesLvglArithmetic(request))
      return PrepareLvglSource(picture, *lvgl, request);
  const pixels::PixelFormat* format = pixels::FindPixelFormat(request.FormatName);
  // A name that FindLvglPixels knows but FindPixelFormat does not can only be written by the LVGL
  // path, which was not taken.
  if (!format && FindLvglPixels(request.FormatName))
    return Failed("LVGL's " + request.FormatName + " is written in the lvgl layout only");
  if (!format) return Failed("unknown format '" + request.FormatName + "'; writable formats: " + WritableNames());
  if (request.SwapBytes) {
    const std::string swapped = SwappedName(format->Name);
    if (swapped.empty())
      return Failed("--swap-bytes swaps the two bytes of 16-bit pixels; " + request.FormatName + " has " +
                    std::to_string(format->BitsPerPixel) + "-bit pixels");
    // For example, rgb565 becomes rgb565be.
    format = pixels::FindPixelFormat(swapped);
    if (!format) return Failed("no format " + swapped + " to swap into");
    if (request.Layout == SourceLayout::Lvgl)
      if (const std::optional<LvglPixels> lvgl = FindLvglPixels(format->Name);
          lvgl && UsesLvglArithmetic(PictureSourceRequest{
                      .FormatName = std::string(format->Name), .Layout = request.Layout, .Rounding = request.Rounding}))
        return PrepareLvglSource(picture, *lvgl, request);
  }
  if (!format->Writable)
    return Failed(std::string(format->Name) + " cannot be written; writable formats: " + WritableNames());
  if (request.ElementBits != 8 && request.ElementBits != 16 && request.ElementBits != 32)
    return Failed("elements are 8, 16 or 32 bits wide");
  if (request.StrideAlign < 1 || request.StrideAlign > 4096)
    return Failed("the stride alignment must be 1 to 4096 bytes");

  PictureSource source;
  source.FormatName = std::string(format->Name);
  // Indexed formats keep alpha in their palette's B, G, R, A entries.
  const bool keepsAlpha = format->HasAlpha || format->Indexed;
  pixels::PixelImage work = keepsAlpha ? picture : Composite(picture, request.Background, source.Composited);

  pixels::PixelLayout& layout = source.Layout;
  layout.Format = format;
  layout.Width = work.Width;
  layout.Height = work.Height;
  // The decoders' own limit: a side beyond it could never be read back.
  if (work.Width > 65535 || work.Height > 65535)
    return Failed("a " + std::to_string(work.Width) + " x " + std::to_string(work.Height) +
                  " picture is too large: width and height go up to 65535");
  if (!format->Indexed) {
    const pixels::FormatCodec& codec = *pixels::CodecOf(format);
    // A channel of width 0 counts as 8 bits, meaning it is not reduced.
    const auto bitsOf = [](pixels::ChannelBits bits) { return bits.Width == 0 ? 8 : static_cast<int>(bits.Width); };
    if (std::string error =
            Dither(work, request, bitsOf(codec.Red), bitsOf(codec.Green), bitsOf(codec.Blue), codec.Gray);
        !error.empty())
      return Failed(std::move(error));
  } else if (AsksForDither(request)) {
    return Failed("indexed formats are dithered by the colour reduction: no --dither, --threshold or --invert");
  }
  const bool inlinePalette = format->Indexed && request.Layout == SourceLayout::Lvgl;
  if (format->Indexed) {
    // The palette holds 2^bits colours, so a 4-bit format gets up to 16.
    ReducedPicture reduced = ReduceColours(work, 1 << format->BitsPerPixel);
    if (!reduced.Error.empty()) return Failed(reduced.Error);
    source.Quantized = reduced.Quantized;
    source.ColoursBefore = reduced.ColoursBefore;
    work = std::move(reduced.Image);
    layout.PaletteColours = std::move(reduced.Palette);
    if (inlinePalette) {
      // LVGL keeps all 2^bits entries, B, G, R, A, in the map before the indices.
      layout.Palette = pixels::PaletteSource::InlineBgra;
      // Pads the palette to every entry with transparent black.
      layout.PaletteColours.resize(std::size_t{1} << format->BitsPerPixel, pixels::PackRgba(0, 0, 0, 0));
    } else {
      // Elsewhere the colours used are an array of their own beside the indices.
      layout.Palette = pixels::PaletteSource::Given;
    }
  }
  // A row of mono-vertical is a page of 8 rows.
  const std::size_t packed = pixels::RowBytes(layout);
  const std::size_t align = static_cast<std::size_t>(request.StrideAlign);
  // Rounds the row length up to the alignment: 10 bytes at align 4 become 12. The result must also
  // fit the int below.
  const std::size_t stride = (packed + align - 1) / align * align;
  if (stride > 0x7FFFFFFF) return Failed("the rows are too long");
  layout.StrideBytes = static_cast<int>(stride);
  std::vector<std::uint32_t> elements =
      pixels::EncodePixels(work, layout, request.ElementBits, request.Rounding == Narrowing::Truncate);
  // An empty result signals that encoding failed.
  if (elements.empty()) return Failed("the picture could not be encoded as " + source.FormatName);

  EncodedPicture& encoded = source.Encoded;
  encoded.FormatName = source.FormatName;
  encoded.BitsPerPixel = format->BitsPerPixel;
  encoded.Width = work.Width;
  encoded.Height = work.Height;
  encoded.StrideBytes = static_cast<int>(stride);
  // PaletteEntries is non-zero only for the inline palette; a separate Palette is filled only
  // otherwise.
  encoded.PaletteEntries = inlinePalette ? static_cast<int>(layout.PaletteColours.size()) : 0;
  if (format->Indexed && !inlinePalette) encoded.Palette = layout.PaletteColours;
  encoded.ElementBits = request.ElementBits;
  encoded.Elements = std::move(elements);
  if (request.Layout == SourceLayout::Lvgl && request.Compression != LvglCompression::None) {
    if (request.Compression == LvglCompression::Lz4 && !HaveLz4()) return Failed("this build has no LZ4 compression");
    // Indexed maps are compressed whole, palette included, a byte a unit.
    std::vector<std::uint8_t> bytes(encoded.Elements.begin(), encoded.Elements.end());
    bytes = CompressLvglMap(bytes, request.Compression, 1);
    encoded.Elements.assign(bytes.begin(), bytes.end());
    encoded.LvglCompressed = true;
  }

  const SourceWriter writer(request.Layout, request.Style);
  if (std::string refusal = writer.Check(encoded); !refusal.empty()) return Failed(std::move(refusal));
  return source;
}

void WritePictureSourceText(const PictureSource& source, const PictureSourceRequest& request, const TextSink& sink) {
  // Writes the prepared Encoded into the sink with a writer built from the request's layout and
  // style.
  SourceWriter(request.Layout, request.Style).Write(source.Encoded, sink);
}

PictureSource WritePictureSource(const pixels::PixelImage& picture, const PictureSourceRequest& request) {
  PictureSource source = PreparePictureSource(picture, request);
  // Text is written only when preparation reported no error; otherwise the error source is
  // returned without text.
  if (source.Error.empty()) source.Text = SourceWriter(request.Layout, request.Style).Write(source.Encoded);
  return source;
}

}  // namespace quorvel::csource
