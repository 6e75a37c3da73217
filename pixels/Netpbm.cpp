// SPDX-License-Identifier: GPL-3.0-or-later
// Every netpbm form, read here: stb_image reads only P5 and P6, and takes a file cut short
// for a whole one (the missing samples come out as whatever its buffer held). Plain P1
// (digits, 1 black), P2 and P3 (decimal samples up to maxval), bitmap P4 (rows of bits,
// leftmost in the high bit, padded to bytes, 1 black), binary P5 and P6, and PAM P7 (a
// keyword header, 1 to 4 channels); binary samples are 1 byte, or 2 big-endian past 255.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "ContainerDecoders.h"

namespace quorvel::pixels {

namespace {

bool IsSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}

  /// Skips blanks and comments; false at the end.
  bool SkipBlanks() {
    while (at_ < b_.size()) {
      if (b_[at_] == '#') {
        while (at_ < b_.size() && b_[at_] != '\n' && b_[at_] != '\r') ++at_;
      } else if (IsSpace(b_[at_])) {
        ++at_;
      } else {
        return true;
      }
    }
    return false;
  }

  bool Number(std::uint32_t& value, std::uint32_t limit) {
    if (!SkipBlanks() || b_[at_] < '0' || b_[at_] > '9') return false;
    std::uint64_t v = 0;
    while (at_ < b_.size() && b_[at_] >= '0' && b_[at_] <= '9') {
      v = v * 10 + (b_[at_++] - '0');
      if (v > limit) return false;
    }
    value = static_cast<std::uint32_t>(v);
    return true;
  }

  /// One plain-bitmap digit: P1 needs no blank between them.
  bool Bit(std::uint32_t& value) {
    if (!SkipBlanks() || (b_[at_] != '0' && b_[at_] != '1')) return false;
    value = b_[at_++] - '0';
    return true;
  }

  /// A header line of PAM: a keyword and the rest of the line.
  bool Line(std::string_view& keyword, std::string_view& rest) {
    if (!SkipBlanks()) return false;
    const std::size_t start = at_;
    while (at_ < b_.size() && b_[at_] != '\n') ++at_;
    std::string_view line(reinterpret_cast<const char*>(b_.data()) + start, at_ - start);
    if (at_ < b_.size()) ++at_;
    while (!line.empty() && IsSpace(static_cast<std::uint8_t>(line.back()))) line.remove_suffix(1);
    const std::size_t space = line.find_first_of(" \t");
    keyword = line.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
    return true;
  }

  /// The single blank that ends a binary header.
  bool EndHeader() {
    if (at_ >= b_.size() || !IsSpace(b_[at_])) return false;
    ++at_;
    return true;
  }

  std::size_t At() const { return at_; }
  void Seek(std::size_t at) { at_ = at; }

 private:
  std::span<const std::uint8_t> b_;
  std::size_t at_ = 0;
};

std::uint8_t Scale(std::uint32_t v, std::uint32_t maxval) {
  return static_cast<std::uint8_t>((std::uint64_t{v} * 255 + maxval / 2) / maxval);
}

DecodeResult Done(DecodedPicture picture) {
  DecodeResult result;
  result.Picture = std::move(picture);
  return result;
}

/// Binary samples after a header: depth channels of 1 byte, or 2 big-endian bytes past maxval 255.
DecodeResult Samples(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view name, std::uint32_t width,
                     std::uint32_t height, std::uint32_t depth, std::uint32_t maxval) {
  const std::uint32_t sampleBytes = maxval > 255 ? 2 : 1;
  const std::uint64_t needed = std::uint64_t{width} * height * depth * sampleBytes;
  if (needed > bytes.size() - at)
    return DecodeFailure("the " + std::string(name) + " samples need " + std::to_string(needed) +
                         " bytes, the file has " + std::to_string(bytes.size() - at) + " after its header");
  DecodedPicture picture = EmptyPicture(static_cast<int>(width), static_cast<int>(height));
  for (Rgba& pixel : picture.Image.Pixels) {
    std::uint8_t s[4];
    for (std::uint32_t c = 0; c < depth; ++c) {
      const std::uint32_t v = sampleBytes == 2 ? std::uint32_t{bytes[at]} << 8 | bytes[at + 1] : bytes[at];
      at += sampleBytes;
      s[c] = Scale(std::min(v, maxval), maxval);
    }
    pixel = depth <= 2 ? PackRgba(s[0], s[0], s[0], depth == 2 ? s[1] : 255)
                       : PackRgba(s[0], s[1], s[2], depth == 4 ? s[3] : 255);
  }
  return Done(std::move(picture));
}

DecodeResult Pam(std::span<const std::uint8_t> bytes) {
  const PamHeader header = ReadPamHeader(bytes);
  if (!header.Error.empty()) return DecodeFailure(header.Error);
  if (header.Depth < 1 || header.Depth > 4 || header.Maxval < 1 || header.Maxval > 65535)
    return DecodeFailure("PAM with depth " + std::to_string(header.Depth) + " and maxval " +
                         std::to_string(header.Maxval) + " is not read (depth 1 to 4, maxval 1 to 65535)");
  if (std::string error = CheckContainerSize("PAM", header.Width, header.Height); !error.empty())
    return DecodeFailure(std::move(error));
  return Samples(bytes, header.DataAt, "PAM", header.Width, header.Height, header.Depth, header.Maxval);
}

}  // namespace

PamHeader ReadPamHeader(std::span<const std::uint8_t> bytes) {
  PamHeader header;
  Reader in(bytes);
  in.Seek(2);
  std::string_view keyword, rest;
  while (in.Line(keyword, rest)) {
    if (keyword == "ENDHDR") {
      header.DataAt = in.At();
      return header;
    }
    // A later line wins; TUPLTYPE is not needed, the depth says the same for the types read here.
    std::uint32_t* field = keyword == "WIDTH"    ? &header.Width
                           : keyword == "HEIGHT" ? &header.Height
                           : keyword == "DEPTH"  ? &header.Depth
                           : keyword == "MAXVAL" ? &header.Maxval
                                                 : nullptr;
    if (field == nullptr) continue;
    Reader number(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size()));
    if (!number.Number(*field, 0x7FFFFFFF)) {
      header.Error = "the PAM header line " + std::string(keyword) + " has no number";
      return header;
    }
  }
  header.Error = "the PAM header has no ENDHDR line";
  return header;
}

DecodeResult DecodeNetpbm(std::span<const std::uint8_t> bytes) {
  const char kind = static_cast<char>(bytes[1]);
  if (kind == '7') return Pam(bytes);
  Reader in(bytes);
  in.Seek(2);
  const std::string name = std::string("P") + kind;

  std::uint32_t width = 0, height = 0, maxval = 1;
  if (!in.Number(width, 0x7FFFFFFF) || !in.Number(height, 0x7FFFFFFF))
    return DecodeFailure("the " + name + " header has no width and height");
  if (std::string error = CheckContainerSize(name, width, height); !error.empty())
    return DecodeFailure(std::move(error));
  if ((kind == '2' || kind == '3' || kind == '5' || kind == '6') && (!in.Number(maxval, 65535) || maxval == 0))
    return DecodeFailure("the " + name + " header has no maxval from 1 to 65535");

  if (kind == '5' || kind == '6') {
    if (!in.EndHeader()) return DecodeFailure("the " + name + " header does not end in a blank");
    return Samples(bytes, in.At(), name, width, height, kind == '6' ? 3 : 1, maxval);
  }
  const std::uint64_t count = std::uint64_t{width} * height;
  if (kind == '4') {
    const std::uint64_t rowBytes = (width + 7) / 8;
    if (!in.EndHeader() || rowBytes * height > bytes.size() - in.At())
      return DecodeFailure("the P4 rows need " + std::to_string(rowBytes * height) + " bytes, the file has " +
                           std::to_string(bytes.size() - in.At()) + " after its header");
    DecodedPicture picture = EmptyPicture(static_cast<int>(width), static_cast<int>(height));
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x) {
        const bool black = (bytes[in.At() + y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
        picture.Image.Pixels[std::size_t{y} * width + x] = black ? PackRgba(0, 0, 0) : PackRgba(255, 255, 255);
      }
    return Done(std::move(picture));
  }

  // The plain forms take at least two characters a sample: no text this short holds them all.
  const std::uint64_t samples = count * (kind == '3' ? 3 : 1);
  if (samples > (bytes.size() - in.At() + 1) / (kind == '1' ? 1 : 2) + 1)
    return DecodeFailure("the " + name + " file is too short for " + std::to_string(width) + " x " +
                         std::to_string(height) + " pixels");
  DecodedPicture picture = EmptyPicture(static_cast<int>(width), static_cast<int>(height));
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint32_t s[3] = {0, 0, 0};
    bool ok;
    if (kind == '1') {
      ok = in.Bit(s[0]);
      s[0] = s[0] ? 0 : 255;
    } else if (kind == '2') {
      ok = in.Number(s[0], maxval);
      s[0] = Scale(s[0], maxval);
    } else {
      ok = in.Number(s[0], maxval) && in.Number(s[1], maxval) && in.Number(s[2], maxval);
      for (std::uint32_t& v : s) v = Scale(v, maxval);
    }
    if (!ok)
      return DecodeFailure("the " + name + " samples end or go wrong at pixel " + std::to_string(i) + " of " +
                           std::to_string(count));
    picture.Image.Pixels[i] = kind == '3' ? PackRgba(static_cast<std::uint8_t>(s[0]), static_cast<std::uint8_t>(s[1]),
                                                     static_cast<std::uint8_t>(s[2]))
                                          : PackRgba(static_cast<std::uint8_t>(s[0]), static_cast<std::uint8_t>(s[0]),
                                                     static_cast<std::uint8_t>(s[0]));
  }
  return Done(std::move(picture));
}

}  // namespace quorvel::pixels
