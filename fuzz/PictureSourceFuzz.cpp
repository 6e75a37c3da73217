// SPDX-License-Identifier: GPL-3.0-or-later
// A picture to C source, in any writable format and layout with any spelling: no crash, and
// what is written reads back. The C source reader finds the array with exactly the elements,
// the elements decode to a picture of the same size, writing that picture again changes
// nothing, and the plain rgb888 source compiles to exactly its bytes.
//
// Input: format index, layout, flags (bit 0 swap bytes, bit 1 upper-case hex, bits 2-3 element
// width 8/16/32), stride alignment - 1, values per line, width - 1, height - 1 (bytes), then
// the pixels as R, G, B, A bytes (missing ones are 0).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CSourceReader.h"
#include "CompilePass.h"
#include "FuzzCheck.h"
#include "InputReader.h"
#include "PictureSource.h"

using namespace quorvel;
using quorvel::fuzz::Require;

namespace {

class SilentLog : public OperationLog {
public:
  void LogLine(std::string) override {}
};

std::vector<const pixels::PixelFormat*> WritableFormats() {
  std::vector<const pixels::PixelFormat*> formats;
  for (const pixels::PixelFormat& format : pixels::AllPixelFormats())
    if (format.Writable) formats.push_back(&format);
  return formats;
}

pixels::PixelImage Decode(const csource::PictureSource& source) {
  const pixels::DecodeResult r =
      pixels::DecodePixels(pixels::ElementSpan{source.Encoded.Elements, source.Encoded.ElementBits}, source.Layout);
  Require(r.Picture.has_value(), "the written elements decode");
  return r.Picture->Image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<const pixels::PixelFormat*> formats = WritableFormats();
  fuzz::InputReader in(data, size);
  csource::PictureSourceRequest request;
  request.FormatName = std::string(formats[in.Take<std::uint8_t>() % formats.size()]->Name);
  request.Layout = csource::AllSourceLayouts()[in.Take<std::uint8_t>() % csource::AllSourceLayouts().size()];
  const auto flags = in.Take<std::uint8_t>();
  request.SwapBytes = flags & 1;
  request.Style.UpperCaseHex = flags & 2;
  request.ElementBits = 8 << ((flags >> 2) & 3) % 3;
  request.StrideAlign = 1 + in.Take<std::uint8_t>() % 16;
  request.Style.ValuesPerLine = in.Take<std::uint8_t>() % 24;
  request.Style.Name = "pic";
  pixels::PixelImage picture;
  picture.Width = 1 + in.Take<std::uint8_t>() % 32;
  picture.Height = 1 + in.Take<std::uint8_t>() % 32;
  for (int i = 0; i < picture.Width * picture.Height; ++i) picture.Pixels.push_back(in.Take<std::uint32_t>());

  const csource::PictureSource source = csource::WritePictureSource(picture, request);
  if (!source.Error.empty()) return 0;
  Require(!source.Text.empty(), "a source without an error has text");

  const csource::SourceDeclarations read = csource::ReadCSource(source.Text);
  Require(read.Problems.empty(), "the written source reads without problems");
  const std::string arrayName = request.Layout == csource::SourceLayout::Lvgl  ? "pic_map"
                                : request.Layout == csource::SourceLayout::Xbm ? "pic_bits"
                                                                               : "pic";
  const csource::ArrayDecl* array = read.FindArray(arrayName);
  Require(array != nullptr && array->Variants.size() == 1, "the array is found, once");
  Require(array->Variants[0].Values == source.Encoded.Elements, "the array holds exactly the elements");

  const pixels::PixelImage back = Decode(source);
  Require(back.Width == picture.Width && back.Height == picture.Height, "the decoded picture has the size");
  const csource::PictureSource again = csource::WritePictureSource(back, request);
  Require(again.Error.empty() && !again.Quantized, "a decoded picture writes again without reduction");
  Require(Decode(again).Pixels == back.Pixels, "a second round trip changes nothing");

  if (request.Layout == csource::SourceLayout::Plain && source.FormatName == "rgb888" && request.ElementBits == 8) {
    static const std::unique_ptr<ValueStore> store = std::make_unique<ValueStore>();
    SilentLog log;
    Require(RunCompilePass(*store, std::u16string(source.Text.begin(), source.Text.end()), log), "Compile completes");
    Require(store->ValueCount == static_cast<std::int32_t>(source.Encoded.Elements.size()) + 1,
            "Compile stores one value per element and one for the closing brace");
    for (std::size_t i = 0; i < source.Encoded.Elements.size(); ++i)
      Require(static_cast<std::uint32_t>(store->ValueBuffer[i]) == source.Encoded.Elements[i],
              "Compile stores the element");
  }
  return 0;
}
