#pragma once
// Long-lived threads that run the announced tests one at a time on behalf of the coordinating
// thread.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "harness/core/run_options.hpp"
#include "harness/test_entry.hpp"
#include "harness/run/job_queue.hpp"
#include "harness/run/result_queue.hpp"
#include "platform/stop_signals.hpp"

namespace harness {

// What the workers share with the coordinating thread; outlives the run when a stop leaves
// workers in the middle of a test.
struct RunContext {
  // `capacity`: the most tests announced and not yet reported at once.
  RunContext(RunOptions run_options, std::size_t capacity)
      : options(std::move(run_options)), jobs(capacity) {}

  // Asks the run to stop (from any thread): the coordinating thread is woken and finds the request.
  void request_stop(const platform::StopRequest& request) {
    {
      std::lock_guard lock(stop_mutex);
      stop = request;
    }
    stopping.store(true);
    queue.wake();
  }
  bool stop_requested() const { return stopping.load(std::memory_order_relaxed); }
  platform::StopRequest stop_request() {
    std::lock_guard lock(stop_mutex);
    return stop;
  }

  RunOptions options;
  // Called on the worker after it has handed over a test's result; a throw from it is a failure
  // of that test after its result (see WorkerPool::join).
  std::function<void(const TestEntry&)> after_handover;
  JobQueue jobs;
  ResultQueue queue;
  // Guards JobRecord::done and failed_after; `joined` tells that a job with a hook has ended.
  std::mutex join_mutex;
  std::condition_variable joined;
  std::atomic<bool> stopping{false};
  std::mutex stop_mutex;
  platform::StopRequest stop;
};

// Up to `limit` worker threads, created as the coordinating thread asks. A worker takes the
// oldest job of the context's job queue, runs it with run_test under the test's name (as failure
// reports show it) and hands the result to the context's result queue, until the pool ends. Used
// by the coordinating thread only.
class WorkerPool {
 public:
  WorkerPool(std::shared_ptr<RunContext> context, std::size_t limit);
  // Stops the job queue; idle workers are joined, a worker still in a test is left to finish it
  // unobserved and then ends by itself.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Creates workers until there are `wanted`, or `limit`. Returns false when the system cannot
  // create a thread for now (the caller may run a test itself); any other failure to create a
  // thread is fatal.
  bool grow(std::size_t wanted);

  // Waits until the job of record `record`, run by a worker, has ended, hook after the hand-over
  // included. Returns whether the hook failed after an Ok result. Only for a context with an
  // after_handover hook.
  bool join(std::size_t record);

  // Whether any worker, of this run or of a run that stopped early, is still in a job.
  static bool jobs_running();

 private:
  struct Worker {
    std::atomic<bool> busy{false};  // in a job; set while the job queue is locked
  };
  // The loop of a worker thread: takes jobs and runs them until the job queue stops.
  static void run_worker(Worker& worker, const std::shared_ptr<RunContext>& context);

  std::shared_ptr<RunContext> context_;
  std::size_t limit_;
  // Each worker's state lives as long as its thread, which may outlive the pool.
  std::vector<std::shared_ptr<Worker>> workers_;
  std::vector<std::thread> threads_;
};

}  // namespace harness
