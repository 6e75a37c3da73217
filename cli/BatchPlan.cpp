// SPDX-License-Identifier: GPL-3.0-or-later
#include "BatchPlan.h"

#include <map>
#include <tuple>
#include <utility>

#include "OutputFiles.h"

namespace quorvel {

namespace {

using IdentityKey = std::tuple<dev_t, ino_t, std::string>;

IdentityKey KeyOf(const FileIdentity& identity) { return {identity.Device, identity.Inode, identity.Name}; }

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

/// One output of the plan, with what the messages say about it.
struct PlannedOutput {
  const char* Option;
  const std::string* File;
  const std::string* Source;

  std::string Described() const { return Quoted(*File) + " (" + Option + " of " + Quoted(*Source) + ")"; }
};

/// The outputs, in the order of the sources and, within one, --bmp, --png, --tex.
std::vector<PlannedOutput> OutputsOf(const std::vector<BatchFile>& files) {
  std::vector<PlannedOutput> outputs;
  for (const BatchFile& file : files)
    for (const auto& [option, name] :
         {std::pair{"--bmp", &file.BmpFile}, std::pair{"--png", &file.PngFile}, std::pair{"--tex", &file.TexFile}})
      if (*name) outputs.push_back({option, &**name, &file.Source});
  return outputs;
}

/// The rules of OutputOverlap over every source at once: the sources' identities are taken
/// once, so a run of many sources costs one lookup per output, not one per pair.
std::string Overlap(const std::vector<BatchFile>& files) {
  std::map<IdentityKey, const std::string*> sources;
  for (const BatchFile& file : files) {
    const std::optional<FileIdentity> identity = IdentityOf(file.Source);
    if (identity && identity->Regular && identity->Name.empty()) sources.emplace(KeyOf(*identity), &file.Source);
  }
  std::map<IdentityKey, PlannedOutput> seen;
  for (const PlannedOutput& output : OutputsOf(files)) {
    const std::optional<FileIdentity> identity = IdentityOf(*output.File);
    if (!identity || !identity->Regular) continue;  // a device or a pipe: a stream, not a file to lose
    const IdentityKey key = KeyOf(*identity);
    if (const auto source = sources.find(key); source != sources.end())
      return output.Described() + " is the source " + Quoted(*source->second) +
             " itself: writing it would destroy the source";
    if (const auto other = seen.find(key); other != seen.end())
      return other->second.Described() + " and " + output.Described() + " name the same file";
    seen.emplace(key, output);
  }
  return {};
}

}  // namespace

std::string OutputStem(const std::string& source) {
  if (source == "-") return {};
  const std::size_t slash = source.find_last_of('/');
  const std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return {};
  // A leading dot starts a hidden name, not an extension.
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string InFolder(const std::string& folder, const std::string& fileName) {
  return folder.ends_with('/') ? folder + fileName : folder + "/" + fileName;
}

BatchPlan PlanBatch(const ConvertOptions& options) {
  BatchPlan plan;
  const std::string& folder = *options.OutDir;
  std::map<std::string, const std::string*> stems;  // each output name to the source that gives it
  plan.Files.reserve(options.Sources.size());
  for (const std::string& source : options.Sources) {
    const std::string stem = OutputStem(source);
    if (stem.empty()) {
      plan.Error = source == "-" ? "standard input ('-') has no file name to name its outputs after; convert it "
                                   "on its own, without --out-dir"
                                 : Quoted(source) + " names no file to name its outputs after";
      return plan;
    }
    const auto [at, added] = stems.emplace(stem, &source);
    if (!added) {
      const char* extension = options.WriteBmp ? ".bmp" : options.WritePng ? ".png" : ".tex";
      plan.Error = Quoted(*at->second) + " and " + Quoted(source) + " both give " +
                   Quoted(InFolder(folder, stem + extension)) + ": rename one, or convert them in two runs";
      return plan;
    }
    BatchFile file{source, {}, {}, {}};
    if (options.WriteBmp) file.BmpFile = InFolder(folder, stem + ".bmp");
    if (options.WritePng) file.PngFile = InFolder(folder, stem + ".png");
    if (options.WriteTex) file.TexFile = InFolder(folder, stem + ".tex");
    plan.Files.push_back(std::move(file));
  }
  plan.Error = Overlap(plan.Files);
  return plan;
}

}  // namespace quorvel
