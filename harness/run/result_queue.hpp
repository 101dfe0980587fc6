#pragma once
// The hand-over of finished tests from the threads that run them to the coordinating thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "harness/core/outcome.hpp"
#include "harness/run/spin_wait.hpp"

namespace harness {

// Finished tests with their ids, in the order they were handed over. Thread-safe.
class ResultQueue {
 public:
  using Clock = std::chrono::steady_clock;

  // Hands over the result of test `id`.
  void push(std::size_t id, FinishedTest test) {
    std::size_t size = 0;
    {
      std::lock_guard lock(mutex_);
      items_.emplace_back(id, std::move(test));
      size = items_.size();
    }
    // Published after the lock is released: a consumer spinning on it then finds the lock free
    // instead of blocking on it.
    size_.store(size, std::memory_order_release);
    ready_.notify_one();
  }

  // Ends the current or next wait of pop early, without a result. Safe from any thread.
  void wake() {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
    }
    ready_.notify_all();
  }

  // The next result, waiting at most until `deadline` when one is given; nullopt when the
  // deadline passed first or wake was called. Checks for a while before it sleeps: a short test's
  // result usually arrives within microseconds.
  std::optional<std::pair<std::size_t, FinishedTest>> pop(std::optional<Clock::time_point> deadline) {
    spin_until([&] { return size_.load(std::memory_order_acquire) != 0; });
    std::unique_lock lock(mutex_);
    const auto ready = [&] { return !items_.empty() || woken_; };
    if (deadline) {
      ready_.wait_until(lock, *deadline, ready);
    } else {
      ready_.wait(lock, ready);
    }
    woken_ = false;
    if (items_.empty()) return std::nullopt;
    auto item = std::move(items_.front());
    items_.pop_front();
    size_.store(items_.size(), std::memory_order_release);
    return item;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::pair<std::size_t, FinishedTest>> items_;
  bool woken_ = false;
  std::atomic<std::size_t> size_{0};  // items_.size(), readable without the lock
};

}  // namespace harness
