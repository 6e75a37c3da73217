// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string>
#include <vector>

#include "Converter.h"

int main(int argc, char** argv) {
  // The files are the job: a log reader that goes away (quorvel-convert ... 2>&1 | head -1)
  // fails the log's writes with EPIPE instead of ending the run. A file size limit fails the
  // write that crosses it (EFBIG), reported with the file's name.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  // A standard descriptor closed at start gets /dev/null in its place, so that no file opened
  // later takes its number: a log line must never land in a picture. Standard input keeps
  // saying it was closed; standard output gets /dev/null open for reading only, so that a text
  // that is the whole job (--help, --list, --to-c -) fails its write instead of vanishing.
  const bool inputClosed = ::fcntl(0, F_GETFD) == -1 && errno == EBADF;
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) ::open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
  // Standard input may carry a large source: let the streams buffer on their own.
  std::ios::sync_with_stdio(false);
  return quorvel::RunConverter(std::vector<std::string>(argv + 1, argv + argc), inputClosed ? -1 : 0, std::cout,
                               std::cerr);
}
