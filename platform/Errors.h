// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

namespace quorvel {

/// Base of every error the run-time layer raises. The message is a narrow string in the
/// ANSI code page, exactly as the error box shows it (before the "." rule).
class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

/// A text that is not a number ("'abc' is not a valid integer value").
class EConvertError : public Exception {
public:
  using Exception::Exception;
};

/// A failed untyped file operation; ErrorCode is the run-time's I/O error number.
class EInOutError : public Exception {
public:
  explicit EInOutError(int errorCode);
  int ErrorCode;
};

/// A stream or file that could not be created, opened, written or read.
class EStreamError : public Exception {
public:
  using Exception::Exception;
};
class EFCreateError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

/// "Cannot create file <name>", "Cannot open file <name>", "Stream write error".
EFCreateError CannotCreateFile(const std::string& fileName);
EFOpenError CannotOpenFile(const std::string& fileName);
EWriteError StreamWriteError();

/// The error box text for a message: "." is added when the last character's code is above
/// that of "."; a message ending in ".", "!", ")" or a blank (or an empty one) stays as it is.
std::string ErrorBoxText(const std::string& message);

}  // namespace quorvel
