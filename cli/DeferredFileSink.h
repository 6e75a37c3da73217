#pragma once

#include <string>

#include "ByteSink.h"
#include "FileSink.h"

namespace quorvel {

/// A file sink that creates (or cuts) its file only at the first write. A writer that checks
/// its arguments before writing anything (WriteBitmap's size checks) therefore leaves an
/// existing file as it was when it refuses, as SaveBitmapFile does; and unlike
/// SaveBitmapFile's errors, the failure keeps its errno so the converter can say why.
class DeferredFileSink : public ByteSink {
 public:
  /// Where the last failure happened.
  enum class Step { None, Create, Write, Close };

  explicit DeferredFileSink(std::string fileName) : fileName_(std::move(fileName)) {}

  /// Creates the file at the first call; false when the create or the write fails.
  bool Write(const void* data, std::size_t n) override;
  /// The errno of the failure (FileSink::ShortWriteError for a short write); 0 before one.
  int LastError() const override { return file_.LastError(); }

  /// Closes the file (creating it first if nothing was written). False on failure.
  bool Finish();

  Step FailedStep() const { return failedStep_; }
  const std::string& FileName() const { return fileName_; }

 private:
  bool Open();

  std::string fileName_;
  FileSink file_;
  Step failedStep_ = Step::None;
};

}  // namespace quorvel
