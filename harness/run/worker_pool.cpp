#include "harness/run/worker_pool.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "harness/core/failure_report.hpp"
#include "harness/report/trace.hpp"
#include "harness/run/retries.hpp"
#include "harness/run/run_test.hpp"
#include "platform/error.hpp"
#include "platform/stop_signals.hpp"
#include "platform/system.hpp"

namespace harness {
namespace {

// What the system shows for a worker until it takes its first test; then the test's name, which it
// keeps until its next.
constexpr std::string_view WORKER_NAME = "test worker";

// Jobs taken by workers and not yet finished, over all runs. Counted up while the job queue is
// locked, so that a run that withdraws the jobs left cannot miss one that was taken.
std::atomic<int> jobs_in_flight{0};

// A thread started ahead of the first run, waiting for the work that the first pool gives it.
// Made once and never destroyed (it stays reachable from `spare`): a spare that no run takes
// waits until the process ends.
struct SpareThread {
  std::mutex mutex;
  std::condition_variable given;
  std::function<void()> work;
  std::thread thread;
};
std::atomic<SpareThread*> spare{nullptr};
std::atomic<bool> spare_taken{false};

// The spare thread, given `work` (moved from); an empty thread, `work` untouched, when there is
// none or it was taken.
std::thread take_spare(std::function<void()>& work) {
  SpareThread* const made = spare.load();
  if (made == nullptr || spare_taken.exchange(true)) return {};
  std::lock_guard lock(made->mutex);
  made->work = std::move(work);
  made->given.notify_one();
  return std::move(made->thread);
}

}  // namespace

void WorkerPool::start_spare() {
  if (spare.load() != nullptr) return;
  auto* made = new SpareThread;
  try {
    made->thread = std::thread([made] {
      // What every worker makes first (its crash stack, and with it the allocator's arena of this
      // thread) is made while the run is still being prepared, not as its first test starts.
      platform::prepare_thread_for_crashes();
      platform::set_os_thread_name(WORKER_NAME);
      std::function<void()> work;
      {
        std::unique_lock lock(made->mutex);
        made->given.wait(lock, [&] { return static_cast<bool>(made->work); });
        work = std::move(made->work);
      }
      work();
    });
  } catch (const std::system_error&) {
    delete made;  // the first pool creates its workers itself
    return;
  }
  spare.store(made);
}

void RunContext::LoopSide::complete_now(std::size_t record, const TestEntry& entry) {
  context_.mark_started(record, 0);
  context_.results_.push(record, run_with_retries(entry, context_.options_), true);
}

void WorkerPool::run_worker(Worker& worker, const std::shared_ptr<RunContext>& context) {
  platform::set_os_thread_name(WORKER_NAME);
  const std::uint64_t thread_id = platform::current_thread_id();
  platform::prepare_thread_for_crashes();
  RunContext::WorkerSide run = context->worker_side();
  run.enlist();
  Job job;
  TestEntry entry;  // a copy: the run's selection may be gone before a stopped job ends
  // A stop signal sent to this thread alone stays pending, blocked, until the thread looks for it
  // after a test. A look is a system call: after tests of a few microseconds each it would slow
  // every worker enough that results no longer go out together, so it is made once this long has
  // passed since the last one. A signal then waits at most this long, or for the test that runs.
  constexpr auto LOOK_INTERVAL = std::chrono::milliseconds(1);
  JobClock::time_point last_look{};
  JobClock::time_point started_at{};
  const auto on_take = [&](JobClock::time_point started) {
    started_at = started;
    worker.busy_since.store(started.time_since_epoch().count(), std::memory_order_relaxed);
    ++jobs_in_flight;
  };
  while (run.take(job, entry, thread_id, on_take)) {
    // The system's name too, before the test's first instruction: what the test starts (a CLI's
    // reader threads) takes it from here, and a debugger or `top -H` shows whose thread it is.
    platform::set_os_thread_name(entry.name);
    try {
      set_report_thread_name(entry.name);
    } catch (const std::bad_alloc&) {  // only failure reports show the name: they go without it
    }
    FinishedTest finished = run_with_retries(entry, run.options());
    const JobClock::time_point now = JobClock::now();
    if (now - last_look >= LOOK_INTERVAL) {
      platform::pass_on_pending_stops();
      last_look = now;
    }
    // A test that took longer than a batch may wait is not batched: its line appears as it ends.
    const bool slow = now - started_at >= RESULT_BATCH_WAIT;
    if (trace::enabled()) trace::slice(entry.name, "test", started_at, now, trace::outcome_word(finished.outcome));
    run.test_ended(entry, finished);
    if (!run.has_after_handover()) {
      // The job ends with its hand-over, so the coordinating thread finds the worker done when the
      // result arrives.
      worker.busy_since.store(0, std::memory_order_relaxed);
      --jobs_in_flight;
      run.hand_over(job.record, std::move(finished), slow);
      continue;
    }
    const bool passed = finished.outcome.kind == TestOutcome::Kind::Ok;
    run.hand_over(job.record, std::move(finished), slow);
    const bool failed_after = !run.run_after_handover(entry) && passed;
    worker.busy_since.store(0, std::memory_order_relaxed);
    --jobs_in_flight;
    run.job_over(job.record, failed_after);
  }
}

WorkerPool::WorkerPool(std::shared_ptr<RunContext> context, std::size_t limit)
    : context_(std::move(context)), limit_(limit) {}

WorkerPool::~WorkerPool() {
  context_->loop_side().stop_jobs();
  for (std::size_t i = 0; i < threads_.size(); ++i) {
    // A busy worker may be blocked in a test for good; it ends by itself after its job.
    if (workers_[i]->busy()) {
      threads_[i].detach();
    } else {
      threads_[i].join();
    }
  }
}

bool WorkerPool::add_worker() {
  if (threads_.size() >= limit_) return true;
  auto worker = std::make_shared<Worker>();
  // The first worker starts on this thread's processor, which this thread leaves idle as it waits
  // for results. Placed by the scheduler, a new thread could land beside a busy one (under
  // `ctest -j2`, the test of the process beside it) and the two then share a processor for
  // milliseconds while this one stays idle: the scheduler does not move a thread that has just run.
  const int processor = threads_.empty() ? platform::current_processor() : -1;
  std::function<void()> work = [worker, context = context_, processor] {
    platform::move_to_processor(processor);
    run_worker(*worker, context);
  };
  try {
    std::thread thread = take_spare(work);
    if (!thread.joinable()) thread = std::thread(std::move(work));
    threads_.push_back(std::move(thread));
  } catch (const std::system_error& error) {
    if (error.code() != std::errc::resource_unavailable_try_again) {
      fatal_error("failed to spawn thread to run test: " + platform::error_debug(error.code()));
    }
    return false;
  }
  workers_.push_back(std::move(worker));
  return true;
}

std::optional<JobClock::time_point> WorkerPool::all_busy_since() const {
  JobClock::rep latest = 0;
  for (const std::shared_ptr<Worker>& worker : workers_) {
    const JobClock::rep since = worker->busy_since.load(std::memory_order_relaxed);
    if (since == 0) return std::nullopt;
    latest = std::max(latest, since);
  }
  if (workers_.empty()) return std::nullopt;
  return JobClock::time_point{JobClock::duration(latest)};
}

bool WorkerPool::jobs_running() { return jobs_in_flight.load() > 0; }

}  // namespace harness
