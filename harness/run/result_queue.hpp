#pragma once
// The hand-over of finished tests from the threads that run them to the coordinating thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "harness/core/outcome.hpp"

namespace harness {

// How long a result may wait for the coordinating thread, which takes the results of short tests
// together instead of waking for each: the longest a line of the report lags behind its test.
inline constexpr std::chrono::microseconds RESULT_BATCH_WAIT{1000};

// Finished tests with their job records' indices, in the order they were handed over.
// Thread-safe; one thread takes.
class ResultQueue {
 public:
  using Clock = std::chrono::steady_clock;
  using Item = std::pair<std::size_t, FinishedTest>;
  using Batch = std::vector<Item>;

  // Hands over the result of the test with job record `record`. The taker, when it sleeps, is
  // woken for the first result of a batch (so that it sets its clock: the result waits at most
  // RESULT_BATCH_WAIT) and for an `urgent` one (a slow test's, or one after which the worker will
  // soon need more jobs); the others wait for the batch to go. Memory refused for the queue is
  // waited for, up to about two seconds, before std::bad_alloc is let through.
  void push(std::size_t record, FinishedTest test, bool urgent) {
    bool wake = false;
    for (int refused = 0;; ++refused) {
      std::unique_lock lock(mutex_);
      try {
        items_.emplace_back(record, std::move(test));
      } catch (const std::bad_alloc&) {
        // Under a limit on memory (ulimit -v) most of it goes to other threads' process starts,
        // which give it back within milliseconds. A failed emplace_back has not moved `test`.
        if (refused == 2000) throw;
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      if (items_.size() == 1) first_at_ = Clock::now();
      if (urgent) urgent_ = true;
      wake = sleeping_ && (urgent || items_.size() == 1);
      break;
    }
    if (wake) ready_.notify_one();
  }

  // The results handed over so far go to the taker now: for a worker that has nothing more to
  // do. Wakes it only when it sleeps and there is a result.
  void flush() {
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      if (items_.empty()) return;
      urgent_ = true;
      wake = sleeping_;
    }
    if (wake) ready_.notify_one();
  }

  // Ends the current or next wait of take_all early, without a result. Safe from any thread.
  void wake() {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
    }
    ready_.notify_all();
  }

  // Moves every result handed over so far, in order, to the end of `batch`, waiting first until
  // there is one whose batch is due (an urgent one, a flush, or RESULT_BATCH_WAIT after the
  // batch's first), `deadline` passes or wake is called. Calls `before_sleep` first, without the
  // lock. The results' storage is swapped, not copied, when `batch` is empty.
  template <typename BeforeSleep>
  void take_all(Batch& batch, std::optional<Clock::time_point> deadline, BeforeSleep&& before_sleep) {
    before_sleep();
    std::unique_lock lock(mutex_);
    wait_due(lock, deadline);
    if (batch.empty()) {
      batch.swap(items_);
    } else {
      for (Item& item : items_) batch.push_back(std::move(item));
      items_.clear();
    }
    urgent_ = false;
  }

  // The next result, waiting at most until `deadline` when one is given; nullopt when the
  // deadline passed first or wake was called.
  std::optional<Item> pop(std::optional<Clock::time_point> deadline) {
    std::unique_lock lock(mutex_);
    const auto ready = [&] { return !items_.empty() || woken_; };
    if (!ready()) {
      sleeping_ = true;
      if (deadline) {
        ready_.wait_until(lock, *deadline, ready);
      } else {
        ready_.wait(lock, ready);
      }
      sleeping_ = false;
    }
    woken_ = false;
    if (items_.empty()) return std::nullopt;
    Item item = std::move(items_.front());
    items_.erase(items_.begin());
    return item;
  }

 private:
  // Waits under `lock` until the results queued are due, wake was called or `deadline` passed;
  // then clears the wake.
  void wait_due(std::unique_lock<std::mutex>& lock, std::optional<Clock::time_point> deadline) {
    for (;;) {
      if (urgent_ || woken_) break;
      const Clock::time_point now = Clock::now();
      if (deadline && now >= *deadline) break;
      std::optional<Clock::time_point> until = deadline;
      if (!items_.empty()) {
        const Clock::time_point due = first_at_ + RESULT_BATCH_WAIT;
        if (now >= due) break;
        if (!until || due < *until) until = due;
      }
      sleeping_ = true;
      if (until) {
        ready_.wait_until(lock, *until);
      } else {
        ready_.wait(lock);
      }
      sleeping_ = false;
    }
    woken_ = false;
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  Batch items_;
  Clock::time_point first_at_;  // when the first of items_ came
  bool urgent_ = false;         // a result in items_ is to go at once
  bool woken_ = false;
  bool sleeping_ = false;
};

}  // namespace harness
