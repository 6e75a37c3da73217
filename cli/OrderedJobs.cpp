// SPDX-License-Identifier: GPL-3.0-or-later
#include "OrderedJobs.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace quorvel {

namespace {

/// What the workers and the reporting thread share.
class JobBoard {
 public:
  explicit JobBoard(std::size_t count) : ended_(count, false) {}

  /// The next job to run, or count when none is left.
  std::size_t Take() { return next_.fetch_add(1, std::memory_order_relaxed); }

  void End(std::size_t job) {
    {
      std::lock_guard lock(mutex_);
      ended_[job] = true;
    }
    changed_.notify_one();
  }

  void WaitFor(std::size_t job) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ended_[job]; });
  }

  /// Lets the workers stop taking jobs (when reporting failed).
  void Stop(std::size_t count) { next_.store(count, std::memory_order_relaxed); }

 private:
  std::atomic<std::size_t> next_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<bool> ended_;
};

}  // namespace

void RunOrderedJobs(std::size_t count, unsigned workers, const std::function<void(std::size_t, unsigned)>& work,
                    const std::function<void(std::size_t)>& done) {
  workers = static_cast<unsigned>(std::clamp<std::size_t>(count, 1, std::max(1u, workers)));
  if (workers == 1) {
    for (std::size_t job = 0; job < count; ++job) {
      work(job, 0);
      done(job);
    }
    return;
  }
  JobBoard board(count);
  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (unsigned worker = 0; worker < workers; ++worker) {
    try {
      threads.emplace_back([&board, &work, count, worker] {
        for (std::size_t job = board.Take(); job < count; job = board.Take()) {
          work(job, worker);
          board.End(job);
        }
      });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those started do the jobs
    }
  }
  if (threads.empty()) {
    // Not one thread: the jobs run here, as with one worker.
    for (std::size_t job = board.Take(); job < count; job = board.Take()) {
      work(job, 0);
      done(job);
    }
    return;
  }
  std::exception_ptr failure;
  for (std::size_t job = 0; job < count && !failure; ++job) {
    board.WaitFor(job);
    try {
      done(job);
    } catch (...) {
      failure = std::current_exception();
      board.Stop(count);
    }
  }
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

unsigned UsableProcessors() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace quorvel
