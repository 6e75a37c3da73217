// SPDX-License-Identifier: GPL-3.0-or-later
#include "DecodeOptions.h"

#include <optional>
#include <string_view>

#include "FormatNames.h"
#include "NumberArgument.h"
#include "PixelFormat.h"

namespace quorvel {

namespace {

// Each failure returns default options, so after an error the caller gets none of the values
// parsed so far and has only the message.
DecodeParse Failed(std::string error) { return {DecodeOptions{}, std::move(error)}; }

/// Whether a file name asks for a bitmap by its extension (-o): .bmp in any case.
bool NamesBitmap(std::string_view file) {
  // A name shorter than four characters cannot end in ".bmp", and this check stops the unsigned
  // size() - 4 below from wrapping around.
  if (file.size() < 4) return false;
  std::string extension(file.substr(file.size() - 4));
  // Only ASCII A to Z is lowered, so "PIC.BMP" and "pic.Bmp" both match, and every other byte
  // stays as it is.
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension == ".bmp";
}

}  // namespace

// Everything after "--" is a SOURCE, so a file named "--list" given after it does not start this
// mode. The "--list=FILE" form counts as a request too.
bool IsDecodeRequest(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") return false;
    if (a == "--list" || a == "--decode" || a.starts_with("--list=") || a.starts_with("--decode=")) return true;
  }
  return false;
}

// One pass reads each argument, and the checks between options run after the loop, so their order
// on the command line does not matter. For example, "--png f.png --list a.c" is refused just as
// "--list a.c --png f.png" is.
DecodeParse ParseDecodeArguments(const std::vector<std::string>& args) {
  DecodeParse parse;
  DecodeOptions& o = parse.Options;
  bool list = false, decode = false, haveSource = false, optionsEnded = false;
  bool gaveDecodeOption = false;
  std::string pngOption, bmpOption;  // the option that named each output
  // On a second SOURCE this returns false, so the caller can name both files; the first SOURCE
  // stays in o.Source.
  auto takeSource = [&](const std::string& s) {
    if (haveSource) return false;
    o.Source = s;
    haveSource = true;
    return true;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is taken as the SOURCE (standard input) rather than as an option, like any word
    // that does not start with '-'.
    if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
      if (!takeSource(arg)) return Failed("more than one SOURCE: '" + o.Source + "' and '" + arg + "'");
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Help returns at once without an error, so later bad arguments, or a missing SOURCE, are
    // never reported.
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
    // The split is at the first '='. Without one, equals is npos, substr copies the whole
    // argument, and name is the argument itself.
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    // "--decode=pic.c" sets the mode and also names the SOURCE; a bare "--decode" leaves the
    // SOURCE to another argument.
    if (name == "--list" || name == "--decode") {
      (name == "--list" ? list : decode) = true;
      if (equals != std::string::npos && !takeSource(arg.substr(equals + 1)))
        return Failed("more than one SOURCE: '" + o.Source + "' and '" + arg.substr(equals + 1) + "'");
      continue;
    }
    static constexpr std::string_view kValued[] = {"--png",   "--bmp",   "-o",       "--format",
                                                   "--array", "--width", "--height", "--stride"};
    bool valued = false;
    for (std::string_view v : kValued) valued |= name == v;
    // Any dash argument that is not one of the names above, such as "-x", ends the parse here.
    if (!valued) return Failed("unknown option '" + name + "'");
    std::string value;
    // Without '=', the next argument is always taken as the value, even one starting with '-', so
    // "--array -foo" names the array "-foo".
    if (equals != std::string::npos)
      value = arg.substr(equals + 1);
    else if (i + 1 < args.size())
      value = args[++i];
    else
      return Failed("option '" + name + "' needs a value");
    if (name == "--png" || name == "--bmp" || name == "-o") {
      if (value.empty()) return Failed("option '" + name + "' needs a file name");
      // -o: the kind by the name's extension, a bitmap for .bmp and a PNG otherwise.
      const bool bitmap = name == "--bmp" || (name == "-o" && NamesBitmap(value));
      std::optional<std::string>& file = bitmap ? o.BmpFile : o.PngFile;
      std::string& setBy = bitmap ? bmpOption : pngOption;
      // One file per kind: a second one would silently replace the first.
      if (file) {
        // Repeating the same option and clashing two options get different messages. For example,
        // "-o a.bmp --bmp b.bmp" reports that '-o' and '--bmp' both ask for the bitmap.
        if (setBy == name) return Failed("option '" + name + "' given twice");
        return Failed("options '" + setBy + "' and '" + name + "' both ask for the " + (bitmap ? "bitmap" : "PNG"));
      }
      file = value;
      setBy = name;
      gaveDecodeOption = true;
    } else if (name == "--format") {
      // "auto" is stored as it is. Any other name is replaced by the table's name for the format
      // it resolves to, and the note records how an LVGL spelling was read.
      if (value != "auto") {
        const pixels::FormatNameMatch match = pixels::ResolveFormatName(value);
        if (match.Format == nullptr)
          return Failed(pixels::UnknownFormatMessage(value, match) + " (see --decode --help for the names)");
        o.FormatNote = match.Note;
        value = std::string(match.Format->Name);
      }
      o.Format = value;
    } else if (name == "--array") {
      if (value.empty()) return Failed("option '--array' needs a name");
      o.Array = value;
    } else if (name == "--stride") {
      // The range is 1 to 1 << 30, which is 1073741824 bytes.
      const std::optional<int> stride = ParseCount(value, 1, 1 << 30);
      if (!stride) return Failed("--stride wants a whole number of bytes from 1, not '" + value + "'");
      o.StrideBytes = *stride;
    } else {
      // Only --width and --height reach this branch, because every other name with a value is
      // matched above.
      const std::optional<int> size = ParseCount(value, 1, 65535);
      if (!size) return Failed(name + " wants a whole number from 1 to 65535, not '" + value + "'");
      (name == "--width" ? o.Width : o.Height) = *size;
    }
  }
  if (list && decode) return Failed("--list and --decode do not go together");
  // If neither --list nor --decode was given, the mode falls back to List.
  o.Command = decode ? DecodeOptions::Mode::Decode : DecodeOptions::Mode::List;
  // This runs after the mode check, so "--list --decode" with no SOURCE reports the mode clash
  // first.
  if (!haveSource) return Failed("no SOURCE given");
  // Only --png, --bmp and -o set gaveDecodeOption; --format, --array and the size options go with
  // both modes.
  if (list && gaveDecodeOption) return Failed("--png, --bmp and -o go with --decode, not --list");
  if (decode && o.Json) return Failed("--json goes with --list");
  return parse;
}

std::string DecodeUsage() {
  std::string text =
      "Usage: quorvel-convert --list SOURCE [--json] [--format NAME] [--array NAME]\n"
      "                       [--width N] [--height N] [--stride BYTES]\n"
      "       quorvel-convert --decode SOURCE [--png FILE] [--bmp FILE] [-o FILE] [-q]\n"
      "                       [--format NAME] [--array NAME] [--width N] [--height N]\n"
      "                       [--stride BYTES]\n"
      "\n"
      "Reads the image arrays a C or C++ source holds, as image converters and dumpers\n"
      "write them (xxd, GIMP, LVGL, image2cpp, XBM, XPM, gdk-pixbuf, raylib, ...). Comments,\n"
      "#if branches, strings with escapes and every C literal form are understood; the\n"
      "source is never compiled. The file is read as Load From File reads it (RTF gives\n"
      "its visible text; UTF-16 after a byte order mark, UTF-8, or else Windows-1252; a\n"
      "text holding a NUL is refused with status 3).\n"
      "\n"
      "  --list          one line per array: name, line, element type and count, then the\n"
      "                  format, width x height and stride 'auto' would use and where each\n"
      "                  came from\n"
      "  --json          the same as JSON\n"
      "  --decode        draw one array\n"
      "  --png FILE      write it as an RGBA PNG (alpha kept); with no output given,\n"
      "                  NAME.png in the working directory, NAME being the array's\n"
      "  --bmp FILE      write it as the windows write bitmaps (32-bit, alpha dropped)\n"
      "  -o FILE         write it as --bmp does for a name ending in .bmp, else as --png\n"
      "  -q, --quiet     no line on standard error about what was drawn\n"
      "  --array NAME    the array to draw (default: the largest picture-like one)\n"
      "  --format NAME   a pixel format (default auto: found in the source or inferred),\n"
      "                  in any case; LVGL's names (RGB565, RGB565_SWAPPED, I1..I8, L8,\n"
      "                  A1..A8, AL88; RGB888, ARGB8888 and XRGB8888 spelt so, or after\n"
      "                  LV_COLOR_FORMAT_, are LVGL's B, G, R orders: bgr888, bgra8888,\n"
      "                  bgrx8888) and ffmpeg's (rgb24, bgr24, rgb565le, rgb565be,\n"
      "                  monob, gray, ya8, pal8, rgba, bgra, ...) are taken too\n"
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
    // Each name is padded to at least 16 characters and gets at least one trailing space. For
    // example, "rgb565" (6 characters) becomes 16 wide, and a 20-character name gets one space
    // before its summary.
    name.resize(std::max<std::size_t>(name.size() + 1, 16), ' ');
    text += "  " + name + std::string(f.Summary) + "\n";
  }
  return text;
}

}  // namespace quorvel
