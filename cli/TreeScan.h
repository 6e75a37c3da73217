// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

enum class Severity { Error, Warning };

/// One finding of --check, as compilers print theirs: PATH:LINE:COL: SEVERITY: TEXT [CHECK].
struct Diagnostic {
  std::string Path;
  std::uint32_t Line = 1;
  std::uint32_t Column = 1;
  Severity Level = Severity::Error;
  std::string Text;
  std::string Check;
};

/// A check of --check: its name (as printed in brackets), its severity and what it finds.
struct CheckInfo {
  std::string_view Name;
  Severity Level;
  std::string_view Summary;
};

/// Every check, in the order the help lists them.
const std::vector<CheckInfo>& AllChecks();

/// One picture found in a file.
struct TreePicture {
  std::uint32_t Line = 0;
  std::uint32_t Column = 1;
  std::string Name;
  std::string Kind;    ///< raw, container, xpm, gimp-header, refused
  std::string Format;  ///< "rgb565", "png", "xpm", "refused", ...
  int Width = 0;       ///< 0 when not known (a refused payload)
  int Height = 0;
  int StrideBytes = 0;
  std::size_t OffsetBytes = 0;
  std::string FormatFrom;
  std::string SizeFrom;
  std::string Refusal;
  double Confidence = 0;
  // For the checks across files: what the pixels are.
  std::uint64_t PixelHash = 0;
  std::size_t ElementCount = 0;
  int ElementBits = 8;
  int ArrayIndex = -1;
  // For the gallery: the thumbnail's file name below the gallery folder, or why there is none.
  std::string Thumbnail;
  int ThumbnailWidth = 0;
  int ThumbnailHeight = 0;
  std::string ThumbnailProblem;
};

/// An LVGL image descriptor and the version of LVGL its form belongs to.
struct LvglDescriptor {
  std::uint32_t Line = 0;
  std::uint32_t Column = 1;
  std::string Name;
  int Version = 0;     ///< 8 or 9
  std::string Marker;  ///< what says so ("LV_IMG_CF_TRUE_COLOR", ".header.magic")
};

/// Everything one file gave.
struct FileScan {
  std::string Path;
  std::string Error;    ///< the file could not be read (the reason)
  std::string Skipped;  ///< the file is no source text (why); not an error
  std::vector<TreePicture> Pictures;
  std::vector<Diagnostic> Diagnostics;  ///< the checks that need only this file
  std::vector<LvglDescriptor> Descriptors;
  std::optional<int> LvglMajor;  ///< a #define LVGL_VERSION_MAJOR in the file
  std::uint32_t LvglMajorLine = 0;
};

struct ScanSettings {
  bool Checks = false;
  int DisplayWidth = 0;  ///< 0 = no display check
  int DisplayHeight = 0;
  std::string GalleryFolder;  ///< "" = no thumbnails
  int ThumbnailSide = 128;
};

/// Reads one file once, as --list reads a source, and finds its pictures (sorted by line); with
/// Checks, runs the checks that need only this file. fileIndex names the thumbnails.
FileScan ScanFile(const std::string& path, const ScanSettings& settings, std::size_t fileIndex);

/// The checks across files: the same pixels under two names, LVGL v8 descriptors beside v9
/// code and the reverse. Files in the order they are reported.
std::vector<Diagnostic> CheckTree(const std::vector<FileScan>& files);

/// "PATH:LINE:COL: error: TEXT [CHECK]".
std::string FormatDiagnostic(const Diagnostic& d);

/// A picture as --list prints it: "PATH:LINE: NAME FORMAT WxH (where from)".
std::string FormatPictureLine(const std::string& path, const TreePicture& p);

/// The same as one JSON object on one line.
std::string PictureJsonLine(const std::string& path, const TreePicture& p);

}  // namespace quorvel
