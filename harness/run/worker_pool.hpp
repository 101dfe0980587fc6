#pragma once
// Long-lived threads that run tests one at a time on behalf of the coordinating thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "harness/run/result_queue.hpp"
#include "harness/core/run_options.hpp"
#include "harness/core/test_entry.hpp"
#include "platform/stop_signals.hpp"

namespace harness {

// What the workers share with the coordinating thread; outlives the run when a stop leaves
// workers in the middle of a test.
struct RunContext {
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
  ResultQueue queue;
  std::atomic<bool> stopping{false};
  std::mutex stop_mutex;
  platform::StopRequest stop;
};

// Up to `limit` worker threads, created as tests need them. A worker renames itself after each
// test it runs, runs it with run_test and hands the result to the context's queue. Used by the
// coordinating thread only.
class WorkerPool {
 public:
  WorkerPool(std::shared_ptr<RunContext> context, std::size_t limit);
  // Idle workers are stopped and joined; a worker still in a test is left to finish it unobserved
  // and then ends by itself.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Starts test `id` on an idle worker, creating one when none is idle (the caller keeps at most
  // `limit` tests started and not joined). Returns the worker's index, or nullopt when the system
  // cannot create a thread for now: the caller then runs the test itself. Any other failure to
  // create a thread is fatal.
  std::optional<std::size_t> start(std::size_t id, const TestEntry& entry);

  // Waits until worker `index` has finished its current job, hand-over and what follows it
  // included, and makes it idle again. Returns whether the job failed after handing over an Ok
  // result.
  bool join(std::size_t index);

  // The operating system's id of worker `index`'s thread, or 0 before it has started.
  std::uint64_t thread_id(std::size_t index) const;

  // Whether any worker, of this run or of a run that stopped early, is still in a job.
  static bool jobs_running();

 private:
  struct Worker;
  // The loop of a worker thread: waits for a job, runs it, until told to stop.
  static void run_worker(const std::shared_ptr<Worker>& worker,
                         const std::shared_ptr<RunContext>& context);

  std::shared_ptr<RunContext> context_;
  std::size_t limit_;
  std::vector<std::shared_ptr<Worker>> workers_;
  std::vector<std::thread> threads_;
  std::vector<std::size_t> idle_;
};

}  // namespace harness
