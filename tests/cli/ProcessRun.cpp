// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

std::string ConverterPath() { return QUORVEL_CONVERT; }

namespace {

/// In the child, before exec: only async-signal-safe calls.
[[noreturn]] void StartChild(const ProcessSetup& setup, const std::vector<char*>& argv, int outWrite, int errWrite) {
  // The test program may ignore or handle signals; the converter starts as a shell starts it.
  for (int signalNumber : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP}) ::signal(signalNumber, SIG_DFL);
  // Standard input is chosen before the outputs, so the descriptors opened here take the lowest
  // free numbers.
  switch (setup.input) {
    case ProcessSetup::Input::Null: {
      const int fd = ::open("/dev/null", O_RDONLY);
      ::dup2(fd, 0);
      // When descriptor 0 was already free, open returns 0 itself, and closing it would undo the
      // redirection.
      if (fd != 0) ::close(fd);
      break;
    }
    case ProcessSetup::Input::Closed:
      ::close(0);
      break;
    case ProcessSetup::Input::ReadFrom:
    case ProcessSetup::Input::WriteOnly: {
      const int fd =
          ::open(setup.inputPath.c_str(), setup.input == ProcessSetup::Input::ReadFrom ? O_RDONLY : O_WRONLY);
      // Status 125 tells the parent that the input path could not be opened, apart from 124 for
      // limits and 127 for a failed exec.
      if (fd < 0) ::_exit(125);
      ::dup2(fd, 0);
      if (fd != 0) ::close(fd);
      break;
    }
  }
  if (setup.outputClosed) {
    ::close(1);
  } else if (setup.outputToFull) {
    // Writes to /dev/full fail with ENOSPC, which lets a test see how the converter handles a full
    // output.
    const int fd = ::open("/dev/full", O_WRONLY);
    ::dup2(fd, 1);
  } else {
    ::dup2(outWrite, 1);
  }
  ::dup2(errWrite, 2);
  // Only the soft limit changes, and the hard limit is read first so setrlimit keeps it; a soft
  // limit above the hard one makes setrlimit fail.
  if (setup.fileSizeLimit) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = *setup.fileSizeLimit;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(124);
  }
  if (setup.memoryLimit) {
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = *setup.memoryLimit;
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(124);
  }
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

}  // namespace

ProcessEnd RunProcess(const ProcessSetup& setup) {
  ProcessEnd end;
  const std::string program = ConverterPath();
  std::vector<std::string> args = setup.args;
  std::vector<char*> argv;
  // args is a copy of the arguments, so data() gives writable char pointers that outlive the fork
  // and stay valid until execv.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int out[2], err[2];
  // O_CLOEXEC closes every pipe end at exec; dup2 onto 1 and 2 clears the flag on those copies, so
  // only they reach the converter.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return end;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return end;
  if (child == 0) StartChild(setup, argv, out[1], err[1]);
  ::close(out[1]);
  ::close(err[1]);
  // With the read end closed, the child's writes to standard error fail with SIGPIPE, which
  // StartChild reset to its default action.
  if (setup.errorReaderGone) {
    ::close(err[0]);
    err[0] = -1;
  }

  // The deadline is checked once per round, and poll returns at least every second, so a hung
  // child is killed soon after two minutes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&end.out, &end.err};
  // A descriptor set to -1 is skipped by poll; the loop ends when both streams have reached end of
  // file or an error.
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      end.hung = true;
      break;
    }
    if (::poll(fds, 2, 1000) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP and POLLERR are read as well, so the read that returns 0 can close the stream.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(got));
        // onError receives the whole of standard error so far, not just the new chunk.
        if (i == 1 && setup.onError) setup.onError(end.err, child);
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
  }
  for (const pollfd& fd : fds)
    if (fd.fd >= 0) ::close(fd.fd);
  int status = 0;
  // The child is reaped even after SIGKILL; an interrupted waitpid is retried.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  end.exited = WIFEXITED(status);
  end.code = end.exited ? WEXITSTATUS(status) : -1;
  end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return end;
}
