// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quorvel {

/// The run-time's I/O error numbers that have a message of their own.
enum InOutCode : int {
  ioFileNotFound = 2,
  ioInvalidFilename = 3,
  ioTooManyOpenFiles = 4,
  ioAccessDenied = 5,
  ioReadBeyondEnd = 100,
  ioDiskFull = 101,
  ioInvalidNumericInput = 106,
};

/// The message an I/O error shows: "File not found", ..., or "I/O error <code>" for the rest.
std::string InOutErrorMessage(int code);

/// Maps an errno value onto the run-time's I/O error numbers where the meaning matches
/// (ENOENT → 2, ENAMETOOLONG → 3, EMFILE → 4, EACCES → 5, ENOSPC → 101, ...); any other
/// errno is returned unchanged.
int InOutCodeFromErrno(int err);

}  // namespace quorvel
