#include "ConvertOptions.h"

#include <string_view>
#include <utility>

namespace quorvel {

namespace {

constexpr std::string_view kValueOptions[] = {"--width", "--height", "--bmp", "--tex", "--png"};

bool TakesValue(std::string_view name) {
  for (std::string_view option : kValueOptions)
    if (name == option) return true;
  return false;
}

/// Stores the value of an option that TakesValue.
void SetValue(ConvertOptions& options, std::string_view name, std::string value) {
  if (name == "--width")
    options.WidthText = std::move(value);
  else if (name == "--height")
    options.HeightText = std::move(value);
  else if (name == "--bmp")
    options.BmpFile = std::move(value);
  else if (name == "--tex")
    options.TexFile = std::move(value);
  else
    options.PngFile = std::move(value);
}

ArgumentParse Failed(std::string error) { return {ConvertOptions{}, std::move(error)}; }

}  // namespace

ArgumentParse ParseConvertArguments(const std::vector<std::string>& args) {
  ArgumentParse parse;
  ConvertOptions& options = parse.Options;
  bool haveSource = false;
  bool optionsEnded = false;
  const auto takeSource = [&](const std::string& arg) {
    if (haveSource) return false;
    options.Source = arg;
    haveSource = true;
    return true;
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
      if (!takeSource(arg)) return Failed("more than one SOURCE: '" + options.Source + "' and '" + arg + "'");
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      options.Help = true;
      return parse;
    } else if (arg == "--version") {
      options.Version = true;
      return parse;
    } else if (arg == "-q" || arg == "--quiet") {
      options.Quiet = true;
    } else {
      const std::size_t equals = arg.find('=');
      const std::string name = arg.substr(0, equals);
      if (!TakesValue(name)) return Failed("unknown option '" + name + "'");
      if (equals != std::string::npos) {
        SetValue(options, name, arg.substr(equals + 1));
      } else if (i + 1 < args.size()) {
        SetValue(options, name, args[++i]);
      } else {
        return Failed("option '" + name + "' needs a value");
      }
    }
  }
  if (!haveSource) return Failed("no SOURCE given");
  if (!options.AnyOutput()) return Failed("no output asked for: give --bmp, --tex or --png");
  for (const auto& [name, file] : {std::pair{"--bmp", &options.BmpFile}, std::pair{"--tex", &options.TexFile},
                                   std::pair{"--png", &options.PngFile}})
    if (*file && (*file)->empty()) return Failed(std::string("option '") + name + "' needs a file name");
  return parse;
}

std::string ConvertUsage() {
  return "Usage: quorvel-convert [options] SOURCE\n"
         "\n"
         "Turns a texture kept in C or C++ source (hexadecimal literals, one per colour\n"
         "component: red, green, blue in turn) into a picture, exactly as Quorvel's\n"
         "[ Compile ], [ View Texture ] and save commands do: the files are byte for byte\n"
         "those the windowed program saves for the same source and size. Every \",\"\n"
         "and \"}\" ends a value, in comments too.\n"
         "\n"
         "SOURCE is a C/C++/header text or RTF file, read as Load From File reads it\n"
         "(RTF gives its visible text; plain text is UTF-8 or else Windows-1252; a file\n"
         "holding a NUL byte is refused). \"-\" reads standard input.\n"
         "\n"
         "Options:\n"
         "  --width TEXT    the width, as typed into \"Screen width\" (default 256;\n"
         "                  an empty text means 256; \"$40\" and \"0x40\" are 64)\n"
         "  --height TEXT   the height, as typed into \"Screen Height\" (the same rules)\n"
         "  --bmp FILE      write the drawing as [ Save as bitmap ] does (32-bit BMP)\n"
         "  --tex FILE      write the texture as [ Save To Texuture ] does (.tex)\n"
         "  --png FILE      write the drawing as a PNG: the same picture as --bmp\n"
         "  -q, --quiet     do not write the operation log\n"
         "  -h, --help      show this text and stop\n"
         "      --version   show the version and stop\n"
         "Options with a value also take it after \"=\" (--width=64). At least one of\n"
         "--bmp, --tex and --png is needed. They are written in the order --bmp, --png,\n"
         "--tex; the first that fails ends the run.\n"
         "\n"
         "The drawing is made on a fresh 2048 x 2048 surface that is black before the\n"
         "pixels land, as on a display at least that large. The operation log's lines go\n"
         "to standard error, each ended by \"\\n\" (the window's log ends them with CR LF);\n"
         "standard output stays empty.\n"
         "\n"
         "Exit status:\n"
         "  0  done\n"
         "  1  nothing to draw (empty source), or a conversion error (a literal or a size\n"
         "     text that is no number, a size no file can hold); the message is on\n"
         "     standard error\n"
         "  2  usage error: an unknown option, no SOURCE, no output asked for\n"
         "  3  a file could not be read (a source holding a NUL byte included) or\n"
         "     written; the message names it and says why\n";
}

}  // namespace quorvel
