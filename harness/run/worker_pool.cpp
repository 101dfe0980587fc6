#include "harness/run/worker_pool.hpp"

#include <chrono>
#include <string>
#include <system_error>
#include <utility>

#include "harness/core/failure_report.hpp"
#include "harness/run/retries.hpp"
#include "harness/run/run_test.hpp"
#include "platform/error.hpp"
#include "platform/stop_signals.hpp"
#include "platform/system.hpp"

namespace harness {
namespace {

// Jobs taken by workers and not yet finished, over all runs. Counted up while the job queue is
// locked, so that a run that withdraws the jobs left cannot miss one that was taken.
std::atomic<int> jobs_in_flight{0};

}  // namespace

void WorkerPool::run_worker(Worker& worker, const std::shared_ptr<RunContext>& context) {
  const std::uint64_t thread_id = platform::current_thread_id();
  platform::prepare_thread_for_crashes();
  context->jobs.add_worker();
  Job job;
  TestEntry entry;  // a copy: the run's selection may be gone before a stopped job ends
  // A stop signal sent to this thread alone stays pending, blocked, until the thread looks for it
  // after a test. A look is a system call: after tests of a few microseconds each it would slow
  // every worker enough that results no longer go out together, so it is made once this long has
  // passed since the last one. A signal then waits at most this long, or for the test that runs.
  constexpr auto LOOK_INTERVAL = std::chrono::milliseconds(1);
  JobClock::time_point last_look{};
  const auto on_take = [&](const Job& taken) {
    entry = *taken.entry;
    JobRecord& record = context->jobs.record(taken.record);
    record.thread_id.store(thread_id, std::memory_order_relaxed);
    record.started.store(JobClock::now().time_since_epoch().count(), std::memory_order_release);
    worker.busy.store(true, std::memory_order_relaxed);
    ++jobs_in_flight;
  };
  while (context->jobs.take(job, on_take)) {
    set_report_thread_name(entry.name);
    FinishedTest finished = run_with_retries(entry, context->options);
    if (const JobClock::time_point now = JobClock::now(); now - last_look >= LOOK_INTERVAL) {
      platform::pass_on_pending_stops();
      last_look = now;
    }
    context->jobs.finish(entry);
    // The run will stop at this result: the jobs announced after it are not to start meanwhile.
    if (context->options.fail_fast && finished.outcome.is_failure()) context->jobs.hold();
    if (!context->after_handover) {
      // The job ends with its hand-over, so the coordinating thread finds the worker done when the
      // result arrives.
      worker.busy.store(false, std::memory_order_relaxed);
      --jobs_in_flight;
      context->queue.push(job.record, std::move(finished));
      continue;
    }
    const bool passed = finished.outcome.kind == TestOutcome::Kind::Ok;
    context->queue.push(job.record, std::move(finished));
    bool failed_after = false;
    try {
      context->after_handover(entry);
    } catch (...) {
      failed_after = passed;
    }
    worker.busy.store(false, std::memory_order_relaxed);
    --jobs_in_flight;
    {
      std::lock_guard lock(context->join_mutex);
      JobRecord& record = context->jobs.record(job.record);
      record.failed_after = failed_after;
      record.done = true;
    }
    context->joined.notify_all();
  }
}

WorkerPool::WorkerPool(std::shared_ptr<RunContext> context, std::size_t limit)
    : context_(std::move(context)), limit_(limit) {}

WorkerPool::~WorkerPool() {
  context_->jobs.stop();
  for (std::size_t i = 0; i < threads_.size(); ++i) {
    // A busy worker may be blocked in a test for good; it ends by itself after its job.
    if (workers_[i]->busy.load()) {
      threads_[i].detach();
    } else {
      threads_[i].join();
    }
  }
}

bool WorkerPool::grow(std::size_t wanted) {
  while (threads_.size() < std::min(wanted, limit_)) {
    auto worker = std::make_shared<Worker>();
    try {
      threads_.emplace_back([worker, context = context_] { run_worker(*worker, context); });
    } catch (const std::system_error& error) {
      if (error.code() != std::errc::resource_unavailable_try_again) {
        fatal_error("failed to spawn thread to run test: " + platform::error_debug(error.code()));
      }
      return false;
    }
    workers_.push_back(std::move(worker));
  }
  return true;
}

bool WorkerPool::join(std::size_t record) {
  std::unique_lock lock(context_->join_mutex);
  const JobRecord& job = context_->jobs.record(record);
  context_->joined.wait(lock, [&] { return job.done; });
  return job.failed_after;
}

bool WorkerPool::jobs_running() { return jobs_in_flight.load() > 0; }

}  // namespace harness
