// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureDither.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

namespace quorvel::csource {

namespace {

// One destination of error diffusion: its offset from the current pixel and its share of the
// error.
struct Spread {
  int Dx, Dy;
  float Weight;
};

// The four shares add up to the whole error, and every offset reaches at most one row down.
constexpr Spread kFloydSteinberg[] = {{1, 0, 7 / 16.f}, {-1, 1, 3 / 16.f}, {0, 1, 5 / 16.f}, {1, 1, 1 / 16.f}};
// Only 6/8 of the error is passed on. The (0, 2) entry reaches two rows down, which is why the
// error buffer keeps three rows.
constexpr Spread kAtkinson[] = {{1, 0, 1 / 8.f}, {2, 0, 1 / 8.f}, {-1, 1, 1 / 8.f},
                                {0, 1, 1 / 8.f}, {1, 1, 1 / 8.f}, {0, 2, 1 / 8.f}};
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

/// The 8-bit value of a level of `bits` bits: its bits repeated, so that v >> (8 - bits) is the
/// level again and so is the nearest level to v.
int LevelValue(int level, int bits) {
  // Repeats the level's bits to fill 8 bits. For level 5 at 3 bits: 5 << 5 = 160, 5 << 2 = 20, 5
  // >> 1 = 2, giving 182, and 182 >> 5 is 5 again.
  if (bits >= 8) return level;
  int value = 0;
  for (int filled = 0; filled < 8; filled += bits)
    value |= filled + bits <= 8 ? level << (8 - bits - filled) : level >> (filled + bits - 8);
  return value;
}

/// The level nearest to v (0 .. 255, not necessarily whole).
int NearestLevel(float v, int bits) {
  const int top = (1 << bits) - 1;
  // Rounds to the nearest level and clamps it. For example, 182 at 3 bits gives 182 * 7 / 255 ≈
  // 4.996, which rounds to 5.
  return std::clamp(static_cast<int>(std::lround(v * top / 255.f)), 0, top);
}

int Luma(pixels::Rgba c) {
  const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  // Integer Rec. 601 weights, rounded. Pure red gives (76245 + 500) / 1000 = 76.
  return (299 * r + 587 * g + 114 * b + 500) / 1000;
}

}  // namespace

// Only these exact lower-case names are recognised; any other name gives nothing.
std::optional<DitherMethod> FindDitherMethod(std::string_view name) {
  if (name == "none") return DitherMethod::None;
  if (name == "floyd-steinberg") return DitherMethod::FloydSteinberg;
  if (name == "atkinson") return DitherMethod::Atkinson;
  if (name == "bayer") return DitherMethod::Bayer;
  return std::nullopt;
}

// Each channel is quantised on its own, in row-major order. A grey target reduces the luma and
// writes it to all three channels.
pixels::PixelImage DitherPicture(const pixels::PixelImage& picture, const DitherTarget& target, DitherMethod method) {
  const int width = picture.Width, height = picture.Height;
  const int channels = target.Grey ? 1 : 3;
  // A grey target takes its level count from GreenBits.
  const std::array<int, 3> bits = target.Grey ? std::array<int, 3>{target.GreenBits, 0, 0}
                                              : std::array<int, 3>{target.RedBits, target.GreenBits, target.BlueBits};
  const bool oneBitGrey = target.Grey && target.GreenBits == 1;
  // Errors of the rows still to come: three rows suffice for both kernels.
  std::vector<float> error(static_cast<std::size_t>(3 * (width + 4) * channels), 0.f);
  const auto errorAt = [&](int row, int x, int c) -> float& {
    return error[static_cast<std::size_t>(((row % 3) * (width + 4) + x + 2) * channels + c)];
  };
  pixels::PixelImage out = picture;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const pixels::Rgba c = picture.Pixels[static_cast<std::size_t>(y) * width + x];
      const int source[3] = {target.Grey ? Luma(c) : static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                             static_cast<int>((c >> 16) & 0xFF)};
      int value[3] = {0, 0, 0};
      for (int k = 0; k < channels; ++k) {
        float v = static_cast<float>(source[k]);
        // Only the diffusion methods add the error, so v may fall outside 0..255.
        if (method == DitherMethod::FloydSteinberg || method == DitherMethod::Atkinson) v += errorAt(y, x, k);
        int level;
        if (oneBitGrey) {
          // The threshold moves the middle; the ordered map moves it by up to half a step either way.
          float t = static_cast<float>(target.Threshold);
          // For a map entry m, the threshold moves by (m + 0.5) * 16 - 128. For example, m = 0
          // lowers it by 120.
          if (method == DitherMethod::Bayer) t += (static_cast<float>(kBayer[y & 3][x & 3]) + 0.5f) * 16.f - 128.f;
          level = v >= t ? 1 : 0;
        } else if (method == DitherMethod::Bayer) {
          const int top = (1 << bits[k]) - 1;
          // Multi-level ordered dither adds an offset of at most half a level either way before
          // rounding. No error is carried.
          const float scaled = v * top / 255.f + (static_cast<float>(kBayer[y & 3][x & 3]) + 0.5f) / 16.f - 0.5f;
          level = std::clamp(static_cast<int>(std::lround(scaled)), 0, top);
        } else {
          // Clamping keeps the chosen level in range, while the error below is still taken from
          // the unclamped v.
          level = NearestLevel(std::clamp(v, 0.f, 255.f), bits[k]);
        }
        value[k] = LevelValue(level, bits[k]);
        if (method == DitherMethod::FloydSteinberg || method == DitherMethod::Atkinson) {
          const float e = v - static_cast<float>(value[k]);
          const std::span<const Spread> spread = method == DitherMethod::FloydSteinberg
                                                     ? std::span<const Spread>(kFloydSteinberg)
                                                     : std::span<const Spread>(kAtkinson);
          for (const Spread& s : spread)
            if (x + s.Dx >= 0 && x + s.Dx < width && y + s.Dy < height) errorAt(y + s.Dy, x + s.Dx, k) += e * s.Weight;
        }
      }
      // This row's errors are spent: the slot becomes the row three below.
      for (int k = 0; k < channels; ++k) errorAt(y, x, k) = 0.f;
      if (target.Grey) {
        int g = value[0];
        // Inversion applies only to the 1-bit grey case.
        if (oneBitGrey && target.Invert) g = 255 - g;
        value[0] = value[1] = value[2] = g;
      }
      // The alpha is copied unchanged from the source pixel.
      out.Pixels[static_cast<std::size_t>(y) * width + x] =
          pixels::PackRgba(static_cast<std::uint8_t>(value[0]), static_cast<std::uint8_t>(value[1]),
                           static_cast<std::uint8_t>(value[2]), static_cast<std::uint8_t>(c >> 24));
    }
  }
  return out;
}

}  // namespace quorvel::csource
