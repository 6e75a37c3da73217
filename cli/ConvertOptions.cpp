// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConvertOptions.h"

#include <optional>
#include <string_view>
#include <utility>

#include "NumberArgument.h"

namespace quorvel {

namespace {

// Options whose value is the next argument or follows "="; --bmp, --png and --tex stay here even
// with --out-dir, so IsOption still sees them as options and never takes them as another option's
// value.
constexpr std::string_view kValueOptions[] = {"--width", "--height", "--bmp", "--tex", "--png", "--out-dir", "--jobs"};
// Options with no "=value" form that IsOption matches only when spelt exactly; "-o" is here
// because its value is handled in its own branch, not through TakesValue.
constexpr std::string_view kFlagOptions[] = {"-q", "--quiet", "-h", "--help", "--version", "-o"};

// Exact match on a bare name: callers strip any "=value" first, so "--width=64" must arrive as
// "--width".
bool TakesValue(std::string_view name) {
  for (std::string_view option : kValueOptions)
    if (name == option) return true;
  return false;
}

/// Stores the value of an option that TakesValue.
void SetValue(ConvertOptions& options, std::string_view name, std::string value) {
  // Every name not matched above lands in PngFile, so callers must pass only --width, --height,
  // --bmp, --tex or --png; --out-dir and --jobs are stored by the parser before it reaches this
  // call.
  if (name == "--width") options.WidthText = std::move(value);
  else if (name == "--height") options.HeightText = std::move(value);
  else if (name == "--bmp") options.BmpFile = std::move(value);
  else if (name == "--tex") options.TexFile = std::move(value);
  else options.PngFile = std::move(value);
}

// Returns default options beside the error, so nothing read before the failing argument leaks out
// of a failed parse.
ArgumentParse Failed(std::string error) { return {ConvertOptions{}, std::move(error)}; }

/// Whether an argument is one of the options, spelt whole ("--tex", "--tex=x.tex", "-q"): such
/// an argument after an option that needs a value means the value was forgotten.
bool IsOption(std::string_view arg) {
  for (std::string_view option : kFlagOptions)
    if (arg == option) return true;
  // Without "=", find gives npos and substr keeps the whole argument: "--tex=x.tex" and "--tex"
  // both give "--tex".
  const std::string_view name = arg.substr(0, arg.find('='));
  return TakesValue(name);
}

// The three options that name an output file, or, with an output folder, ask for one kind of file
// per source.
bool IsOutputOption(std::string_view name) { return name == "--bmp" || name == "--tex" || name == "--png"; }

/// The output option a file name asks for by its ending (.bmp, .png, .tex in any case), or "".
std::string OutputKindOf(std::string_view file) {
  // ".bmp" alone (4 characters) gives no kind; "a.bmp" is the shortest name that does.
  if (file.size() < 5) return {};  // a name before the ending
  // Only ASCII capitals are lowered: "Wood.PNG" gives ".png" and so "--png".
  std::string ending(file.substr(file.size() - 4));
  for (char& c : ending)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (ending == ".bmp") return "--bmp";
  if (ending == ".png") return "--png";
  if (ending == ".tex") return "--tex";
  return {};
}

/// Whether the arguments ask for an output folder: that decides, before the real reading,
/// whether --bmp, --png and --tex take a file name. The values of --width and --height are
/// stepped over, so "--width --out-dir" stays the missing width it is.
bool AsksForOutDir(const std::vector<std::string>& args) {
  // Scans the arguments before the real parse, so that "--png a.c --out-dir out" reads --png as a
  // bare kind even though --out-dir comes later.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Everything after "--" is a SOURCE, so an "--out-dir" there names a file, not a folder.
    if (arg == "--") return false;
    if (arg == "--out-dir" || arg.starts_with("--out-dir=")) return true;
    // Only --width and --height are stepped over: "--width -- --out-dir d" takes "--" as the
    // width, so the scan goes on and still finds --out-dir.
    if ((arg == "--width" || arg == "--height") && i + 1 < args.size() && !IsOption(args[i + 1])) ++i;
  }
  return false;
}

}  // namespace

ArgumentParse ParseConvertArguments(const std::vector<std::string>& args) {
  ArgumentParse parse;
  ConvertOptions& options = parse.Options;
  // Fixed once before the loop; every branch below reads it to decide whether --bmp, --png and
  // --tex take a file name and whether more than one SOURCE is allowed.
  const bool toFolder = AsksForOutDir(args);
  bool optionsEnded = false;
  // The output names met so far, joined: "--bmp--png". A search for one name finds it only if it
  // was met, because no name shows up where two others join.
  std::string seenOutputs;  // the output options met so far

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // "-" alone, any argument not starting with "-", and every argument after "--" is a SOURCE.
    if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
      // A second SOURCE is refused unless an output folder was asked for; with one, any number is
      // kept in order.
      if (!options.Sources.empty() && !toFolder)
        return Failed("more than one SOURCE: '" + options.Sources.front() + "' and '" + arg +
                      "'; several sources are converted with --out-dir DIR");
      options.Sources.push_back(arg);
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
    } else if (arg == "-o" || arg.starts_with("-o=")) {
      // One output named by its ending: the kind it asks for is that option's.
      if (toFolder) return Failed("option '-o' names one file; with --out-dir give --bmp, --png or --tex");
      std::string value;
      // "-o=x.png": the value starts after the three characters "-o=".
      if (arg != "-o") {
        value = arg.substr(3);
      } else if (i + 1 < args.size() && !IsOption(args[i + 1])) {
        value = args[++i];
      } else {
        return Failed("option '-o' needs a file name");
      }
      const std::string kind = OutputKindOf(value);
      if (kind.empty())
        return Failed("option '-o' takes a name ending in .bmp, .png or .tex, not '" + value + "'");
      // -o and the named options share seenOutputs: "--png a.png -o b.png" fails here as a second
      // --png.
      if (seenOutputs.find(kind) != std::string::npos) return Failed("option '" + kind + "' given twice (as -o)");
      seenOutputs += kind;
      SetValue(options, kind, std::move(value));
    } else if (toFolder && IsOutputOption(arg)) {
      // A kind to write for every source; repeating it loses nothing.
      if (arg == "--bmp")
        options.WriteBmp = true;
      else if (arg == "--tex")
        options.WriteTex = true;
      else
        options.WritePng = true;
    } else {
      const std::size_t equals = arg.find('=');
      const std::string name = arg.substr(0, equals);
      if (!TakesValue(name)) return Failed("unknown option '" + name + "'");
      if (toFolder && IsOutputOption(name))
        return Failed("option '" + name + "' takes no file name with --out-dir: the names come from the sources");
      std::string value;
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        if (IsOption(args[i + 1]))
          return Failed("option '" + name + "' needs a value, but the next argument is the option '" + args[i + 1] +
                        "'");
        value = args[++i];
      } else {
        return Failed("option '" + name + "' needs a value");
      }
      // --out-dir and --jobs are stored here and skip SetValue, which does not know them.
      if (name == "--out-dir") {
        // Unseen by AsksForOutDir only behind a "--" that was another option's value.
        if (!toFolder) return Failed("option '--out-dir' must come before '--'");
        if (options.OutDir) return Failed("option '--out-dir' given twice");
        // "--out-dir=" gives an empty value; it is refused here because the folder and output
        // names are built from it.
        if (value.empty()) return Failed("option '--out-dir' needs a folder name");
        options.OutDir = std::move(value);
        continue;
      }
      if (name == "--jobs") {
        // The upper bound only keeps the count inside an int; RunBatch later lowers any count
        // above 64 to 64.
        const std::optional<int> jobs = ParseCount(value, 1, 999999);
        if (!jobs) return Failed("option '--jobs' needs a whole number from 1 on, not '" + value + "'");
        options.Jobs = static_cast<unsigned>(*jobs);
        continue;
      }
      // One file per kind: a second one would silently replace the first.
      if (IsOutputOption(name) && seenOutputs.find(name) != std::string::npos)
        return Failed("option '" + name + "' given twice");
      if (IsOutputOption(name)) seenOutputs += name;
      SetValue(options, name, std::move(value));
    }
  }
  // Source keeps the first SOURCE for the one-source run; with a folder, all of them stay in
  // Sources.
  if (options.Sources.empty()) return Failed("no SOURCE given");
  options.Source = options.Sources.front();
  // With a folder the Write flags count; without one, a file name must have been given.
  if (!options.AnyOutput()) return Failed("no output asked for: give --bmp, --tex or --png");
  // Jobs is zero unless --jobs was given, since ParseCount allows nothing below 1.
  if (options.Jobs != 0 && !options.OutDir) return Failed("option '--jobs' works with --out-dir only");
  // "--bmp=" leaves an empty but present name; "-o=" never gets here, because OutputKindOf refused
  // it.
  for (const auto& [name, file] : {std::pair{"--bmp", &options.BmpFile}, std::pair{"--tex", &options.TexFile},
                                   std::pair{"--png", &options.PngFile}})
    if (*file && (*file)->empty()) return Failed(std::string("option '") + name + "' needs a file name");
  return parse;
}

// The help text states rules enforced elsewhere, such as "each kind at most once" (the seenOutputs
// checks) and the --jobs limit of 64 (RunBatch), so it must change along with that code.
std::string ConvertUsage() {
  return "Usage: quorvel-convert [options] SOURCE (--bmp FILE | --png FILE | --tex FILE | -o FILE)...\n"
         "\n"
         "Commands:\n"
         "  quorvel-convert SOURCE --png FILE        compile: an RGB888 texture as\n"
         "                                          [ Compile ] draws it (this page)\n"
         "  quorvel-convert --out-dir DIR --png SOURCE...\n"
         "                                          compile every SOURCE into DIR\n"
         "  quorvel-convert --list SOURCE            the image arrays a source holds, in\n"
         "                                          any layout (LVGL, XBM, RGB565, ...)\n"
         "  quorvel-convert --decode SOURCE [-o FILE]\n"
         "                                          draw one of them as a PNG or BMP\n"
         "  quorvel-convert --to-c FILE PICTURE      write a picture as C source\n"
         "  quorvel-convert --list|--check|--gallery DIR -r PATH...\n"
         "                                          every picture of whole trees: listed,\n"
         "                                          checked, or shown on one page\n"
         "'--decode --help', '--to-c --help' and '--check --help' tell those commands' options.\n"
         "\n"
         "Turns a texture kept in C or C++ source (hexadecimal literals, one per colour\n"
         "component: red, green, blue in turn) into a picture, exactly as Quorvel's\n"
         "[ Compile ], [ View Texture ] and save commands do: the files are byte for byte\n"
         "those the windowed program saves for the same source and size. Every \",\"\n"
         "and \"}\" ends a value, in comments too.\n"
         "\n"
         "SOURCE is a C/C++/header text or RTF file, read as Load From File reads it\n"
         "(RTF gives its visible text; plain text is UTF-16 after a byte order mark,\n"
         "UTF-8, or else Windows-1252; a text holding a NUL is refused, at its first\n"
         "one). \"-\" reads standard input.\n"
         "\n"
         "Options:\n"
         "  --width TEXT    the width, as typed into \"Screen width\" (default 256;\n"
         "                  an empty text means 256; \"$40\" and \"0x40\" are 64)\n"
         "  --height TEXT   the height, as typed into \"Screen Height\" (the same rules)\n"
         "  --bmp FILE      write the drawing as [ Save as bitmap ] does (32-bit BMP)\n"
         "  --tex FILE      write the texture as [ Save To Texuture ] does (.tex)\n"
         "  --png FILE      write the drawing as a PNG: the same picture as --bmp\n"         "  -o FILE         write the file --bmp, --png or --tex would write, by the\n"
         "                  name's ending (.bmp, .png, .tex, in any case)\n"
         "  --out-dir DIR   convert every SOURCE into the folder DIR (made, with its\n"
         "                  parents, when missing); --bmp, --png and --tex then take\n"
         "                  no FILE and write DIR/NAME.bmp, DIR/NAME.png, DIR/NAME.tex,\n"
         "                  NAME being the source's file name without its last\n"
         "                  extension (textures/wood.c gives DIR/wood.bmp)\n"
         "  --jobs N        with --out-dir: convert N sources at once (default: one for\n"
         "                  each usable processor core; at most 64)\n"
         "  -q, --quiet     do not write the operation log\n"
         "  -h, --help      show this text and stop\n"
         "      --version   show the version and stop\n"
         "Options with a value also take it after \"=\" (--width=64). At least one of\n"
         "--bmp, --tex and --png (or -o) is needed, each kind at most once. They are written in the\n"
         "order --bmp, --png, --tex; the first that fails ends the run. Each replaces its\n"
         "file only once it is whole: a failure or an interruption leaves the old file.\n"
         "\n"
         "The drawing is made on a fresh 2048 x 2048 surface that is black before the\n"
         "pixels land, as on a display at least that large. The operation log's lines go\n"
         "to standard error, each ended by \"\\n\" (the window's log ends them with CR LF);\n"
         "standard output stays empty.\n"
         "\n"
         "Exit status:\n"
         "  0  done\n"
         "  1  nothing to draw (empty source), or a conversion error (a literal or a size\n"
         "     text that is no number, a size no file can hold), or not enough memory\n"
         "     (the message names the step); the message is on standard error\n"
         "  2  usage error: an unknown option, no SOURCE, no output asked for, an output\n"
         "     that is the source file itself or names the same file as another one\n"
         "  3  a file could not be read (a source holding a NUL byte included) or\n"
         "     written, standard output included; the message names it and says why\n"
         "\n"
         "Several sources (--out-dir): a source that fails does not stop the others.\n"
         "Before anything is read or written, the run ends with status 2 for \"-\" as a\n"
         "SOURCE (no name to give its files), two sources that would give one output\n"
         "name (both are named), an output that is one of the sources or the same file\n"
         "as another output, and with status 1 for a --width or --height that is no\n"
         "number; with status 3 when DIR cannot be made. Otherwise the status is the\n"
         "highest of the sources': 3 when any file could not be read or written, else\n"
         "1 when any source had nothing to draw or failed to convert, else 0. Each\n"
         "source's log lines and messages come as one block, in the order of the\n"
         "sources on the command line; every message names its source.\n"
         "\n"
         "Image arrays in other layouts (RGB565, 1-bit, LVGL, GIMP, XBM, XPM, ...) are read by\n"
         "'quorvel-convert --list SOURCE' and '--decode SOURCE': see '--decode --help'. When\n"
         "SOURCE states such a picture (an LVGL descriptor, XBM, XPM, a GIMP or gdk-pixbuf\n"
         "header), the log ends with a note that names it and the command that draws it\n"
         "(not with -q; sources up to 16 MiB).\n";
}

}  // namespace quorvel
