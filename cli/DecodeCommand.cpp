// SPDX-License-Identifier: GPL-3.0-or-later
#include "DecodeCommand.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <sstream>

#include "CSourceReader.h"
#include "Converter.h"
#include "DecodeOptions.h"
#include "Errors.h"
#include "ListCommand.h"
#include "OutputFiles.h"
#include "PictureBitmap.h"
#include "PictureFile.h"
#include "SourceInput.h"
#include "Utf8SourceReader.h"

namespace quorvel {

namespace {

constexpr const char* kProgram = "quorvel-convert";

// Writes one file; false (with the message on err) when it could not be created or written.
bool WriteOut(const std::string& fileName, const std::function<void(ByteSink&)>& write, std::ostream& err) {
  const std::string failure = WriteWholeFile(fileName, write);
  if (!failure.empty()) err << kProgram << ": " << failure << '\n';
  return failure.empty();
}

// Writes a text that is the whole job to standard output: status 3 with the reason when it does not arrive.
int WriteText(std::ostream& out, std::ostream& err, const std::function<void(std::ostream&)>& write) {
  const std::string failure = WriteStandardOutput(out, write);
  if (failure.empty()) return ConvertDone;
  err << kProgram << ": " << failure << '\n';
  return ConvertFileError;
}

/// An array's name as a file name: letters, digits, '-', '_' and '.' kept, anything else (the
/// blanks and brackets of a variant's condition, a slash) as '_'; never hidden, never empty.
std::string FileNameOf(const std::string& arrayName) {
  std::string name;
  for (const char c : arrayName) {
    const bool keep =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    name += keep ? c : '_';
  }
  while (!name.empty() && (name.back() == '_' || name.back() == '.')) name.pop_back();
  if (name.empty() || name.front() == '.' || name.front() == '-') name.insert(0, "image");
  return name;
}

}  // namespace

std::string DescribeCandidate(const pixels::ImageCandidate& c) {
  // Appended in place: --list describes a candidate or more for every array of sources holding
  // a million of them.
  std::string s;
  if (c.Kind == pixels::ImageKind::Refused) return "refused: " + c.Refusal;
  s.reserve(64 + c.FormatFrom.size() + c.SizeFrom.size() + c.StrideFrom.size() + c.PaletteFrom.size());
  if (c.Kind == pixels::ImageKind::Container && c.Container)
    s.append(c.Container->Name).append(" file");
  else if (c.Kind == pixels::ImageKind::GimpHeader)
    s = "gimp-header";
  else if (c.Kind == pixels::ImageKind::Xpm)
    s = "xpm";
  else
    s.append(c.Layout.Format ? std::string_view(c.Layout.Format->Name) : std::string_view("?"));
  char number[24];
  const auto append = [&](std::string_view before, auto value) {
    s.append(before);
    s.append(number, std::to_chars(number, number + sizeof number, value).ptr);
  };
  if (c.Layout.Width > 0 && c.Layout.Height > 0) append(" ", c.Layout.Width), append("x", c.Layout.Height);
  if (c.Layout.StrideBytes > 0) append(" stride ", c.Layout.StrideBytes);
  if (c.Layout.OffsetBytes > 0) append(" offset ", c.Layout.OffsetBytes);
  s.append("  (format: ").append(c.FormatFrom.empty() ? std::string_view("-") : std::string_view(c.FormatFrom));
  s.append("; size: ").append(c.SizeFrom.empty() ? std::string_view("-") : std::string_view(c.SizeFrom));
  if (!c.StrideFrom.empty()) s.append("; stride: ").append(c.StrideFrom);
  if (!c.PaletteFrom.empty()) s.append("; palette: ").append(c.PaletteFrom);
  s.append(")  confidence ");
  // As printf's "%.2f" in the C locale, without its cost.
  s.append(number, std::to_chars(number, number + sizeof number, c.Confidence, std::chars_format::fixed, 2).ptr);
  return s;
}

int RunDecodeRequest(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  const DecodeParse parse = ParseDecodeArguments(args);
  if (!parse.Error.empty()) {
    err << kProgram << ": " << parse.Error << "\nTry '" << kProgram << " --decode --help'.\n";
    return ConvertUsageError;
  }
  const DecodeOptions& o = parse.Options;
  if (o.Help) return WriteText(out, err, [](std::ostream& stream) { stream << DecodeUsage(); });
  if (!o.FormatNote.empty() && !o.Quiet) err << kProgram << ": " << o.FormatNote << '\n';
  {
    // Refused before anything is read or written: an output over the source, or two over each other.
    std::vector<NamedOutput> outputs;
    if (o.BmpFile) outputs.push_back({"--bmp", *o.BmpFile});
    if (o.PngFile) outputs.push_back({"--png", *o.PngFile});
    const std::optional<FileIdentity> source = o.Source == "-" ? std::nullopt : IdentityOf(o.Source);
    const std::string overlap = OutputOverlap(source, InputName(o.Source), outputs);
    if (!overlap.empty()) {
      err << kProgram << ": " << overlap << '\n';
      return ConvertUsageError;
    }
  }
  try {
    // The text as the windows read it (Load From File, then the editor's UTF-8), so that the
    // reader sees the same characters and offsets here as on the Arrays page.
    std::optional<std::string> decoded;
    {
      const SourceInput input = o.Source == "-" ? SourceInput::FromStream(in) : SourceInput::FromFile(o.Source);
      if (input.Error() != 0) {
        err << kProgram << ": cannot read " << InputName(o.Source) << ": " << std::strerror(input.Error()) << '\n';
        return ConvertFileError;
      }
      if (!input.HoldsNul()) decoded = SourceTextUtf8(input.Bytes());
    }
    if (!decoded) {
      err << kProgram << ": cannot read " << InputName(o.Source) << ": it holds a NUL byte, so it is no source text\n";
      return ConvertFileError;
    }
    const std::string_view text = *decoded;
    const csource::SourceDeclarations decls = csource::ReadCSource(text);
    pixels::FindRequest request;
    request.Array = o.Array;
    request.Format = o.Format;
    request.Width = o.Width;
    request.Height = o.Height;
    request.StrideBytes = o.StrideBytes;
    if (o.Command == DecodeOptions::Mode::List) {
      // Printed as found: a million arrays' findings held at once would take gigabytes.
      const pixels::FindingsInOrder found(decls, text, request);
      if (!found.Error().empty()) {
        err << kProgram << ": " << found.Error() << '\n';
        return ConvertNothingDrawn;
      }
      return WriteText(out, err, [&](std::ostream& stream) {
        if (o.Json)
          PrintArrayJson(stream, o.Source, decls, found);
        else
          PrintArrayList(stream, decls, found);
      });
    }
    const pixels::FindResult found = pixels::FindImages(decls, text, request);
    if (!found.Error.empty()) {
      err << kProgram << ": " << found.Error << '\n';
      return ConvertNothingDrawn;
    }
    if (found.Chosen < 0) {
      err << kProgram << ": no array in " << InputName(o.Source) << '\n';
      return ConvertNothingDrawn;
    }
    const pixels::ArrayFinding& f = found.Arrays[static_cast<std::size_t>(found.Chosen)];
    if (f.Candidates.empty() || !f.Problem.empty()) {
      std::ostringstream list;
      PrintArrayList(list, decls, found);
      err << kProgram << ": " << f.Name << ": " << (f.Problem.empty() ? "size not found" : f.Problem)
          << "; give --width and --height (and --format). The arrays and what was found:\n"
          << list.str();
      return ConvertNothingDrawn;
    }
    const pixels::ImageCandidate& c = f.Candidates.front();
    pixels::DecodeResult r = pixels::DecodeCandidate(decls, f, c);
    if (!r.Picture) {
      err << kProgram << ": " << f.Name << ": " << r.Error << '\n';
      if (f.Candidates.size() > 1) {
        err << "other candidates:\n";
        for (std::size_t i = 1; i < f.Candidates.size(); ++i) err << "  " << DescribeCandidate(f.Candidates[i]) << '\n';
      }
      return ConvertNothingDrawn;
    }
    if (!o.Quiet) err << f.Name << ": " << DescribeCandidate(c) << '\n';
    std::optional<std::string> pngFile = o.PngFile;
    if (!o.PngFile && !o.BmpFile) {
      // No output named: the picture goes beside the working directory's files, named after it.
      pngFile = FileNameOf(f.Name) + ".png";
      const std::optional<FileIdentity> source = o.Source == "-" ? std::nullopt : IdentityOf(o.Source);
      const std::string overlap = OutputOverlap(source, InputName(o.Source), {{"--png", *pngFile}});
      if (!overlap.empty()) {
        err << kProgram << ": " << overlap << "; name the output with --png FILE\n";
        return ConvertUsageError;
      }
    }
    const pixels::PixelImage& image = r.Picture->Image;
    if (o.BmpFile && !WriteOut(
                         *o.BmpFile, [&](ByteSink& s) { WritePictureBitmap(s, image); }, err))
      return ConvertFileError;
    if (pngFile && !WriteOut(
                       *pngFile, [&](ByteSink& s) { WriteRgbaPng(s, image); }, err))
      return ConvertFileError;
    if (!o.PngFile && !o.BmpFile && !o.Quiet) err << kProgram << ": wrote '" << *pngFile << "'\n";
    return ConvertDone;
  } catch (const std::bad_alloc&) {
    err << kProgram << ": out of memory\n";
    return ConvertNothingDrawn;
  } catch (const Exception& error) {
    err << kProgram << ": " << error.Message() << '\n';
    return ConvertNothingDrawn;
  } catch (const std::exception& error) {
    err << kProgram << ": " << error.what() << '\n';
    return ConvertNothingDrawn;
  }
}

}  // namespace quorvel
