// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>

namespace quorvel {

/// Runs jobs 0 .. count-1 on up to `workers` threads and reports them in their order: job i
/// runs as work(i, worker), worker in [0, workers) being the thread's own number (for state a
/// thread keeps between its jobs), and done(i) is called on the calling thread, in increasing
/// i, as soon as job i and every job before it have ended; whatever the order they end in.
/// work must not throw; done may. With one worker, or when no thread can be started, the jobs
/// run on the calling thread. The call returns when every job has ended and been reported.
void RunOrderedJobs(std::size_t count, unsigned workers, const std::function<void(std::size_t, unsigned)>& work,
                    const std::function<void(std::size_t)>& done);

/// How many threads can run at once for this process: the processors it may run on
/// (sched_getaffinity where there is one, as under taskset or a container's limit), else the
/// hardware's count, at least 1.
unsigned UsableProcessors();

}  // namespace quorvel
