// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A console reporter that also keeps every benchmark's times, so that a benchmark program can
// print its figures as ratios over a baseline measured in the same run.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::bench {

/// Real and CPU time in milliseconds, by benchmark name.
using RunTimes = std::map<std::string, std::pair<double, double>>;

/// Prints as benchmark's console reporter does; at the end hands the times of every run to
/// `ratios`, which prints what they are compared with. CPU time is kept as well: on a shared
/// machine the wall clock also counts other programs' turns.
class TimesReporter : public benchmark::ConsoleReporter {
 public:
  explicit TimesReporter(std::function<void(const RunTimes&)> ratios) : ratios_(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        times_[run.benchmark_name()] = {Milliseconds(run, run.GetAdjustedRealTime()),
                                        Milliseconds(run, run.GetAdjustedCPUTime())};
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    ratios_(times_);
  }

 private:
  // Adjusted times are in each benchmark's own unit.
  static double Milliseconds(const Run& run, double time) {
    return time / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
  }

  std::function<void(const RunTimes&)> ratios_;
  RunTimes times_;
};

}  // namespace quorvel::bench
