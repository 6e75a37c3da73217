// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/resource.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

/// How the real quorvel-convert is started: its arguments, what its standard streams are, and
/// the limits it runs under.
struct ProcessSetup {
  std::vector<std::string> args;
  enum class Input { Null, Closed, ReadFrom, WriteOnly } input = Input::Null;
  std::string inputPath{};       // ReadFrom: opened for reading as standard input; WriteOnly: for writing
  bool errorReaderGone = false;  // standard error is a pipe whose reader has gone
  bool outputToFull = false;     // standard output is /dev/full
  bool outputClosed = false;     // standard output is closed
  std::optional<rlim_t> fileSizeLimit{};
  std::optional<rlim_t> memoryLimit{};  // RLIMIT_AS
  /// Called in the parent with each chunk of standard error as it arrives and the child's id
  /// (to signal it at a given point of its log).
  std::function<void(const std::string& errSoFar, int pid)> onError{};
};

/// How it ended.
struct ProcessEnd {
  bool exited = false;
  int code = -1;      // when exited
  int signal = 0;     // when ended by a signal
  bool hung = false;  // still running after two minutes: killed by the watchdog
  std::string out, err;
};

/// Runs the converter built with the tests and waits for it, reading both streams as they come.
ProcessEnd RunProcess(const ProcessSetup& setup);

/// The converter executable under test.
std::string ConverterPath();
