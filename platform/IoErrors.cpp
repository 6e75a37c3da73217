// SPDX-License-Identifier: GPL-3.0-or-later
#include "IoErrors.h"

#include <cerrno>

namespace quorvel {

// Known run-time codes get their fixed text. Any other code gives "I/O error " followed by the
// number.
std::string InOutErrorMessage(int code) {
  switch (code) {
    case ioFileNotFound: return "File not found";
    case ioInvalidFilename: return "Invalid filename";
    case ioTooManyOpenFiles: return "Too many open files";
    case ioAccessDenied: return "File access denied";
    case ioReadBeyondEnd: return "Read beyond end of file";
    case ioDiskFull: return "Disk full";
    case ioInvalidNumericInput: return "Invalid numeric input";
    default: return "I/O error " + std::to_string(code);
  }
}

// Maps errno values onto the run-time's I/O codes so that InOutErrorMessage can word them. An
// errno with no case here is returned unchanged as the code.
int InOutCodeFromErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return ioFileNotFound;
    case ENAMETOOLONG:
    case EINVAL:
    case EISDIR: return ioInvalidFilename;
    case EMFILE:
    case ENFILE: return ioTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return ioAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ioDiskFull;
    default: return err;
  }
}

}  // namespace quorvel
