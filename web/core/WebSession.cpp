// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebSession.h"

#include <algorithm>

#include "BitmapFile.h"

namespace quorvel::web {

void TextLog::LogLine(std::string text) {
  Text += text;
  Text += '\n';
}

// A function-local static, built on first use: every export shares this one Session.
Session& TheSession() {
  static Session session;
  return session;
}

void RegionRgbaAndBitmap(Session& s, const Surface& surface, std::int32_t width, std::int32_t height) {
  // Empties the sink's bytes and frees their capacity before the new bitmap is written.
  std::vector<std::uint8_t>().swap(s.Bitmap.Bytes);
  WriteBitmap(s.Bitmap, surface, width, height);
  // A surface word's bytes are R, G, B, 0xFF in memory: RGBA already.
  s.Rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  const std::uint32_t brush = Surface::WordOf(surface.BrushColor & 0xFFFFFFu);
  auto* out = reinterpret_cast<std::uint32_t*>(s.Rgba.data());
  for (std::int32_t y = 0; y < height; ++y) {
    // With a surface 300 wide and width 400, a row copies 300 words and fills 100 with the brush
    // colour. Rows at or past the surface's height are all brush colour.
    const std::int32_t inside = y < surface.Height() ? std::min(width, surface.Width()) : 0;
    if (inside > 0) out = std::copy_n(surface.Row(y), inside, out);
    out = std::fill_n(out, width - inside, brush);
  }
  s.Width = width;
  s.Height = height;
}

}  // namespace quorvel::web
