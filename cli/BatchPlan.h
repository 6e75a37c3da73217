// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ConvertOptions.h"

namespace quorvel {

/// The files one source of a run with an output folder writes.
struct BatchFile {
  std::string Source;
  std::optional<std::string> BmpFile;
  std::optional<std::string> PngFile;
  std::optional<std::string> TexFile;
};

/// Every source of a run with an output folder and its output names, or why the run must not
/// start.
struct BatchPlan {
  std::vector<BatchFile> Files;  // in the order of the sources
  std::string Error;             // a usage error; empty when the run may go on
};

/// The name a source gives its outputs: its file name without the last extension ("wood" for
/// "textures/wood.c", "a.b" for "a.b.c", ".hidden" for ".hidden"); empty when the source names
/// no file to take a name from ("-", "", "dir/", ".", "..").
std::string OutputStem(const std::string& source);

/// folder joined with a file name: "out/wood.bmp" for "out" or "out/".
std::string InFolder(const std::string& folder, const std::string& fileName);

/// Names the outputs of every source (options.OutDir set) and refuses, before anything is
/// read, made or written: "-" and other sources without a file name, two sources that would
/// give one output name (both named), and outputs that are one of the sources or one file
/// twice (by device and inode, links included: the rules of OutputOverlap, over all sources).
BatchPlan PlanBatch(const ConvertOptions& options);

}  // namespace quorvel
