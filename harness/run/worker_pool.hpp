#pragma once
// Long-lived threads that run the announced tests one at a time on behalf of the coordinating
// thread, and what they share with it.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "harness/core/run_options.hpp"
#include "harness/test_entry.hpp"
#include "harness/run/job_queue.hpp"
#include "harness/run/result_queue.hpp"
#include "platform/stop_signals.hpp"

namespace harness {

// What the workers share with the coordinating thread: the job queue with its records, the result
// queue, the hook after a hand-over and the stop request. Outlives the run when a stop leaves
// workers in the middle of a test. Its data is private: a worker reaches it through WorkerSide,
// the coordinating thread through LoopSide, and the stop watcher through request_stop.
class RunContext {
 public:
  using Clock = JobClock;

  // `capacity`: the most tests announced and not yet reported at once. `after_handover`: called on
  // the worker after it has handed over a test's result, a throw from it being a failure of that
  // test after its result (see WorkerPool::join); empty in the product. `constrained`: some tests
  // must not overlap others (JobQueue). `one_at_a_time`: the run has one test at a time, and its
  // worker asks for more jobs only as it takes the last one (JobQueue::ask_late): a one-thread run
  // then spends little more CPU time than wall time, where reporting beside every test would buy
  // it little speed for the processor it takes.
  RunContext(RunOptions options, std::size_t capacity, std::function<void(const TestEntry&)> after_handover,
             bool constrained, bool one_at_a_time)
      : options_(std::move(options)), after_handover_(std::move(after_handover)), jobs_(capacity) {
    if (constrained) jobs_.constrain([this] { results_.wake(); });
    if (one_at_a_time) jobs_.ask_late();
    jobs_.on_idle([this] { results_.flush(); });
  }
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  // Asks the run to stop (from any thread): the coordinating thread is woken and finds the request.
  void request_stop(const platform::StopRequest& request) {
    // After an interrupt no test starts: one that a worker took as its neighbour was ended would
    // be named among the tests the stop found running. A crash leaves the queue alone, as the
    // crashed thread may hold its lock; the coordinating thread withdraws the jobs left.
    if (request.kind == platform::StopRequest::Kind::interrupt) jobs_.hold();
    {
      std::lock_guard lock(stop_mutex_);
      stop_ = request;
    }
    stopping_.store(true);
    results_.wake();
  }

  // What a worker thread may do: take a job, hand over its result and say when it is over.
  class WorkerSide {
   public:
    explicit WorkerSide(RunContext& context) : context_(context) {}

    const RunOptions& options() const { return context_.options_; }

    // Counts the calling worker, before it takes its first job.
    void enlist() { context_.jobs_.add_worker(); }

    // Takes the oldest job that may start into `job` and its entry into `entry`, waiting for one,
    // and stamps its start on thread `thread_id`; false once the job queue stops. `on_take` is
    // called with the stamp, while no other thread can take or withdraw a job.
    template <typename OnTake>
    bool take(Job& job, TestEntry& entry, std::uint64_t thread_id, OnTake&& on_take) {
      return context_.jobs_.take(job, [&](const Job& taken) {
        entry = *taken.entry;
        on_take(context_.mark_started(taken.record, thread_id));
      });
    }

    // The test of `entry` has ended with `finished` (before its hand-over): what it held is let
    // go, and when it stops a fail-fast run, the jobs announced after it are not to start.
    void test_ended(const TestEntry& entry, const FinishedTest& finished) {
      context_.jobs_.finish(entry);
      if (context_.options_.fail_fast && finished.outcome.is_failure()) context_.jobs_.hold();
    }

    // Hands the result of the job of record `record` to the coordinating thread; `slow`: the test
    // took its time, and its line is to appear at once.
    void hand_over(std::size_t record, FinishedTest finished, bool slow) {
      finished.after_stop = context_.stopping_.load(std::memory_order_relaxed);
      context_.results_.push(record, std::move(finished), slow || context_.jobs_.running_low());
    }

    // Whether the run has a hook after the hand-over; when it has, every job ends with job_over.
    bool has_after_handover() const { return static_cast<bool>(context_.after_handover_); }

    // Runs the hook after the hand-over of `entry`'s result. Returns false when it threw.
    bool run_after_handover(const TestEntry& entry) {
      try {
        context_.after_handover_(entry);
        return true;
      } catch (...) {
        return false;
      }
    }

    // The job of record `record` is over, hook included; `failed_after`: the hook failed after an
    // Ok result. Wakes the coordinating thread when it waits for the job (LoopSide::join).
    void job_over(std::size_t record, bool failed_after) {
      {
        std::lock_guard lock(context_.join_mutex_);
        context_.jobs_.record(record).set_over(true, failed_after);
      }
      context_.joined_.notify_all();
    }

   private:
    RunContext& context_;
  };

  // What the coordinating thread may do: announce jobs, follow them and take their results, run
  // a job itself, and find a stop request.
  class LoopSide {
   public:
    explicit LoopSide(RunContext& context) : context_(context) {}

    const RunOptions& options() const { return context_.options_; }
    bool has_after_handover() const { return static_cast<bool>(context_.after_handover_); }

    // Makes record `record` ready for the next job: no start, no thread, not over.
    void reset(std::size_t record) {
      JobRecord& job = context_.jobs_.record(record);
      job.clear_start();
      if (context_.after_handover_) {
        std::lock_guard lock(context_.join_mutex_);
        job.set_over(false, false);
      }
    }
    // When the job of record `record` started; nullopt while no thread has taken it.
    std::optional<Clock::time_point> started(std::size_t record) const {
      return context_.jobs_.record(record).started();
    }
    // The operating system's id of the worker thread that took the job of record `record`; 0
    // until one has, and for a job the coordinating thread completed or ran itself.
    std::uint64_t thread_of(std::size_t record) const {
      return context_.jobs_.record(record).thread_id();
    }

    // The jobs waiting that may not start now (0 for an unconstrained run).
    std::size_t blocked() { return context_.jobs_.blocked(); }
    // Whether a job that a worker could take now is waiting for one.
    bool jobs_waiting() const { return context_.jobs_.has_waiting(); }
    // Gives `jobs` to the workers, in order.
    void add(std::span<const Job> jobs) { context_.jobs_.add(jobs); }
    // Completes the job of record `record` at once, on this thread, for `entry`, a test that is
    // not run (run_with_retries reports it without running it): its start is stamped and its
    // result handed over.
    void complete_now(std::size_t record, const TestEntry& entry);
    // Takes the oldest job that may start, if any, for this thread to run itself: its entry into
    // `entry`, its start stamped. The job then ends with end_own_job.
    bool take_own_job(Job& job, TestEntry& entry) {
      return context_.jobs_.take_now(job, [&](const Job& taken) {
        entry = *taken.entry;
        context_.mark_started(taken.record, 0);
      });
    }
    // The job that take_own_job gave this thread has ended with `finished`.
    void end_own_job(const Job& job, const TestEntry& entry, FinishedTest finished) {
      context_.jobs_.finish(entry);
      context_.results_.push(job.record, std::move(finished), true);
    }
    // Removes every job no worker has taken and returns their records, in start order.
    std::vector<std::size_t> withdraw() { return context_.jobs_.withdraw(); }
    // No job will be added any more: the workers end once they find none waiting.
    void close_jobs() { context_.jobs_.close(); }
    // Ends the workers' takes for good (WorkerPool).
    void stop_jobs() { context_.jobs_.stop(); }

    // Moves every result handed over so far to the end of `batch`, waiting first until they are
    // due (ResultQueue::take_all), `deadline` passes or a stop request comes. Before it sleeps, this thread makes sure
    // that a waiting job does not wait for a worker that sleeps too.
    void take_results(ResultQueue::Batch& batch, std::optional<Clock::time_point> deadline) {
      context_.results_.take_all(batch, deadline, [this] { context_.jobs_.wake_for_waiting_jobs(); });
    }
    // The next result, waiting at most until `deadline`; nullopt when it passed first or a stop
    // request came.
    std::optional<ResultQueue::Item> next_result(Clock::time_point deadline) {
      return context_.results_.pop(deadline);
    }

    // Waits until the job of record `record`, run by a worker, is over, hook included. Returns
    // whether the hook failed after an Ok result. Only for a run with an after_handover hook.
    bool join(std::size_t record) {
      std::unique_lock lock(context_.join_mutex_);
      const JobRecord& job = context_.jobs_.record(record);
      context_.joined_.wait(lock, [&] { return job.over(); });
      return job.failed_after();
    }

    bool stop_requested() const { return context_.stopping_.load(std::memory_order_relaxed); }
    platform::StopRequest stop_request() {
      std::lock_guard lock(context_.stop_mutex_);
      return context_.stop_;
    }

   private:
    RunContext& context_;
  };

  WorkerSide worker_side() { return WorkerSide(*this); }
  LoopSide loop_side() { return LoopSide(*this); }

 private:
  // Stamps the start of the job of record `record`, taken by thread `thread_id` (0 for the
  // coordinating thread), and returns it: the one place a job's start is recorded.
  Clock::time_point mark_started(std::size_t record, std::uint64_t thread_id) {
    const Clock::time_point now = Clock::now();
    jobs_.record(record).stamp_start(now, thread_id);
    return now;
  }

  const RunOptions options_;
  const std::function<void(const TestEntry&)> after_handover_;
  JobQueue jobs_;
  ResultQueue results_;
  // Guards whether a job is over (JobRecord::set_over); `joined_` tells that a job with a hook is over.
  std::mutex join_mutex_;
  std::condition_variable joined_;
  std::atomic<bool> stopping_{false};
  std::mutex stop_mutex_;
  platform::StopRequest stop_;
};

// Up to `limit` worker threads, created as the coordinating thread asks. A worker takes the
// oldest job of the context's job queue, runs it with run_test under the test's name (as failure
// reports show it, and as the system shows the thread from the test's start) and hands the result
// to the context's result queue, until the pool ends. Used by the coordinating thread only.
class WorkerPool {
 public:
  WorkerPool(std::shared_ptr<RunContext> context, std::size_t limit);
  // Stops the job queue; idle workers are joined, a worker still in a test is left to finish it
  // unobserved and then ends by itself.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Creates one more worker, unless there are `limit` already. Returns false when the system
  // cannot create a thread for now (the caller may run a test itself); any other failure to create
  // a thread is fatal.
  bool add_worker();
  // The workers created so far.
  std::size_t size() const { return threads_.size(); }
  // Since when every worker has been in its current test: the latest of their tests' starts. None
  // while a worker is between tests or has not taken its first one.
  std::optional<JobClock::time_point> all_busy_since() const;

  // Whether any worker, of this run or of a run that stopped early, is still in a job.
  static bool jobs_running();

  // Starts one worker thread ahead of any run, for the first pool to take instead of creating
  // one: the thread's start (a few hundred microseconds here) then overlaps the run's own
  // preparation. For the harness's entry, once; a thread that no run takes waits until the
  // process ends.
  static void start_spare();

 private:
  struct Worker {
    // When the worker took the job it is in (steady clock ticks), 0 between jobs; set while the
    // job queue is locked.
    std::atomic<JobClock::rep> busy_since{0};
    bool busy() const { return busy_since.load(std::memory_order_relaxed) != 0; }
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
