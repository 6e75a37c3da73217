// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>

#include "Errors.h"

namespace {

// Loops over partial writes and retries when a signal interrupts; any other error or a zero write
// ends it silently.
void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

ChildResult RunInChild(const std::function<std::string()>& prepare, const std::function<std::string()>& work) {
  int fds[2];
  // Pipe and fork failures are reported with both flags false and a message.
  if (::pipe(fds) != 0) return {false, false, "pipe failed"};
  std::fflush(nullptr);  // nothing buffered may be written twice
  const pid_t pid = ::fork();
  if (pid < 0) return {false, false, "fork failed"};
  if (pid == 0) {
    ::close(fds[0]);
    std::string report;
    try {
      const std::string skip = prepare();
      // The first byte tags the report: S for a skip with prepare's reason, R for work's result, X
      // for an escaped exception.
      report = skip.empty() ? "R" + work() : "S" + skip;
    } catch (const std::exception& e) {
      report = std::string("Xescaped: ") + e.what();
    }
    WriteAll(fds[1], report);
    ::_exit(0);  // no atexit handlers, no test framework teardown in the child
  }
  ::close(fds[1]);
  std::string report;
  char buffer[4096];
  // Reads to end of file, which arrives when the child exits; the parent closed its own write end
  // first so that end of file can arrive.
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    report.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  // waitpid is retried when interrupted so the child is always reaped.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A nonzero exit without a signal is reported as signal 0.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return {false, false, "child ended abnormally (signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0) + ")"};
  if (report.empty()) return {false, false, "child reported nothing"};
  const char kind = report[0];
  report.erase(0, 1);
  // An X report yields both flags false with the exception text as message.
  return {kind == 'S', kind == 'R', report};
}

// Returns an empty string when call returns normally; catch clauses are tried in order, so a type
// listed later is reached only when no earlier clause matches.
std::string RaisedBy(const std::function<void()>& call) {
  using namespace quorvel;
  try {
    call();
    return "";
  } catch (const EInOutError& e) {
    return "EInOutError " + std::to_string(e.ErrorCode) + ": " + e.Message();
  } catch (const EFCreateError& e) {
    return "EFCreateError: " + e.Message();
  } catch (const EWriteError& e) {
    return "EWriteError: " + e.Message();
  } catch (const EConvertError& e) {
    return "EConvertError: " + e.Message();
  } catch (const Exception& e) {
    return "Exception: " + e.Message();
  } catch (const std::exception& e) {
    return std::string("std::exception: ") + e.what();
  }
}
