#include "harness/run/worker_pool.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "harness/core/failure_report.hpp"
#include "harness/run/run_test.hpp"
#include "harness/run/spin_wait.hpp"
#include "platform/error.hpp"
#include "platform/system.hpp"

namespace harness {
namespace {

// Jobs handed to workers and not yet finished, over all runs. Counted up before the job is
// handed over so that no running test can be missed.
std::atomic<int> jobs_in_flight{0};

}  // namespace

// One worker's mailbox, shared by its thread and the pool.
struct WorkerPool::Worker {
  struct Job {
    std::size_t id;
    TestEntry entry;  // a copy: the run's selection may be gone before a stopped job ends
  };

  std::mutex mutex;
  std::condition_variable wake;      // a job arrived or the worker is to stop
  std::condition_variable finished;  // the current job is done
  std::optional<Job> job;
  std::atomic<bool> signalled{false};  // a job arrived or the worker is to stop; read unlocked
  bool busy = false;  // a job was given and is not done yet
  bool failed_after_result = false;
  bool stop = false;
  std::atomic<std::uint64_t> thread_id{0};
};

void WorkerPool::run_worker(const std::shared_ptr<Worker>& worker,
                            const std::shared_ptr<RunContext>& context) {
  worker->thread_id.store(platform::current_thread_id());
  platform::prepare_thread_for_crashes();
  for (;;) {
    std::optional<Worker::Job> job;
    // The next job usually comes as soon as the coordinating thread has reported this one.
    spin_until([&] { return worker->signalled.load(std::memory_order_acquire); });
    {
      std::unique_lock lock(worker->mutex);
      worker->wake.wait(lock, [&] { return worker->job.has_value() || worker->stop; });
      if (!worker->job) return;
      job = std::move(worker->job);
      worker->job.reset();
      worker->signalled.store(worker->stop, std::memory_order_relaxed);
    }
    set_current_thread_name(std::string(job->entry.name));
    FinishedTest finished = run_test(job->entry, context->options);
    const bool passed = finished.outcome.kind == TestOutcome::Kind::Ok;
    bool failed_after = false;
    if (context->after_handover) {
      context->queue.push(job->id, std::move(finished));
      try {
        context->after_handover(job->entry);
      } catch (...) {
        failed_after = passed;
      }
    }
    {
      std::lock_guard lock(worker->mutex);
      worker->failed_after_result = failed_after;
      worker->busy = false;
    }
    worker->finished.notify_one();
    --jobs_in_flight;
    // With nothing to do after the hand-over the job ends with it, so the coordinating thread
    // finds the worker done when the result arrives and does not have to wait a second time.
    if (!context->after_handover) context->queue.push(job->id, std::move(finished));
  }
}

WorkerPool::WorkerPool(std::shared_ptr<RunContext> context, std::size_t limit)
    : context_(std::move(context)), limit_(limit) {}

WorkerPool::~WorkerPool() {
  for (std::size_t i = 0; i < workers_.size(); ++i) {
    bool busy = false;
    {
      std::lock_guard lock(workers_[i]->mutex);
      workers_[i]->stop = true;
      workers_[i]->signalled.store(true, std::memory_order_release);
      busy = workers_[i]->busy;
    }
    workers_[i]->wake.notify_one();
    // A busy worker may be blocked in a test for good; it ends by itself after its job.
    if (busy) {
      threads_[i].detach();
    } else {
      threads_[i].join();
    }
  }
}

std::optional<std::size_t> WorkerPool::start(std::size_t id, const TestEntry& entry) {
  if (idle_.empty() && workers_.size() < limit_) {
    auto worker = std::make_shared<Worker>();
    try {
      threads_.emplace_back([worker, context = context_] { run_worker(worker, context); });
    } catch (const std::system_error& error) {
      if (error.code() != std::errc::resource_unavailable_try_again) {
        fatal_error("failed to spawn thread to run test: " + platform::error_debug(error.code()));
      }
      return std::nullopt;
    }
    workers_.push_back(std::move(worker));
    idle_.push_back(workers_.size() - 1);
  }
  if (idle_.empty()) return std::nullopt;
  const std::size_t index = idle_.back();
  idle_.pop_back();
  Worker& worker = *workers_[index];
  ++jobs_in_flight;
  {
    std::lock_guard lock(worker.mutex);
    worker.job = Worker::Job{id, entry};
    worker.busy = true;
    worker.failed_after_result = false;
  }
  // Signalled after the lock is released, so that a worker spinning on the flag finds the lock
  // free rather than going to sleep on it.
  worker.signalled.store(true, std::memory_order_release);
  worker.wake.notify_one();
  return index;
}

bool WorkerPool::join(std::size_t index) {
  Worker& worker = *workers_[index];
  bool failed_after = false;
  {
    std::unique_lock lock(worker.mutex);
    worker.finished.wait(lock, [&] { return !worker.busy; });
    failed_after = worker.failed_after_result;
  }
  idle_.push_back(index);
  return failed_after;
}

std::uint64_t WorkerPool::thread_id(std::size_t index) const {
  return workers_[index]->thread_id.load();
}

bool WorkerPool::jobs_running() { return jobs_in_flight.load() > 0; }

}  // namespace harness
