// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormatNames.h"

#include <algorithm>
#include <vector>

namespace quorvel::pixels {

namespace {

struct Alias {
  std::string_view Name;  ///< lower case; matched in any case
  std::string_view Ours;
};

// Names other tools give formats that are laid out exactly as one of ours.
constexpr Alias kAliases[] = {
    // LVGL (v9 LV_COLOR_FORMAT_*) where its name means the same as ours or is ours' only match.
    {"rgb565_swapped", "rgb565be"},
    {"l8", "gray8"},
    {"a1", "alpha1"},
    {"a2", "alpha2"},
    {"a4", "alpha4"},
    {"a8", "alpha8"},
    {"i1", "indexed1"},
    {"i2", "indexed2"},
    {"i4", "indexed4"},
    {"i8", "indexed8"},
    {"al88", "gray-alpha"},
    // ffmpeg's pixel formats (ffmpeg -pix_fmts).
    {"rgb24", "rgb888"},
    {"bgr24", "bgr888"},
    {"rgba", "rgba8888"},
    {"bgra", "bgra8888"},
    {"argb", "argb8888"},
    {"abgr", "abgr8888"},
    {"0rgb", "xrgb8888"},
    {"bgr0", "bgrx8888"},
    {"rgb565le", "rgb565"},
    {"bgr565le", "bgr565"},
    {"rgb8", "rgb332"},  // (msb) 3 R, 3 G, 2 B (lsb)
    {"gray", "gray8"},
    {"ya8", "gray-alpha"},
    {"monob", "mono"},  // leftmost pixel in the high bit, 1 white
    {"pal8", "indexed8"},
    // Common spellings.
    {"grey", "gray8"},
    {"grey8", "gray8"},
    {"l8a8", "gray-alpha"},
    {"xbm", "mono-lsb"},
};

// LVGL's capital names whose layout differs from ours of the same lower-case spelling.
struct LvglName {
  std::string_view Name;
  std::string_view Ours;
  std::string_view Bytes;
};
constexpr LvglName kLvglDiffering[] = {
    {"RGB888", "bgr888", "bytes B, G, R"},
    {"ARGB8888", "bgra8888", "bytes B, G, R, A"},
    {"XRGB8888", "bgrx8888", "bytes B, G, R, X"},
};

constexpr std::string_view kLvglPrefix = "lv_color_format_";

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

const PixelFormat* Alias(std::string_view lower) {
  if (const PixelFormat* format = FindPixelFormat(lower)) return format;
  for (const auto& [name, ours] : kAliases)
    if (name == lower) return FindPixelFormat(ours);
  return nullptr;
}

std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

FormatNameMatch ResolveFormatName(std::string_view name) {
  FormatNameMatch match;
  std::string lower = Lower(name);
  const bool lvglPrefix = lower.starts_with(kLvglPrefix);
  const std::string_view bare = lvglPrefix ? name.substr(kLvglPrefix.size()) : name;
  for (const LvglName& lvgl : kLvglDiffering) {
    if ((lvglPrefix && Lower(bare) == Lower(lvgl.Name)) || name == lvgl.Name) {
      match.Format = FindPixelFormat(lvgl.Ours);
      match.Note = "format '" + std::string(name) + "' read as LVGL's " + std::string(lvgl.Name) + ": " +
                   std::string(lvgl.Ours) + ", " + std::string(lvgl.Bytes) + " in memory (ours of that name is '" +
                   Lower(lvgl.Name) + "')";
      return match;
    }
  }
  if (lvglPrefix) lower.erase(0, kLvglPrefix.size());
  match.Format = Alias(lower);
  if (match.Format) return match;
  if (lower == "monow") {
    // One edit from "mono", whose pictures it would draw inverted: no suggestion, the reason.
    match.Note =
        "ffmpeg's monow (leftmost pixel in the high bit, 1 black) has no entry here: mono is the same "
        "with 1 white; mono-lsb has 1 black with the leftmost pixel in the low bit";
    return match;
  }

  // The nearest of every name we know, ours first on a tie.
  std::size_t best = std::string_view::npos;
  const auto consider = [&](std::string_view candidate) {
    const std::size_t distance = EditDistance(lower, candidate);
    if (distance < best) {
      best = distance;
      match.Suggestion = std::string(candidate);
    }
  };
  for (const PixelFormat& format : AllPixelFormats()) consider(format.Name);
  for (const auto& alias : kAliases) consider(alias.Name);
  // Near enough to be a slip: a third of the name, at least one and at most three edits.
  const std::size_t allowed = std::clamp<std::size_t>(lower.size() / 3, 1, 3);
  if (best > allowed) match.Suggestion.clear();
  return match;
}

std::string UnknownFormatMessage(std::string_view name, const FormatNameMatch& match) {
  std::string message = "unknown format '" + std::string(name) + "'";
  if (!match.Note.empty()) message += ": " + match.Note;
  if (!match.Suggestion.empty()) message += "; did you mean '" + match.Suggestion + "'?";
  return message;
}

}  // namespace quorvel::pixels
