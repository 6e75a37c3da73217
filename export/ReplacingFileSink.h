// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "ByteSink.h"

namespace quorvel {

/// A file written so that its name only ever holds a whole file: the bytes go to a temporary
/// file in the same folder, which replaces the file of that name (rename) only once every byte
/// is written and the file closed. A failed or abandoned write, or a SIGINT, SIGTERM, SIGHUP or
/// SIGQUIT meanwhile (with sinks on several threads too), removes the temporary and leaves an
/// existing file as it was; two writers
/// of one name each leave a whole file, the last one to finish wins. A symbolic link is
/// followed: the file it names is replaced, the link stays. The new file takes the old one's
/// permission bits (and owner, where allowed). A name the writer could not open for writing
/// (a read-only file, a folder) fails as opening it would, and a file that is no regular file
/// (a device, a pipe) is written in place, as nothing can replace it; so is a writable file in a
/// folder that takes no new file (no temporary can be made there). The temporary is created at
/// the first write (or at Finish), so a writer that refuses its arguments first never touches
/// the folder. From the first sink on, SIGXFSZ is ignored where the program left its default
/// action: a file size limit then fails a write with EFBIG instead of ending the process.
class ReplacingFileSink : public ByteSink {
 public:
  /// What a write that fails or is abandoned leaves under the name.
  enum class OnFailure {
    KeepOldFile,         // the file as it was before (or no file)
    KeepWhatWasWritten,  // the bytes written before the failure, as a file written in place would
  };
  /// Where the last failure happened.
  enum class Step { None, Create, Write, Close };

  /// The run-time's "Disk full" number, for a write that moved fewer bytes than asked (as
  /// FileSink reports it).
  static constexpr int ShortWriteError = 101;

  ReplacingFileSink(std::string fileName, OnFailure onFailure);
  ~ReplacingFileSink() override;  // Abandon()
  ReplacingFileSink(const ReplacingFileSink&) = delete;
  ReplacingFileSink& operator=(const ReplacingFileSink&) = delete;

  /// Creates the temporary (or opens a non-regular file) unless done; false with the errno in
  /// LastError() when it cannot, the name untouched. Not tried again after a failure.
  bool Create();
  /// Creates first if needed. A write that moves fewer bytes than asked is tried again for the
  /// rest; when that fails too, LastError() is ShortWriteError and Cause() the errno found.
  bool Write(const void* data, std::size_t n) override;
  int LastError() const override { return lastError_; }
  /// The errno behind the last failure, a short write included (EFBIG, ENOSPC, ...).
  int Cause() const { return cause_; }

  /// Creates first if needed, closes, and puts the file in place. False on failure, after which
  /// the name holds what OnFailure says.
  bool Finish();
  /// Ends an unfinished write as OnFailure says; nothing after Finish().
  void Abandon();

  Step FailedStep() const { return failedStep_; }
  const std::string& FileName() const { return fileName_; }

  /// The file a name stands for once its symbolic links are followed: what a sink for that
  /// name replaces (a dangling link gives the name it points to; a loop is left as it is).
  static std::string FollowLinks(const std::string& fileName);

 private:
  bool Fail(Step step, int error, int cause);
  bool CloseFile();
  void Unregister();

  std::string fileName_;
  OnFailure onFailure_;
  std::string target_;     // fileName_ with its symbolic links followed
  std::string temporary_;  // empty when writing in place
  int fd_ = -1;
  int slot_ = -1;  // the temporary's entry in the list the signal handler removes
  bool finished_ = false;
  int lastError_ = 0;
  int cause_ = 0;
  Step failedStep_ = Step::None;
};

}  // namespace quorvel
