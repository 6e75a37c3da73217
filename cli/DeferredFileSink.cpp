#include "DeferredFileSink.h"

namespace quorvel {

bool DeferredFileSink::Open() {
  if (file_.IsOpen()) return true;
  if (failedStep_ != Step::None) return false;  // a file that could not be created is not tried again
  if (file_.Create(fileName_)) return true;
  failedStep_ = Step::Create;
  return false;
}

bool DeferredFileSink::Write(const void* data, std::size_t n) {
  if (!Open()) return false;
  if (file_.Write(data, n)) return true;
  failedStep_ = Step::Write;
  return false;
}

bool DeferredFileSink::Finish() {
  if (!Open()) return false;
  if (file_.Close()) return true;
  failedStep_ = Step::Close;
  return false;
}

}  // namespace quorvel
