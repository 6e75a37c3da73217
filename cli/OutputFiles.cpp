// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "Errors.h"

#include "ReplacingFileSink.h"

namespace quorvel {

// A descriptor is told apart by its device and inode alone, with Name left empty; a pipe or
// terminal on standard input gets Regular false, so OutputOverlap never compares it with an
// output.
std::optional<FileIdentity> IdentityOfOpen(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino, {}, S_ISREG(info.st_mode)};
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat info {};
  // stat follows links, so a link to an existing file gets the device and inode of the file it
  // reaches, with an empty Name.
  if (::stat(path.c_str(), &info) == 0) return FileIdentity{info.st_dev, info.st_ino, {}, S_ISREG(info.st_mode)};
  // A name that does not exist yet is told by its folder and final name, after its links are
  // followed: "out/a.png" gives folder "out/" and name "a.png", and a bare "a.png" gives folder
  // ".".
  const std::string target = ReplacingFileSink::FollowLinks(path);
  const std::size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  if (::stat(folder.c_str(), &info) != 0) return std::nullopt;
  // A file still to be made counts as regular, so two new names for the same place in one folder
  // still clash.
  return FileIdentity{info.st_dev, info.st_ino, target.substr(slash == std::string::npos ? 0 : slash + 1), true};
}

std::string OutputOverlap(const std::optional<FileIdentity>& source, const std::string& sourceName,
                          const std::vector<NamedOutput>& outputs) {
  // A source that is a pipe or a device can be read only once and is never written, so it clashes
  // with nothing.
  const bool sourceIsFile = source && source->Regular;
  std::vector<std::pair<const NamedOutput*, FileIdentity>> seen;
  for (const NamedOutput& output : outputs) {
    const std::optional<FileIdentity> identity = IdentityOf(output.File);
    if (!identity || !identity->Regular) continue;
    // An existing source has an empty Name, so only an output that already exists can match it.
    if (sourceIsFile && *identity == *source)
      return output.Option + " '" + output.File + "' is the source " + sourceName +
             " itself: writing it would destroy the source";
    // Each output is checked against all earlier ones, and the first clash found names the earlier
    // option first.
    for (const auto& [other, otherIdentity] : seen)
      if (otherIdentity == *identity)
        return other->Option + " '" + other->File + "' and " + output.Option + " '" + output.File +
               "' name the same file";
    seen.emplace_back(&output, *identity);
  }
  return {};
}

std::string InputName(const std::string& name) { return name == "-" ? "standard input" : "'" + name + "'"; }

std::string WriteWholeFile(const std::string& fileName, const std::function<void(ByteSink&)>& write) {
  ReplacingFileSink sink(fileName, ReplacingFileSink::OnFailure::KeepOldFile);
  try {
    write(sink);
  } catch (const EWriteError&) {
    // The sink has not failed, so this error came from write itself and goes on to the caller; a
    // refusal by the sink is swallowed and reported as text below.
    if (sink.FailedStep() == ReplacingFileSink::Step::None) throw;  // not the sink's: the writer's own
  }
  // Finish runs only when every write went through. When it returns false, the message is built
  // from the sink's FailedStep and Cause.
  if (sink.FailedStep() == ReplacingFileSink::Step::None && sink.Finish()) return {};
  const char* verb = sink.FailedStep() == ReplacingFileSink::Step::Create ? "cannot create '" : "cannot write '";
  return verb + fileName + "': " + std::strerror(sink.Cause());
}

std::string WriteStandardOutput(std::ostream& out, const std::function<void(std::ostream&)>& write) {
  // errno is cleared first so that a stream failing without setting it gives "write error" instead
  // of an old, unrelated reason.
  errno = 0;
  write(out);
  // Text still in the buffer is written by the flush, so a failure to deliver it shows up in the
  // stream's state here.
  out.flush();
  if (out) return {};
  const int error = errno;
  return std::string("cannot write to standard output: ") + (error != 0 ? std::strerror(error) : "write error");
}

}  // namespace quorvel
