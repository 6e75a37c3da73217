// SPDX-License-Identifier: GPL-3.0-or-later
#include "TreeCommand.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "Converter.h"
#include "Errors.h"
#include "Gallery.h"
#include "OrderedJobs.h"
#include "OutputFiles.h"
#include "Sarif.h"
#include "TreeOptions.h"
#include "TreeScan.h"
#include "TreeWalk.h"

namespace quorvel {

namespace {

// The prefix of every message on standard error.
constexpr const char* kProgram = "quorvel-convert";

// Writes a text file whole; false with the message on err when it could not be.
bool WriteTextFile(const std::string& name, const std::function<void(std::ostream&)>& write, std::ostream& err) {
  // The text is first built whole in memory, then handed to the sink in one write. Any failure
  // becomes the returned message, which is printed on err.
  const std::string failure = WriteWholeFile(name, [&](ByteSink& sink) {
    std::ostringstream text;
    write(text);
    const std::string bytes = text.str();
    if (!sink.Write(bytes.data(), bytes.size())) throw StreamWriteError();
  });
  if (!failure.empty()) err << kProgram << ": " << failure << '\n';
  return failure.empty();
}

bool MakeFolder(const std::string& path, std::ostream& err) {
  std::error_code error;
  // create_directories makes every missing parent, and a folder that already exists is not an
  // error.
  std::filesystem::create_directories(path, error);
  if (error) {
    err << kProgram << ": cannot create '" << path << "': " << error.message() << '\n';
    return false;
  }
  return true;
}

// Where a source is seen from the gallery's folder: a relative path when there is one.
std::string LinkFrom(const std::string& folder, const std::string& path) {
  // Each step falls back instead of failing. A path that cannot be made absolute is returned as
  // given; if the folder cannot be, the absolute path is returned.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return path;
  const std::filesystem::path base = std::filesystem::absolute(folder, error);
  if (error) return absolute.string();
  // For a gallery in "out" and a source "src/a.c" under the same working folder, the result is
  // "../src/a.c". An empty result, such as for paths on different roots, falls back to the
  // absolute path.
  const std::filesystem::path relative = absolute.lexically_normal().lexically_relative(base.lexically_normal());
  return relative.empty() ? absolute.string() : relative.string();
}

}  // namespace

int RunTreeRequest(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const TreeParse parse = ParseTreeArguments(args);
  if (!parse.Error.empty()) {
    err << kProgram << ": " << parse.Error << "\nTry '" << kProgram << " --check --help'.\n";
    return ConvertUsageError;
  }
  const TreeOptions& o = parse.Options;
  if (o.Help) {
    const std::string failure = WriteStandardOutput(out, [](std::ostream& s) { s << TreeUsage(); });
    if (failure.empty()) return ConvertDone;
    err << kProgram << ": " << failure << '\n';
    return ConvertFileError;
  }
  // Both folders are made before the walk, so a gallery that cannot be written fails the run
  // before any file is read.
  if (o.Gallery && (!MakeFolder(*o.Gallery, err) || !MakeFolder(*o.Gallery + "/thumbs", err))) return ConvertFileError;

  const WalkResult walk = WalkTrees(o.Paths, o.Recursive, TreeFilter{o.Include, o.Exclude});
  bool fileError = false;
  std::vector<Diagnostic> diagnostics;
  // A path the walk could not read becomes a diagnostic at 1:1 with the check "unreadable" under
  // --check, and a message on err otherwise. Either way fileError records it.
  for (const WalkProblem& p : walk.Problems) {
    fileError = true;
    if (o.Check)
      diagnostics.push_back({p.Path, 1, 1, Severity::Error, "cannot read: " + p.Reason, "unreadable"});
    else
      err << kProgram << ": " << p.Path << ": " << p.Reason << '\n';
  }

  ScanSettings settings;
  settings.Checks = o.Check;
  settings.DisplayWidth = o.DisplayWidth;
  settings.DisplayHeight = o.DisplayHeight;
  if (o.Gallery) settings.GalleryFolder = *o.Gallery;
  // There is one slot per file, indexed like walk.Files, so each worker writes only its own slot.
  std::vector<FileScan> scans(walk.Files.size());
  const unsigned workers = o.Jobs > 0 ? o.Jobs : UsableProcessors();
  std::string listFailure;
  // The first callback scans file i on a worker thread. The second reports the scan, writing to
  // out and err, and may drop its pictures afterwards.
  RunOrderedJobs(
      walk.Files.size(), workers, [&](std::size_t i, unsigned) { scans[i] = ScanFile(walk.Files[i], settings, i); },
      [&](std::size_t i) {
        FileScan& s = scans[i];
        if (!s.Error.empty()) {
          fileError = true;
          if (o.Check)
            diagnostics.push_back({s.Path, 1, 1, Severity::Error, "cannot read: " + s.Error, "unreadable"});
          else
            err << kProgram << ": " << s.Path << ": " << s.Error << '\n';
        } else if (!s.Skipped.empty() && !o.Quiet) {
          err << kProgram << ": " << s.Path << ": skipped: " << s.Skipped << '\n';
        }
        // After the first failed write to standard output no more lines are tried. The failure is
        // reported once, after all files.
        if (o.List && listFailure.empty() && !s.Pictures.empty()) {
          std::string lines;
          for (const TreePicture& p : s.Pictures)
            lines += (o.Json ? PictureJsonLine(s.Path, p) : FormatPictureLine(s.Path, p)) + '\n';
          if (!(out << lines)) listFailure = "cannot write to standard output";
        }
        // Only what the checks across files need is kept past this point.
        if (!o.Check && !o.Gallery) s.Pictures = {};
      });
  if (o.List) {
    // When every line was written, an empty write still checks standard output through
    // WriteStandardOutput.
    const std::string failure = listFailure.empty() ? WriteStandardOutput(out, [](std::ostream&) {}) : listFailure;
    if (!failure.empty()) {
      err << kProgram << ": " << failure << '\n';
      return ConvertFileError;
    }
  }

  // Under --check an unreadable file is already an error diagnostic, so only the other commands
  // turn fileError into ConvertFileError.
  int status = fileError && !o.Check ? ConvertFileError : ConvertDone;
  if (o.Gallery) {
    std::vector<std::string> links;
    links.reserve(scans.size());
    // There is one link per scan in the same order, so the page can pair scans[i] with links[i].
    for (const FileScan& s : scans) links.push_back(LinkFrom(*o.Gallery, s.Path));
    if (!WriteTextFile(
            *o.Gallery + "/index.html", [&](std::ostream& s) { WriteGalleryPage(s, scans, links); }, err))
      status = ConvertFileError;
  }
  if (!o.Check) return status;

  // The order of the report: the files' (sorted by path), then line and column.
  std::map<std::string, std::size_t> order;
  // Maps each path to its walk index. emplace keeps the first index if a path appears twice.
  for (std::size_t i = 0; i < walk.Files.size(); ++i) order.emplace(walk.Files[i], i);
  for (const FileScan& s : scans) diagnostics.insert(diagnostics.end(), s.Diagnostics.begin(), s.Diagnostics.end());
  std::vector<Diagnostic> tree = CheckTree(scans);
  diagnostics.insert(diagnostics.end(), tree.begin(), tree.end());
  // Diagnostics on paths outside the walk rank 0 and come first; a file at walk index 2 ranks 3.
  auto rank = [&](const Diagnostic& d) {
    const auto it = order.find(d.Path);
    return it == order.end() ? std::size_t{0} : it->second + 1;  // problems of the walk first
  };
  // stable_sort keeps the gathering order for diagnostics with equal path rank, line and column.
  std::stable_sort(diagnostics.begin(), diagnostics.end(), [&](const Diagnostic& a, const Diagnostic& b) {
    const std::size_t ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb;
    if (a.Line != b.Line) return a.Line < b.Line;
    return a.Column < b.Column;
  });
  std::size_t errors = 0, warnings = 0;
  for (const Diagnostic& d : diagnostics) (d.Level == Severity::Error ? errors : warnings) += 1;
  const std::string failure = WriteStandardOutput(out, [&](std::ostream& s) {
    for (const Diagnostic& d : diagnostics) s << FormatDiagnostic(d) << '\n';
  });
  if (!failure.empty()) {
    err << kProgram << ": " << failure << '\n';
    return ConvertFileError;
  }
  if (o.Sarif && !WriteTextFile(
                     *o.Sarif, [&](std::ostream& s) { WriteSarif(s, diagnostics, QUORVEL_VERSION); }, err))
    return ConvertFileError;
  if (!o.Quiet)
    err << kProgram << ": " << walk.Files.size() << " file" << (walk.Files.size() == 1 ? "" : "s") << ", " << errors
        << " error" << (errors == 1 ? "" : "s") << ", " << warnings << " warning" << (warnings == 1 ? "" : "s") << '\n';
  // A failed gallery write decides the status ahead of the findings.
  if (status != ConvertDone) return status;
  // The findings decide the status only now: an error, or under --werror a warning, gives
  // ConvertNothingDrawn.
  return errors > 0 || (o.Werror && warnings > 0) ? ConvertNothingDrawn : ConvertDone;
}

}  // namespace quorvel
