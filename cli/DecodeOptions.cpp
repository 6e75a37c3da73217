// SPDX-License-Identifier: GPL-3.0-or-later
#include "DecodeOptions.h"

#include <optional>
#include <string_view>

#include "NumberArgument.h"
#include "PixelFormat.h"

namespace quorvel {

namespace {

DecodeParse Failed(std::string error) { return {DecodeOptions{}, std::move(error)}; }

}  // namespace

bool IsDecodeRequest(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") return false;
    if (a == "--list" || a == "--decode" || a.starts_with("--list=") || a.starts_with("--decode=")) return true;
  }
  return false;
}

DecodeParse ParseDecodeArguments(const std::vector<std::string>& args) {
  DecodeParse parse;
  DecodeOptions& o = parse.Options;
  bool list = false, decode = false, haveSource = false, optionsEnded = false;
  bool gaveDecodeOption = false;
  auto takeSource = [&](const std::string& s) {
    if (haveSource) return false;
    o.Source = s;
    haveSource = true;
    return true;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
      if (!takeSource(arg)) return Failed("more than one SOURCE: '" + o.Source + "' and '" + arg + "'");
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      o.Help = true;
      return parse;
    }
    if (arg == "--json") {
      o.Json = true;
      continue;
    }
    if (arg == "-q" || arg == "--quiet") {  // as in the Compile mode: no log, failures only
      o.Quiet = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    if (name == "--list" || name == "--decode") {
      (name == "--list" ? list : decode) = true;
      if (equals != std::string::npos && !takeSource(arg.substr(equals + 1)))
        return Failed("more than one SOURCE: '" + o.Source + "' and '" + arg.substr(equals + 1) + "'");
      continue;
    }
    static constexpr std::string_view kValued[] = {"--png",   "--bmp",    "--format", "--array",
                                                   "--width", "--height", "--stride"};
    bool valued = false;
    for (std::string_view v : kValued) valued |= name == v;
    if (!valued) return Failed("unknown option '" + name + "'");
    std::string value;
    if (equals != std::string::npos)
      value = arg.substr(equals + 1);
    else if (i + 1 < args.size())
      value = args[++i];
    else
      return Failed("option '" + name + "' needs a value");
    if (name == "--png" || name == "--bmp") {
      if (value.empty()) return Failed("option '" + name + "' needs a file name");
      (name == "--png" ? o.PngFile : o.BmpFile) = value;
      gaveDecodeOption = true;
    } else if (name == "--format") {
      if (value != "auto" && pixels::FindPixelFormat(value) == nullptr)
        return Failed("unknown format '" + value + "' (see --decode --help for the names)");
      o.Format = value;
    } else if (name == "--array") {
      if (value.empty()) return Failed("option '--array' needs a name");
      o.Array = value;
    } else if (name == "--stride") {
      const std::optional<int> stride = ParseCount(value, 1, 1 << 30);
      if (!stride) return Failed("--stride wants a whole number of bytes from 1, not '" + value + "'");
      o.StrideBytes = *stride;
    } else {
      const std::optional<int> size = ParseCount(value, 1, 65535);
      if (!size) return Failed(name + " wants a whole number from 1 to 65535, not '" + value + "'");
      (name == "--width" ? o.Width : o.Height) = *size;
    }
  }
  if (list && decode) return Failed("--list and --decode do not go together");
  o.Command = decode ? DecodeOptions::Mode::Decode : DecodeOptions::Mode::List;
  if (!haveSource) return Failed("no SOURCE given");
  if (decode && !o.PngFile && !o.BmpFile) return Failed("no output asked for: give --png or --bmp");
  if (list && gaveDecodeOption) return Failed("--png and --bmp go with --decode, not --list");
  if (decode && o.Json) return Failed("--json goes with --list");
  return parse;
}

std::string DecodeUsage() {
  std::string text =
      "Usage: quorvel-convert --list SOURCE [--json] [--format NAME] [--array NAME]\n"
      "                       [--width N] [--height N] [--stride BYTES]\n"
      "       quorvel-convert --decode SOURCE (--png FILE | --bmp FILE)... [-q] [--format NAME]\n"
      "                       [--array NAME] [--width N] [--height N] [--stride BYTES]\n"
      "\n"
      "Reads the image arrays a C or C++ source holds, as image converters and dumpers\n"
      "write them (xxd, GIMP, LVGL, image2cpp, XBM, XPM, gdk-pixbuf, raylib, ...). Comments,\n"
      "#if branches, strings with escapes and every C literal form are understood; the\n"
      "source is never compiled. Unlike the Compile mode, the file is read as bytes.\n"
      "\n"
      "  --list          one line per array: name, line, element type and count, then the\n"
      "                  format, width x height and stride 'auto' would use and where each\n"
      "                  came from\n"
      "  --json          the same as JSON\n"
      "  --decode        draw one array\n"
      "  --png FILE      write it as an RGBA PNG (alpha kept)\n"
      "  --bmp FILE      write it as the windows write bitmaps (32-bit, alpha dropped)\n"
      "  -q, --quiet     no line on standard error about what was drawn\n"
      "  --array NAME    the array to draw (default: the largest picture-like one)\n"
      "  --format NAME   a pixel format (default auto: found in the source or inferred)\n"
      "  --width N, --height N, --stride BYTES\n"
      "                  the picture's size and the bytes from one row to the next;\n"
      "                  given values always win over what the source says\n"
      "\n"
      "Exit status: 0 done; 1 nothing to draw (no array, size not found: the candidates\n"
      "are listed, a refused payload); 2 usage error; 3 a file could not be read or written.\n"
      "\n"
      "Formats:\n";
  for (const pixels::PixelFormat& f : pixels::AllPixelFormats()) {
    std::string name(f.Name);
    name.resize(std::max<std::size_t>(name.size() + 1, 16), ' ');
    text += "  " + name + std::string(f.Summary) + "\n";
  }
  return text;
}

}  // namespace quorvel
