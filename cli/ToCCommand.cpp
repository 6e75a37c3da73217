// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToCCommand.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>
#include <span>
#include <string_view>

#include "Containers.h"
#include "Converter.h"
#include "Errors.h"
#include "FormatNames.h"
#include "NumberArgument.h"
#include "OutputFiles.h"
#include "PictureInput.h"

namespace quorvel {

namespace {

// The prefix of every message this command writes to standard error, and of the hint after a usage
// error.
constexpr const char* kProgram = "quorvel-convert";

// The options that take a value, given as "--name VALUE" or "--name=VALUE". ParseToCArguments
// refuses any other dashed name that reaches its value branch, and SetValue dispatches on exactly
// these names.
constexpr std::string_view kValueOptions[] = {
    "--to-c",         "--format",   "--name",       "--layout",          "--element-bits",
    "--stride-align", "--hex-case", "--background", "--values-per-line", "--compress",
    "--rounding",     "--dither",   "--threshold",  "--resize",          "--rotate",
    "--flip"};

// A linear search over kValueOptions. The caller renames "-o" to "--to-c" before asking, so -o
// passes here as well.
bool TakesValue(std::string_view name) {
  for (std::string_view option : kValueOptions)
    if (name == option) return true;
  return false;
}

/// "#rrggbb", "rrggbb", "0xrrggbb", "black" or "white".
std::optional<pixels::Rgba> ParseColour(std::string_view text) {
  // The two names are matched whole, before any prefix is stripped, so "#black" is read as hex
  // digits and refused.
  if (text == "black") return pixels::PackRgba(0, 0, 0);
  if (text == "white") return pixels::PackRgba(255, 255, 255);
  if (text.starts_with('#'))
    text.remove_prefix(1);
  else if (text.starts_with("0x") || text.starts_with("0X"))
    text.remove_prefix(2);
  // Exactly six hex digits must follow the optional prefix, so "#fff" and "#ff00ff80" are both
  // refused.
  if (text.size() != 6) return std::nullopt;
  unsigned value = 0;
  // from_chars must consume the whole text. A stray character, as in "12345g", fails on the end
  // check instead of being cut short.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The bytes are taken from the top down. For "#336699" the value is 0x336699, giving red 0x33,
  // green 0x66 and blue 0x99.
  return pixels::PackRgba(static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                          static_cast<std::uint8_t>(value));
}

/// Stores the value of an option that TakesValue; a usage error otherwise empty.
std::string SetValue(ToCOptions& options, std::string_view name, const std::string& value) {
  // Precondition: name is one of kValueOptions. The final else branch treats every name not
  // matched above as --background, so an unlisted name would be stored as a colour.
  csource::PictureSourceRequest& request = options.Request;
  if (name == "--to-c") {
    // "--to-c=" with nothing after the sign arrives here as an empty value.
    if (value.empty()) return "option '--to-c' needs a file name";
    // One source is written: a second name would silently replace the first.
    if (!options.Output.empty()) return "option '--to-c' given twice (or with -o)";
    options.Output = value;
  } else if (name == "--format") {
    const pixels::FormatNameMatch match = pixels::ResolveFormatName(value);
    // A name our table does not resolve is still accepted when LVGL knows it. FormatNote then
    // stays empty, and Format holds the text exactly as typed.
    if (match.Format == nullptr && csource::FindLvglPixels(value)) {
      // LVGL's formats that none of ours lays out (RGB565A8, ARGB8888_PREMULTIPLIED).
      options.Format = value;
      return {};
    }
    if (match.Format == nullptr)
      return pixels::UnknownFormatMessage(value, match) + " (see --to-c --help for the names)";
    // When the match needed a note, Run prints it on standard error unless --quiet is given.
    options.FormatNote = match.Note;
    options.Format = std::string(match.Format->Name);
  } else if (name == "--name") {
    options.Name = value;
  } else if (name == "--layout") {
    const std::optional<csource::SourceLayout> layout = csource::FindSourceLayout(value);
    if (!layout) return "unknown layout '" + value + "' (plain, xxd, lvgl or xbm)";
    request.Layout = *layout;
  } else if (name == "--element-bits") {
    // Only these three spellings pass, so the stoi below never meets text it cannot convert.
    if (value != "8" && value != "16" && value != "32") return "--element-bits takes 8, 16 or 32";
    request.ElementBits = std::stoi(value);
  } else if (name == "--stride-align") {
    // ParseCount yields nothing for text outside the inclusive range it is given.
    const std::optional<int> align = ParseCount(value, 1, 4096);
    if (!align) return "--stride-align takes a number of bytes from 1 to 4096";
    request.StrideAlign = *align;
  } else if (name == "--values-per-line") {
    // The upper bound 1 << 20 allows up to 1048576 values on one line.
    const std::optional<int> count = ParseCount(value, 1, 1 << 20);
    if (!count) return "--values-per-line takes a number from 1 up";
    request.Style.ValuesPerLine = *count;
  } else if (name == "--hex-case") {
    if (value != "lower" && value != "upper") return "--hex-case takes lower or upper";
    request.Style.UpperCaseHex = value == "upper";
  } else if (name == "--compress") {
    const std::optional<csource::LvglCompression> method = csource::FindLvglCompression(value);
    if (!method) return "--compress takes none, rle or lz4";
    request.Compression = *method;
  } else if (name == "--dither") {
    const std::optional<csource::DitherMethod> method = csource::FindDitherMethod(value);
    if (!method) return "--dither takes none, floyd-steinberg, atkinson or bayer";
    request.Dither = *method;
  } else if (name == "--threshold") {
    const std::optional<int> threshold = ParseCount(value, 1, 255);
    if (!threshold) return "--threshold takes a grey level from 1 to 255";
    request.Threshold = *threshold;
  } else if (name == "--resize") {
    // ParseResize writes into request.Transform itself and returns its own usage error text, which
    // is passed on unchanged.
    if (std::string error = csource::ParseResize(value, request.Transform); !error.empty()) return error;
  } else if (name == "--rotate") {
    if (value != "0" && value != "90" && value != "180" && value != "270") return "--rotate takes 90, 180 or 270";
    // The value is one of the four spellings checked above, so stoi always converts it.
    request.Transform.Rotate = std::stoi(value);
  } else if (name == "--flip") {
    // Each --flip sets one flag and clears neither, so "--flip h --flip v" sets both.
    if (value != "h" && value != "v") return "--flip takes h (left-right) or v (top-bottom)";
    (value == "h" ? request.Transform.FlipHorizontal : request.Transform.FlipVertical) = true;
  } else if (name == "--rounding") {
    if (value != "truncate" && value != "nearest") return "--rounding takes truncate or nearest";
    request.Rounding = value == "nearest" ? csource::Narrowing::Nearest : csource::Narrowing::Truncate;
  } else {
    // Reached only for --background, the one name in kValueOptions that no branch above takes.
    const std::optional<pixels::Rgba> colour = ParseColour(value);
    if (!colour) return "--background takes #rrggbb, black or white";
    request.Background = *colour;
  }
  // An empty string tells the caller the value was stored.
  return {};
}

// Run uses this only when no --format was given. The layout decides: lvgl gives rgb565, xbm gives
// mono-lsb, and plain and xxd fall through to rgb888.
std::string_view DefaultFormat(csource::SourceLayout layout) {
  switch (layout) {
    case csource::SourceLayout::Lvgl:
      return "rgb565";
    case csource::SourceLayout::Xbm:
      return "mono-lsb";
    default:
      return "rgb888";
  }
}

// Carries an exit status and its message from deep inside Run up to RunToC, which prints the
// message and returns the code.
struct Failure {
  int Code;
  std::string Message;
};

// Never returns. Throwing lets any step of Run stop the run without passing a status back through
// each caller.
[[noreturn]] void Fail(int code, std::string message) { throw Failure{code, std::move(message)}; }

/// Writes the prepared source to the file (to `out` for "-") piece by piece: the text of a large
/// picture is never held whole. A file gets its name only once whole.
void WriteOutput(const std::string& fileName, const csource::PictureSource& source,
                 const csource::PictureSourceRequest& request, std::ostream& out) {
  // Standard output goes through WriteStandardOutput, which reports a failure as text instead of
  // throwing.
  if (fileName == "-") {
    // The first piece that does not arrive ends the writing; the stream's state says so.
    struct Stopped {};
    // Stopped is thrown from the piece callback at the first failed write, which abandons the rest
    // of the text. It is caught inside the lambda, so only the stream's state leaves it.
    const std::string failure = WriteStandardOutput(out, [&](std::ostream& stream) {
      try {
        csource::WritePictureSourceText(source, request, [&](std::string_view piece) {
          stream.write(piece.data(), static_cast<std::streamsize>(piece.size()));
          if (!stream) throw Stopped{};
        });
      } catch (const Stopped&) {
      }
    });
    if (!failure.empty()) Fail(ConvertFileError, failure);
    return;
  }
  // For a named file every piece goes through the sink. A failed write throws StreamWriteError out
  // of the text writer, and a non-empty failure text here becomes ConvertFileError.
  const std::string failure = WriteWholeFile(fileName, [&](ByteSink& sink) {
    csource::WritePictureSourceText(source, request, [&](std::string_view piece) {
      if (!sink.Write(piece.data(), piece.size())) throw StreamWriteError();
    });
  });
  if (!failure.empty()) Fail(ConvertFileError, failure);
}

// The steps run in this order: the overlap check, reading and decoding, preparing the pixel
// elements, writing, then the notes. Each failure ends the run through Fail before the next step
// begins.
void Run(ToCOptions options, std::istream& in, std::ostream& out, std::ostream& err) {
  // The check is made only when both sides are named files, since standard input or output is
  // never one of them.
  if (options.Output != "-" && options.Picture != "-") {
    // Refused before anything is read or written: the source written over the picture.
    const std::string overlap =
        OutputOverlap(IdentityOf(options.Picture), InputName(options.Picture), {{"--to-c", options.Output}});
    if (!overlap.empty()) Fail(ConvertUsageError, overlap);
  }
  // The note from parsing --format is printed before the picture is read.
  if (!options.FormatNote.empty() && !options.Quiet) err << kProgram << ": " << options.FormatNote << '\n';
  std::optional<pixels::DecodeResult> decoded;
  {
    // The first bytes are judged before the rest is read, and the rest is read only as far as a
    // picture of the header's size can reach.
    const PictureInput input = options.Picture == "-" ? ReadPictureStream(in) : ReadPictureFile(options.Picture);
    // input.Error holds an errno value, which strerror turns into text.
    if (input.Error != 0)
      Fail(ConvertFileError, "cannot read " + InputName(options.Picture) + ": " + std::strerror(input.Error));
    if (!input.Refusal.empty()) Fail(ConvertNothingDrawn, InputName(options.Picture) + ": " + input.Refusal);
    const std::span<const std::uint8_t> picture(reinterpret_cast<const std::uint8_t*>(input.Bytes.data()),
                                                input.Bytes.size());
    // The container is first chosen by its own signature.
    decoded = pixels::DecodeContainer(picture);
    // TGA has no magic: bytes that start like nothing else are tried as one.
    if (!decoded->Picture && !pixels::SniffContainer(picture)) {
      pixels::DecodeResult tga = pixels::DecodeContainer(picture, pixels::ContainerKind::Tga);
      // The TGA attempt replaces the first result only when it decoded or its header looks like
      // TGA. Otherwise the first decoder's error is the one reported.
      if (tga.Picture || pixels::SniffTgaHeader(picture)) decoded = std::move(tga);
    }
  }
  if (!decoded->Picture) Fail(ConvertNothingDrawn, InputName(options.Picture) + ": " + decoded->Error);

  csource::PictureSourceRequest& request = options.Request;
  // An explicit --format wins; otherwise DefaultFormat picks one from the layout.
  request.FormatName = options.Format ? *options.Format : std::string(DefaultFormat(request.Layout));
  // Without --name, a picture read from standard input is called "image", and a file's name is
  // turned into an identifier.
  request.Style.Name =
      options.Name ? *options.Name
                   : (options.Picture == "-" ? std::string("image") : csource::IdentifierFromFileName(options.Picture));
  // From here the work uses only the prepared elements, which is why the decoded picture can be
  // released on the next line.
  const csource::PictureSource source = csource::PreparePictureSource(decoded->Picture->Image, request);
  decoded.reset();  // the elements are all the text needs
  // A picture that the format or layout cannot hold is reported as ConvertNothingDrawn, before the
  // output is opened.
  if (!source.Error.empty()) Fail(ConvertNothingDrawn, source.Error);
  WriteOutput(options.Output, source, request, out);
  // The notes come only after the source was written whole.
  if (options.Quiet) return;
  // The number of levels is 2 to the format's bits per pixel, so a 4-bit format gives 1 << 4 = 16.
  // A count above 65536 is not printed exactly.
  if (source.Quantized)
    err << kProgram << ": " << (source.ColoursBefore > 65536 ? "more than 65536" : std::to_string(source.ColoursBefore))
        << " colours reduced to " << (1 << source.Layout.Format->BitsPerPixel) << " for " << source.FormatName
        << " (libimagequant, dithered)\n";
  if (source.Composited)
    err << kProgram << ": transparent pixels laid over the background (" << source.FormatName << " has no alpha)\n";
}

}  // namespace

// Scans left to right and stops at the first "--", so a picture named "--to-c" after it does not
// select this command. Both "--to-c FILE" and "--to-c=FILE" count.
bool IsToCRequest(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == "--to-c" || arg.starts_with("--to-c=")) return true;
  }
  return false;
}

// Works in two passes: the first looks only for help, the second reads every argument. Any error
// returns a fresh ToCOptions with the message, so half-filled options never reach the caller.
ToCParse ParseToCArguments(const std::vector<std::string>& args) {
  ToCParse parse;
  ToCOptions& options = parse.Options;
  bool havePicture = false;
  bool optionsEnded = false;
  const auto failed = [](std::string error) { return ToCParse{ToCOptions{}, std::move(error)}; };
  // Help wins wherever it stands, so "--to-c --help" shows it rather than naming a file.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") {
      options.Help = true;
      return parse;
    }
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // After "--", and for "-" or anything without a leading dash, the argument is the picture.
    // Only one picture is allowed.
    if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
      if (havePicture) return failed("more than one PICTURE: '" + options.Picture + "' and '" + arg + "'");
      options.Picture = arg;
      havePicture = true;
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-q" || arg == "--quiet") {
      options.Quiet = true;
    } else if (arg == "--invert") {
      options.Request.Invert = true;
    } else if (arg == "--swap-bytes") {
      options.Request.SwapBytes = true;
    } else if (arg == "--to-c" && i + 1 < args.size() && (args[i + 1] == "-o" || args[i + 1].starts_with("-o="))) {
      // "--to-c -o FILE": the command alone, its file named by -o.
    } else {
      // Here arg is an option that takes a value. "--name=VALUE" splits at the first '='. Without
      // one, the value is the next argument, which is consumed by advancing i.
      const std::size_t equals = arg.find('=');
      std::string name = arg.substr(0, equals);
      // -o names the one file written: the source.
      if (name == "-o") name = "--to-c";
      // Because "-o" now counts as "--to-c", "-o a.c --to-c b.c" is refused by SetValue as given
      // twice.
      if (!TakesValue(name)) return failed("unknown option '" + name + "' with --to-c");
      std::string value;
      if (equals != std::string::npos)
        value = arg.substr(equals + 1);
      else if (i + 1 < args.size())
        value = args[++i];
      else
        return failed("option '" + name + "' needs a value");
      if (std::string error = SetValue(options, name, value); !error.empty()) return failed(std::move(error));
    }
  }
  // Also reached when only options were given, as in "--to-c out.c".
  if (!havePicture) return failed("no PICTURE given");
  return parse;
}

// The writable formats are listed one per line, indented by 18 spaces so they sit under the option
// descriptions around them.
std::string ToCUsage() {
  std::string formats;
  for (const pixels::PixelFormat& format : pixels::AllPixelFormats())
    if (format.Writable)
      formats += "                  " + std::string(format.Name) + ": " + std::string(format.Summary) + "\n";
  return "Usage: quorvel-convert --to-c FILE [options] PICTURE\n"
         "       quorvel-convert --to-c -o FILE [options] PICTURE\n"
         "\n"
         "Writes a picture (PNG, BMP, GIF, JPEG, binary PNM, TGA) as C source, the way\n"
         "image converters for displays and games write it; FILE \"-\" is standard\n"
         "output, PICTURE \"-\" standard input. --decode reads such sources back.\n"
         "\n"
         "Options:\n"
         "  --format NAME   the pixel format (default rgb888; lvgl rgb565; xbm mono-lsb),\n"
         "                  in any case, or LVGL's and ffmpeg's name for it (see\n"
         "                  --decode --help):\n" +
         formats +
         "  --layout NAME   plain  #define NAME_WIDTH, NAME_HEIGHT, NAME_STRIDE, a size\n"
         "                         comment and the array (default; in rgb888 it is what\n"
         "                         [ Compile ] reads: paste it and compile at that size)\n"
         "                  xxd    as xxd -i: unsigned char NAME[] and NAME_len\n"
         "                  lvgl   LVGL v9: NAME_map[] and an lv_image_dsc_t NAME\n"
         "                         (bgr888, bgra8888, bgrx8888, rgb565, rgb565be,\n"
         "                         argb8565, gray8, gray-alpha, alpha1..8, indexed1..8,\n"
         "                         or LVGL's names: RGB888, ARGB8888, RGB565A8,\n"
         "                         ARGB8888_PREMULTIPLIED, AL88, I4...), as LVGL's\n"
         "                         converter writes them\n"
         "                  xbm    an X11 bitmap (mono-lsb)\n"
         "  --name IDENT    the C name (default: from the picture's file name)\n"
         "  --element-bits N  8, 16 or 32-bit array elements (default 8); a 16-bit\n"
         "                  format in 16-bit elements holds one pixel a value\n"
         "  --swap-bytes    16-bit formats: swap the two bytes of every pixel\n"
         "                  (rgb565 becomes rgb565be)\n"
         "  --stride-align N  start every row on a multiple of N bytes (default 1)\n"
         "  --values-per-line N  (default 12; lvgl: one row a line)\n"
         "  --hex-case lower|upper  0xab or 0xAB (xxd: 0XAB as xxd -u)\n"
         "  --background COLOUR  #rrggbb, black or white: what transparent pixels are\n"
         "                  laid over in a format without alpha (default black)\n"
         "  --compress none|rle|lz4  lvgl: compress the map as LVGL reads it\n"
         "  --rounding truncate|nearest  narrower channels (5-6-5, A4...) keep the\n"
         "                  high bits (default, as LVGL's converter, image2cpp and GIMP)\n"
         "                  or take the nearest value\n"
         "  --dither none|floyd-steinberg|atkinson|bayer  how colours reach the\n"
         "                  format's fewer levels (default none)\n"
         "  --threshold N   1-bit formats: grey N (1..255) and up is white (default 128)\n"
         "  --invert        1-bit formats: black and white swapped\n"
         "  --rotate 90|180|270  turn the picture clockwise first\n"
         "  --flip h|v      mirror it left-right (h) or top-bottom (v); both may be given\n"
         "  --resize WxH[:fit|:fill|:stretch][:nearest|:area]  then bring it to W x H:\n"
         "                  stretched (default), fitted inside with transparent margins\n"
         "                  or filling it with the overhang cut; area averages (default)\n"
         "  -o FILE         the C file, as after --to-c\n"
         "  -q, --quiet     no notes on standard error\n"
         "Indexed formats get a palette of at most 2^bits colours: an array NAME_palette\n"
         "of R, G, B, A beside the indices (lvgl: all 2^bits entries, B, G, R, A, at the\n"
         "start of the map, as LVGL lays it out). A picture with more colours is reduced\n"
         "with libimagequant (dithered), and a note says so.\n"
         "\n"
         "Exit status: 0 done; 1 the picture does not decode or cannot be written as\n"
         "asked; 2 usage error; 3 a file could not be read or written.\n";
}

int RunToC(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  ToCParse parse = ParseToCArguments(args);
  // A usage error prints the message and a hint, then returns ConvertUsageError without reading
  // any input.
  if (!parse.Error.empty()) {
    err << kProgram << ": " << parse.Error << "\nTry '" << kProgram << " --to-c --help'.\n";
    return ConvertUsageError;
  }
  // Help goes to standard output. A failure to write it is a file error, not a usage error.
  if (parse.Options.Help) {
    const std::string failure = WriteStandardOutput(out, [](std::ostream& stream) { stream << ToCUsage(); });
    if (failure.empty()) return ConvertDone;
    err << kProgram << ": " << failure << '\n';
    return ConvertFileError;
  }
  // Run signals each failure by throwing Failure. Running out of memory on a large picture is
  // caught too and counted as a picture that could not be drawn.
  try {
    Run(std::move(parse.Options), in, out, err);
    return ConvertDone;
  } catch (const Failure& failure) {
    err << kProgram << ": " << failure.Message << '\n';
    return failure.Code;
  } catch (const std::bad_alloc&) {
    err << kProgram << ": out of memory\n";
    return ConvertNothingDrawn;
  }
}

}  // namespace quorvel
