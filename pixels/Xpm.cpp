// SPDX-License-Identifier: GPL-3.0-or-later
// XPM from the strings of its array: "W H ncolors cpp [x_hot y_hot] [XPMEXT]", ncolors lines
// of cpp pixel characters and key/colour pairs, then one string per row.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ContainerDecoders.h"
#include "Containers.h"
#include "XpmColourNames.h"

namespace quorvel::pixels {

namespace {

// Splits on any run of blanks and never yields an empty word, so leading, trailing or doubled
// blanks (and an all-blank text) add nothing; the views point into text, which must outlive them.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    const std::size_t start = at;
    while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    if (at > start) words.push_back(text.substr(start, at - start));
  }
  return words;
}

// Digits only, no sign. At most 9 of them keeps v within int: 999999999 is below 2^31, so no
// overflow check is needed.
bool ParseInt(std::string_view word, int& value) {
  if (word.empty() || word.size() > 9) return false;
  int v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// "#RGB", "#RRGGBB", "#RRRGGGBBB" or "#RRRRGGGGBBBB": the high 8 bits of each channel
/// (one digit is repeated, as X does).
std::optional<Rgba> HexColour(std::string_view text) {
  // Only called from ParseColour after a leading '#', so text is never empty and digits cannot
  // wrap.
  const std::size_t digits = text.size() - 1;
  if (digits == 0 || digits % 3 != 0 || digits > 12) return std::nullopt;
  const std::size_t per = digits / 3;
  std::uint8_t channel[3];
  for (std::size_t c = 0; c < 3; ++c) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < per; ++k) {
      const int d = HexDigit(text[1 + c * per + k]);
      if (d < 0) return std::nullopt;
      v = v << 4 | static_cast<std::uint32_t>(d);
    }
    // One digit is scaled by 17 ("#a.." gives 170). Longer channels keep their top 8 bits: with 3
    // digits "fff" is 0xfff >> 4 = 0xff, and with 4 digits v >> 8.
    channel[c] = static_cast<std::uint8_t>(per == 1 ? v * 17 : v >> (4 * (per - 2)));
  }
  return PackRgba(channel[0], channel[1], channel[2]);
}

// Names are matched with every blank removed and in lower case, so "Dark Slate Gray" finds
// "darkslategray". "none" and "transparent" give fully transparent black.
std::optional<Rgba> ParseColour(std::string_view text) {
  if (!text.empty() && text[0] == '#') return HexColour(text);
  std::string name;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c)))
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name == "none" || name == "transparent") return PackRgba(0, 0, 0, 0);
  return X11Colour(name);
}

bool IsKey(std::string_view word) { return word == "c" || word == "m" || word == "g" || word == "g4" || word == "s"; }

// Error messages show at most the first 40 characters, between quotes.
std::string Quoted(std::string_view text) { return "\"" + std::string(text.substr(0, 40)) + "\""; }

}  // namespace

// The pixel codes are the first cpp characters of each colour line. Each row string supplies width
// codes of cpp characters, and every code must have been defined by a colour line.
DecodeResult DecodeXpm(std::span<const std::string> strings) {
  if (strings.empty()) return DecodeFailure("an XPM array starts with \"width height ncolors cpp\", this one is empty");
  const std::vector<std::string_view> values = Words(strings[0]);
  int width = 0, height = 0, colours = 0, cpp = 0;
  // Only the first four header words are read; a hotspot or XPMEXT after them is ignored.
  if (values.size() < 4 || !ParseInt(values[0], width) || !ParseInt(values[1], height) ||
      !ParseInt(values[2], colours) || !ParseInt(values[3], cpp))
    return DecodeFailure("the first XPM string " + Quoted(strings[0]) + " is not \"width height ncolors cpp\"");
  if (width < 1 || width > 65535 || height < 1 || height > 65535)
    return DecodeFailure("an XPM size of " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels is out of range: width and height go from 1 to 65535");
  if (cpp < 1 || cpp > 8)
    return DecodeFailure("XPM with " + std::to_string(cpp) + " characters a pixel is not read (1 to 8)");
  if (colours < 1) return DecodeFailure("XPM without colours");
  // These two checks ensure the colour lines and all height rows exist before any of them is
  // indexed.
  if (static_cast<std::size_t>(colours) + 1 > strings.size())
    return DecodeFailure("the XPM header names " + std::to_string(colours) + " colours, the array has " +
                         std::to_string(strings.size() - 1) + " strings after it");
  if (static_cast<std::size_t>(colours) + 1 + static_cast<std::size_t>(height) > strings.size())
    return DecodeFailure("the XPM picture has " + std::to_string(height) + " rows, the array has " +
                         std::to_string(strings.size() - 1 - static_cast<std::size_t>(colours)) + " after the colours");

  // Pixel codes of one or two characters index a table; longer ones go through a map.
  std::vector<std::optional<Rgba>> small(cpp <= 2 ? std::size_t{1} << (8 * cpp) : 0);
  std::unordered_map<std::string_view, Rgba> large;
  for (int i = 1; i <= colours; ++i) {
    const std::string_view line = strings[static_cast<std::size_t>(i)];
    if (line.size() < static_cast<std::size_t>(cpp))
      return DecodeFailure("XPM colour line " + std::to_string(i) + " " + Quoted(line) + " is shorter than its code");
    const std::string_view code = line.substr(0, static_cast<std::size_t>(cpp));
    // key value pairs; a value may be several words ("dark slate gray") up to the next key.
    const std::vector<std::string_view> words = Words(line.substr(static_cast<std::size_t>(cpp)));
    std::optional<std::string_view> chosen;
    int rank = 99;  // c beats g, g4, m; s is only a symbolic name
    // Each key takes the words up to the next key as its value, so an unknown word where a key is
    // expected fails the line.
    for (std::size_t w = 0; w < words.size();) {
      if (!IsKey(words[w]))
        return DecodeFailure("XPM colour line " + std::to_string(i) + " " + Quoted(line) + " has no key before " +
                             Quoted(words[w]));
      const std::string_view key = words[w++];
      const std::size_t first = w;
      while (w < words.size() && !IsKey(words[w])) ++w;
      // A key with no words after it can only be the last one; the loop stops there and keeps any
      // colour already chosen.
      if (first == w) break;
      // The value spans from the first word's start to the last word's end in the line itself,
      // keeping inner blanks; ParseColour drops them later.
      const std::string_view value(
          words[first].data(),
          static_cast<std::size_t>(words[w - 1].data() + words[w - 1].size() - words[first].data()));
      const int keyRank = key == "c" ? 0 : key == "g" ? 1 : key == "g4" ? 2 : key == "m" ? 3 : 99;
      // The strict < lets the first of equal keys win. "s" ranks 99 like the start value, so it is
      // never chosen, and a line with only "s" gives no colour.
      if (keyRank < rank) rank = keyRank, chosen = value;
    }
    if (!chosen) return DecodeFailure("XPM colour line " + std::to_string(i) + " " + Quoted(line) + " gives no colour");
    const std::optional<Rgba> colour = ParseColour(*chosen);
    if (!colour)
      return DecodeFailure("the XPM colour " + Quoted(*chosen) + " is not a #RGB value or a known colour name");
    if (cpp <= 2) {
      std::size_t index = 0;
      // The code bytes form a big-endian index: "ab" gives 0x6162. A code repeated on a later line
      // overwrites the earlier colour, here and in the map.
      for (char ch : code) index = index << 8 | static_cast<unsigned char>(ch);
      small[index] = *colour;
    } else {
      // The map keys are views into strings, valid for the whole call.
      large[code] = *colour;
    }
  }

  // Every row is there and long enough before the picture is allocated: the header alone
  // must not make us take gigabytes.
  const auto rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(cpp);
  for (int y = 0; y < height; ++y) {
    const std::string_view row = strings[static_cast<std::size_t>(colours) + 1 + static_cast<std::size_t>(y)];
    // Longer rows are accepted; characters past width * cpp are ignored.
    if (row.size() < rowBytes)
      return DecodeFailure("XPM row " + std::to_string(y) + " has " + std::to_string(row.size()) + " characters, " +
                           std::to_string(width) + " pixels need " + std::to_string(rowBytes));
  }
  DecodedPicture picture = EmptyPicture(width, height);
  for (int y = 0; y < height; ++y) {
    // SourceElement records, for each pixel, the index of the array string its row came from.
    const std::size_t index = static_cast<std::size_t>(colours) + 1 + static_cast<std::size_t>(y);
    const std::string_view row = strings[index];
    for (int x = 0; x < width; ++x) {
      const std::string_view code =
          row.substr(static_cast<std::size_t>(x) * static_cast<std::size_t>(cpp), static_cast<std::size_t>(cpp));
      std::optional<Rgba> colour;
      if (cpp <= 2) {
        std::size_t key = 0;
        for (char ch : code) key = key << 8 | static_cast<unsigned char>(ch);
        // An entry that no colour line set is still nullopt and is refused below.
        colour = small[key];
      } else if (const auto found = large.find(code); found != large.end()) {
        colour = found->second;
      }
      if (!colour)
        return DecodeFailure("XPM pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") " + Quoted(code) +
                             " is not one of the colours");
      const std::size_t at =
          static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
      picture.Image.Pixels[at] = *colour;
      picture.SourceElement[at] = static_cast<std::uint32_t>(index);
    }
  }
  DecodeResult result;
  result.Picture = std::move(picture);
  return result;
}

}  // namespace quorvel::pixels
