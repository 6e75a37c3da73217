// SPDX-License-Identifier: GPL-3.0-or-later
#include "XpmColourNames.h"

#include <cstdint>

namespace quorvel::pixels {

namespace {

// One named colour's channels, all opaque.
struct Named {
  std::string_view Name;
  std::uint8_t R, G, B;
};

// Values of X11's rgb.txt, for the names icon files actually use. "gray" and "grey" are
// both spelled; X's own grey is 190, not the web's 128.
constexpr Named Colours[] = {
    {"black", 0, 0, 0},
    {"white", 255, 255, 255},
    {"red", 255, 0, 0},
    {"green", 0, 255, 0},
    {"blue", 0, 0, 255},
    {"yellow", 255, 255, 0},
    {"cyan", 0, 255, 255},
    {"magenta", 255, 0, 255},
    {"gray", 190, 190, 190},
    {"grey", 190, 190, 190},
    {"darkgray", 169, 169, 169},
    {"darkgrey", 169, 169, 169},
    {"lightgray", 211, 211, 211},
    {"lightgrey", 211, 211, 211},
    {"dimgray", 105, 105, 105},
    {"dimgrey", 105, 105, 105},
    {"slategray", 112, 128, 144},
    {"slategrey", 112, 128, 144},
    {"lightslategray", 119, 136, 153},
    {"lightslategrey", 119, 136, 153},
    {"darkslategray", 47, 79, 79},
    {"darkslategrey", 47, 79, 79},
    {"orange", 255, 165, 0},
    {"darkorange", 255, 140, 0},
    {"purple", 160, 32, 240},
    {"brown", 165, 42, 42},
    {"pink", 255, 192, 203},
    {"navy", 0, 0, 128},
    {"navyblue", 0, 0, 128},
    {"maroon", 176, 48, 96},
    {"violet", 238, 130, 238},
    {"gold", 255, 215, 0},
    {"khaki", 240, 230, 140},
    {"beige", 245, 245, 220},
    {"tan", 210, 180, 140},
    {"salmon", 250, 128, 114},
    {"coral", 255, 127, 80},
    {"tomato", 255, 99, 71},
    {"orchid", 218, 112, 214},
    {"plum", 221, 160, 221},
    {"turquoise", 64, 224, 208},
    {"darkgreen", 0, 100, 0},
    {"forestgreen", 34, 139, 34},
    {"seagreen", 46, 139, 87},
    {"limegreen", 50, 205, 50},
    {"darkred", 139, 0, 0},
    {"darkblue", 0, 0, 139},
    {"lightblue", 173, 216, 230},
    {"skyblue", 135, 206, 235},
    {"steelblue", 70, 130, 180},
    {"royalblue", 65, 105, 225},
    {"midnightblue", 25, 25, 112},
    {"darkcyan", 0, 139, 139},
    {"darkmagenta", 139, 0, 139},
    {"wheat", 245, 222, 179},
    {"ivory", 255, 255, 240},
    {"snow", 255, 250, 250},
    {"lightyellow", 255, 255, 224},
    {"yellowgreen", 154, 205, 50},
    {"chocolate", 210, 105, 30},
    {"sienna", 160, 82, 45},
    {"firebrick", 178, 34, 34},
    {"indianred", 205, 92, 92},
    {"gainsboro", 220, 220, 220},
    {"whitesmoke", 245, 245, 245},
    {"lavender", 230, 230, 250},
    {"linen", 250, 240, 230},
    {"peachpuff", 255, 218, 185},
    {"aquamarine", 127, 255, 212},
};

}  // namespace

// Exact names are searched in table order first. Then "gray" or "grey" followed by one to three
// digits is tried.
std::optional<Rgba> X11Colour(std::string_view name) {
  for (const Named& c : Colours)
    if (c.Name == name) return PackRgba(c.R, c.G, c.B);
  // grayN / greyN, N from 0 to 100: N percent of white. X's table was made in doubles, where
  // 50 x 2.55 is just below 127.5: the same sum here gives its values (127, not 128).
  for (std::string_view prefix : {std::string_view("gray"), std::string_view("grey")}) {
    // The size test needs at least one and at most three characters after the prefix, so "gray"
    // alone and "gray1000" both skip this prefix.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 3 || name.substr(0, prefix.size()) != prefix)
      continue;
    int percent = 0;
    for (char c : name.substr(prefix.size())) {
      // The prefix matched, so a non-digit after it ends the search with no colour rather than
      // trying the other spelling.
      if (c < '0' || c > '9') return std::nullopt;
      percent = percent * 10 + (c - '0');
    }
    if (percent > 100) return std::nullopt;
    // For example, 33 gives 84.15 + 0.5, truncated to 84, and 100 gives 255.5, truncated to 255.
    const auto v = static_cast<std::uint8_t>(percent * 2.55 + 0.5);
    return PackRgba(v, v, v);
  }
  return std::nullopt;
}

}  // namespace quorvel::pixels
