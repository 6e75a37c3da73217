// SPDX-License-Identifier: GPL-3.0-or-later
#include "Errors.h"

#include "IoErrors.h"

namespace quorvel {

// The message is built from the code by InOutErrorMessage, so an unknown code reads "I/O error
// <code>".
EInOutError::EInOutError(int errorCode) : Exception(InOutErrorMessage(errorCode)), ErrorCode(errorCode) {}

EFCreateError CannotCreateFile(const std::string& fileName) {
  return EFCreateError("Cannot create file " + fileName);
}

EFOpenError CannotOpenFile(const std::string& fileName) {
  return EFOpenError("Cannot open file " + fileName);
}

EWriteError StreamWriteError() { return EWriteError("Stream write error"); }

std::string ErrorBoxText(const std::string& message) {
  // The test is on the unsigned byte value: "Disk full" gains a "." ('l' is above 0x2E), "!"
  // (0x21) does not, and bytes of 0x80 and up always get one.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
    return message + ".";
  return message;
}

}  // namespace quorvel
