#pragma once
// The hand-over of finished tests from the threads that run them to the coordinating thread.

#include <atomic>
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
#include "harness/run/spin_wait.hpp"

namespace harness {

// Finished tests with their job records' indices, in the order they were handed over.
// Thread-safe; one thread takes.
class ResultQueue {
 public:
  using Clock = std::chrono::steady_clock;
  using Item = std::pair<std::size_t, FinishedTest>;
  using Batch = std::vector<Item>;

  // Hands over the result of the test with job record `record`. Wakes the taker only when it
  // sleeps: one that is checking finds the result without a system call. Memory refused for the
  // queue is waited for, up to about two seconds, before std::bad_alloc is let through.
  void push(std::size_t record, FinishedTest test) {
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
      ready_count_.store(items_.size(), std::memory_order_release);
      wake = sleeping_;
      break;
    }
    if (wake) ready_.notify_one();
  }

  // Ends the current or next wait of take_all early, without a result. Safe from any thread.
  void wake() {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
      woken_flag_.store(true, std::memory_order_release);
    }
    ready_.notify_all();
  }

  // Moves every result handed over so far, in order, to the end of `batch`, waiting first until
  // there is one, `deadline` passes or wake is called. Checks for a while (spin_until) before
  // it sleeps, and calls `before_sleep` just before it does: a short test's result usually
  // arrives within microseconds. The results' storage is swapped, not copied, when `batch` is
  // empty.
  template <typename BeforeSleep>
  void take_all(Batch& batch, std::optional<Clock::time_point> deadline, BeforeSleep&& before_sleep) {
    if (!spin_until([&] {
          return ready_count_.load(std::memory_order_acquire) != 0 ||
                 woken_flag_.load(std::memory_order_acquire);
        })) {
      before_sleep();
    }
    std::unique_lock lock(mutex_);
    wait_ready(lock, deadline);
    if (batch.empty()) {
      batch.swap(items_);
    } else {
      for (Item& item : items_) batch.push_back(std::move(item));
      items_.clear();
    }
    ready_count_.store(0, std::memory_order_release);
  }

  // The next result, waiting at most until `deadline` when one is given; nullopt when the
  // deadline passed first or wake was called.
  std::optional<Item> pop(std::optional<Clock::time_point> deadline) {
    std::unique_lock lock(mutex_);
    wait_ready(lock, deadline);
    if (items_.empty()) return std::nullopt;
    Item item = std::move(items_.front());
    items_.erase(items_.begin());
    ready_count_.store(items_.size(), std::memory_order_release);
    return item;
  }

 private:
  // Waits under `lock` until a result is queued, wake was called or `deadline` passed; then clears
  // the wake.
  void wait_ready(std::unique_lock<std::mutex>& lock, std::optional<Clock::time_point> deadline) {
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
    woken_flag_.store(false, std::memory_order_relaxed);
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  Batch items_;
  bool woken_ = false;
  bool sleeping_ = false;
  std::atomic<std::size_t> ready_count_{0};  // items_.size(), readable without the lock
  std::atomic<bool> woken_flag_{false};      // woken_, readable without the lock
};

}  // namespace harness
