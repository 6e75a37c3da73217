// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

/// What a forked child reported: its text, or why it was skipped or went wrong.
struct ChildResult {
  bool Skipped = false;  // prepare() returned a reason not to run
  bool Completed = false;  // the child ran work() and exited normally
  std::string Text;      // work()'s result, the skip reason, or what went wrong
};

/// Runs prepare() and then work() in a forked child, so that process-wide changes (resource
/// limits, signal dispositions, a dropped user id) never reach the test process. prepare()
/// returns an empty text, or a reason to skip. Exceptions escaping work() are reported as
/// text, not rethrown.
ChildResult RunInChild(const std::function<std::string()>& prepare, const std::function<std::string()>& work);

/// Runs the call and names what it raised: "" for nothing, else "<kind>[ <code>]: <message>".
std::string RaisedBy(const std::function<void()>& call);
