// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ByteSink.h"

namespace quorvel {

/// What a name stands for on disk: an existing file by its device and inode (links and hard
/// links included), a file still to be made by its folder's and its own name.
struct FileIdentity {
  dev_t Device = 0;
  ino_t Inode = 0;
  std::string Name;  // empty for an existing file
  bool Regular = false;

  bool operator==(const FileIdentity&) const = default;
};

/// The identity of an open descriptor (standard input), or nothing when it cannot be told.
std::optional<FileIdentity> IdentityOfOpen(int fd);

/// The identity of a name, existing or still to be made; nothing when its folder is missing.
std::optional<FileIdentity> IdentityOf(const std::string& path);

/// One file a run is asked to write, with the option that named it ("--bmp").
struct NamedOutput {
  std::string Option;
  std::string File;
};

/// Why the outputs cannot be written without destroying the source or each other: an output
/// that is the source itself (by device and inode: a link or a hard link to it too), or two
/// outputs naming one file; empty when they can. sourceName is how messages name the source.
/// Devices and pipes are streams, not files to lose: left alone.
std::string OutputOverlap(const std::optional<FileIdentity>& source, const std::string& sourceName,
                          const std::vector<NamedOutput>& outputs);

/// How messages name an input: "standard input" for "-", the name in quotes otherwise.
std::string InputName(const std::string& name);

/// Runs write into fileName through a ReplacingFileSink (the name gets the file only when it is
/// whole; on any failure it keeps what it held). Empty when done, else "cannot create 'NAME':
/// reason" or "cannot write 'NAME': reason". A raise from write other than a refused write of
/// the sink passes through.
std::string WriteWholeFile(const std::string& fileName, const std::function<void(ByteSink&)>& write);

/// Runs write into the standard output stream and flushes it: a text that does not arrive is a
/// failed write, not success. Empty when it arrived, else "cannot write to standard output:
/// reason" (a closed standard output reads as a descriptor not open for writing).
std::string WriteStandardOutput(std::ostream& out, const std::function<void(std::ostream&)>& write);

}  // namespace quorvel
