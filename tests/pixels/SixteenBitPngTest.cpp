// SPDX-License-Identifier: GPL-3.0-or-later
// PNG files of 16 bits a channel come to 8 bits by rounding (v / 257), as image tools do.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Containers.h"

using namespace quorvel::pixels;

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutBE32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void Chunk(Bytes& png, const char* type, const Bytes& data) {
  PutBE32(png, static_cast<std::uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  PutBE32(png, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

/// A 1 x 1 RGBA PNG of 16-bit channels.
Bytes Png16(std::uint16_t r, std::uint16_t g, std::uint16_t b, std::uint16_t a) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutBE32(header, 1);
  PutBE32(header, 1);
  header.insert(header.end(), {16, 6, 0, 0, 0});  // depth 16, RGBA, deflate, no filter set, no interlace
  Chunk(png, "IHDR", header);
  Bytes row = {0};  // filter: none
  for (const std::uint16_t v : {r, g, b, a})
    row.insert(row.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
  Bytes packed(compressBound(static_cast<uLong>(row.size())));
  uLongf size = static_cast<uLongf>(packed.size());
  EXPECT_EQ(compress(packed.data(), &size, row.data(), static_cast<uLong>(row.size())), Z_OK);
  packed.resize(size);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", {});
  return png;
}

TEST(SixteenBitPng, ChannelsAreRoundedToEightBits) {
  // Cut (v >> 8) these would be 1, 254, 255 and 1.
  const Bytes png = Png16(0x01FF, 0xFE00, 0xFFFF, 0x01C0);
  const DecodeResult decoded = DecodeContainer(png);
  ASSERT_TRUE(decoded.Picture) << decoded.Error;
  ASSERT_EQ(decoded.Picture->Image.Pixels.size(), 1u);
  EXPECT_EQ(decoded.Picture->Image.Pixels[0], PackRgba(2, 253, 255, 2));
}

}  // namespace
