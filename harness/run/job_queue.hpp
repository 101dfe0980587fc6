#pragma once
// The tests announced to the workers: taken in start order by whichever worker is free, with a
// record of who took each and when.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "harness/test_entry.hpp"

namespace harness {

using JobClock = std::chrono::steady_clock;

// What became of one announced test, shared by the coordinating thread and the worker that takes
// it. Records are reused: the coordinating thread owns a record from announcing a test until it
// has reported it, and resets it before the next use. The run context stamps its start, once per
// use (RunContext::mark_started).
class JobRecord {
 public:
  // Ready for the next job: no start, no thread.
  void clear_start() {
    started_.store(0, std::memory_order_relaxed);
    thread_id_.store(0, std::memory_order_relaxed);
  }
  // Thread `thread_id` (0 for the coordinating thread) took the job at `now`.
  void stamp_start(JobClock::time_point now, std::uint64_t thread_id) {
    thread_id_.store(thread_id, std::memory_order_relaxed);
    started_.store(now.time_since_epoch().count(), std::memory_order_release);
  }
  // When a thread took the job; nullopt until one has.
  std::optional<JobClock::time_point> started() const {
    const JobClock::rep ticks = started_.load(std::memory_order_acquire);
    if (ticks == 0) return std::nullopt;
    return JobClock::time_point{JobClock::duration(ticks)};
  }
  // The operating system's id of the worker thread that took the job; 0 until then, and for a
  // job that the coordinating thread completes or runs itself.
  std::uint64_t thread_id() const { return thread_id_.load(); }

  // For a hook after the hand-over (ExecutionSettings::after_handover), with the run context's
  // join mutex held: whether the job is over, and whether the hook failed after an Ok result.
  void set_over(bool over, bool failed_after) {
    over_ = over;
    failed_after_ = failed_after;
  }
  bool over() const { return over_; }
  bool failed_after() const { return failed_after_; }

 private:
  std::atomic<JobClock::rep> started_{0};  // steady clock ticks; 0 until a thread took the job
  std::atomic<std::uint64_t> thread_id_{0};
  bool over_ = false;
  bool failed_after_ = false;
};

// A test waiting for a worker: its id in the selection, its record and its entry, which stays
// valid until the test is taken or withdrawn.
struct Job {
  std::size_t id = 0;
  std::size_t record = 0;
  const TestEntry* entry = nullptr;
};

// Announced tests in start order, taken one at a time by the workers. Thread-safe. A worker that
// finds nothing to take tells so (`idle`, see on_idle) and sleeps until it is woken. add
// wakes sleepers only when every worker sleeps: a worker that is awake, in a test or looking for
// the next one, takes the job without the cost of a wake-up. wake_for_waiting_jobs, which the
// coordinating thread calls before it sleeps itself, wakes one sleeper per waiting job.
//
// A run with tests that must not overlap (harness::exclusive, harness::serial) is constrained:
// a job is taken only when it may start (no running test holds its resource; for a serial test,
// no test runs at all; while a serial test runs, nothing starts), the oldest such job first, so a
// job that must wait never holds up those after it. Each job's end is then told (finish), and a
// worker that finds only jobs that must wait asks, through `starved`, for more to be announced.
class JobQueue {
 public:
  // `capacity`: the most jobs waiting at once, and the number of records.
  explicit JobQueue(std::size_t capacity) : ring_(capacity), low_water_(capacity / 2), records_(capacity) {}

  // Sets what a worker calls (without the lock) when it finds nothing to take, before it sleeps
  // or ends. Before any worker takes a job.
  void on_idle(std::function<void()> idle) { idle_ = std::move(idle); }

  // Makes the workers ask for more jobs (running_low) only as they take the last one, instead of
  // at half: the coordinating thread then reports while the last job runs, not beside every test.
  // Before any job is added.
  void ask_late() { low_water_.store(0, std::memory_order_relaxed); }

  // Makes the run constrained; `starved` is called (without the lock) by a worker that finds
  // only jobs that must wait. Before any job is added.
  void constrain(std::function<void()> starved) {
    constrained_ = true;
    starved_ = std::move(starved);
  }

  // In a constrained run, tells that the job of `entry` has ended: what it held is let go, and
  // sleeping workers look again. Nothing for an unconstrained run.
  void finish(const TestEntry& entry) {
    if (!constrained_) return;
    {
      std::lock_guard lock(mutex_);
      --running_;
      if (entry.serial) serial_running_ = false;
      if (!entry.exclusive.empty()) {
        const auto held = std::find(held_resources_.begin(), held_resources_.end(), entry.exclusive);
        if (held != held_resources_.end()) held_resources_.erase(held);
      }
      waiting_.store(available(), std::memory_order_release);
    }
    wake_.notify_all();
  }

  // The jobs waiting that may not start now (0 for an unconstrained run).
  std::size_t blocked() {
    if (!constrained_) return 0;
    std::lock_guard lock(mutex_);
    return held_ ? 0 : count_ - available();
  }

  // Whether a job that may be taken now is waiting; read without the lock.
  bool has_waiting() const { return waiting_.load(std::memory_order_acquire) != 0; }

  // Whether the workers will soon need more jobs: the queue is open and holds no more than its low
  // water mark. Read without the lock.
  bool running_low() const {
    return !closed_flag_.load(std::memory_order_relaxed) &&
           waiting_.load(std::memory_order_relaxed) <= low_water_.load(std::memory_order_relaxed);
  }

  // Record `index`, below the capacity.
  JobRecord& record(std::size_t index) { return records_[index]; }

  // Counts the calling worker, before it takes its first job.
  void add_worker() {
    std::lock_guard lock(mutex_);
    ++workers_;
  }

  // Appends `jobs` in order; the caller never has more than `capacity` jobs waiting.
  void add(std::span<const Job> jobs) {
    if (jobs.empty()) return;
    std::size_t wakes = 0;
    {
      std::lock_guard lock(mutex_);
      for (const Job& job : jobs) {
        ring_[(head_ + count_) % ring_.size()] = job;
        ++count_;
      }
      waiting_.store(available(), std::memory_order_release);
      if (sleeping_ == workers_) wakes = std::min(available(), sleeping_);
    }
    for (std::size_t i = 0; i < wakes; ++i) wake_.notify_one();
  }

  // Takes the oldest job into `job`, waiting for one; false once stop was called, or once the
  // queue is closed and empty. `on_take` is called with the job while no other thread can take or
  // withdraw a job.
  template <typename OnTake>
  bool take(Job& job, OnTake&& on_take) {
    std::unique_lock lock(mutex_);
    while (!stopped_ && available() == 0) {
      if (closed_ && count_ == 0) {
        lock.unlock();
        if (idle_) idle_();
        return false;
      }
      if (constrained_ && count_ != 0 && !held_ && starved_) {
        // Only jobs that must wait: the coordinating thread may have others to announce.
        lock.unlock();
        starved_();
        lock.lock();
        if (stopped_ || available() != 0) break;
      }
      // Blocks at once: a wait that spins takes the processor from the thread that would end it.
      lock.unlock();
      if (idle_) idle_();
      lock.lock();
      if (stopped_ || available() != 0) break;
      if (closed_ && count_ == 0) return false;
      ++sleeping_;
      wake_.wait(lock);
      --sleeping_;
    }
    if (stopped_) return false;
    pop(job, std::forward<OnTake>(on_take));
    return true;
  }

  // Takes the oldest job, if any, without waiting: for the coordinating thread when it runs a
  // test itself. `on_take` as for take.
  template <typename OnTake>
  bool take_now(Job& job, OnTake&& on_take) {
    std::lock_guard lock(mutex_);
    if (available() == 0 || stopped_) return false;
    pop(job, std::forward<OnTake>(on_take));
    return true;
  }

  // Stops handing out jobs for good; withdraw still returns the jobs left. For a worker whose
  // test has just failed a fail-fast run, and for an interrupt: no test starts after it.
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
    waiting_.store(0, std::memory_order_release);
  }

  // Wakes one sleeping worker for each job still waiting.
  void wake_for_waiting_jobs() {
    std::size_t wakes = 0;
    {
      std::lock_guard lock(mutex_);
      wakes = std::min(available(), sleeping_);
    }
    for (std::size_t i = 0; i < wakes; ++i) wake_.notify_one();
  }

  // Removes every job not taken yet and returns their records' indices, in start order. Every
  // job taken before has had its `on_take` call.
  std::vector<std::size_t> withdraw() {
    std::vector<std::size_t> records;
    std::lock_guard lock(mutex_);
    for (; count_ != 0; --count_, head_ = (head_ + 1) % ring_.size()) records.push_back(ring_[head_].record);
    waiting_.store(0, std::memory_order_release);
    return records;
  }

  // No job will be added any more: a worker that finds the queue empty ends its takes with false at
  // once, instead of waiting to be stopped. A run closes its queue once every test is announced,
  // so that its workers end while it reports the last results.
  void close() {
    if (closed_flag_.load(std::memory_order_relaxed)) return;
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      closed_flag_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
  }

  // Ends every take, waiting or to come, with false.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    wake_.notify_all();
  }

 private:
  template <typename OnTake>
  void pop(Job& job, OnTake&& on_take) {
    if (!constrained_) {
      job = ring_[head_];
      head_ = (head_ + 1) % ring_.size();
      --count_;
    } else {
      // The oldest job that may start; those before it stay in order.
      std::size_t at = 0;
      while (!may_start(*ring_[(head_ + at) % ring_.size()].entry)) ++at;
      job = ring_[(head_ + at) % ring_.size()];
      for (std::size_t i = at; i > 0; --i) ring_[(head_ + i) % ring_.size()] = ring_[(head_ + i - 1) % ring_.size()];
      head_ = (head_ + 1) % ring_.size();
      --count_;
      ++running_;
      if (job.entry->serial) serial_running_ = true;
      if (!job.entry->exclusive.empty()) held_resources_.push_back(job.entry->exclusive);
    }
    waiting_.store(available(), std::memory_order_release);
    on_take(job);
  }

  // Whether the job of `entry` may start now, in a constrained run.
  bool may_start(const TestEntry& entry) const {
    if (serial_running_) return false;
    if (entry.serial) return running_ == 0;
    return entry.exclusive.empty() ||
           std::find(held_resources_.begin(), held_resources_.end(), entry.exclusive) == held_resources_.end();
  }

  // The jobs that may be taken now.
  std::size_t available() const {
    if (held_) return 0;
    if (!constrained_) return count_;
    std::size_t startable = 0;
    for (std::size_t i = 0; i < count_; ++i) {
      if (may_start(*ring_[(head_ + i) % ring_.size()].entry)) ++startable;
    }
    return startable;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Job> ring_;  // count_ jobs from head_, wrapping
  std::atomic<std::size_t> low_water_;  // see running_low
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::size_t workers_ = 0;
  std::size_t sleeping_ = 0;  // workers waiting on wake_
  bool held_ = false;
  bool stopped_ = false;
  bool closed_ = false;
  std::atomic<std::size_t> waiting_{0};  // available(), readable without the lock
  std::atomic<bool> closed_flag_{false};
  std::vector<JobRecord> records_;
  // A constrained run: set before the first job, read without the lock afterwards.
  bool constrained_ = false;
  std::function<void()> starved_;
  std::function<void()> idle_;  // set before the first take, read without the lock
  std::size_t running_ = 0;  // jobs taken and not finished
  bool serial_running_ = false;
  std::vector<std::string_view> held_resources_;  // of the running jobs, one entry each
};

}  // namespace harness
