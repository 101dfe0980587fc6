#pragma once
// The hand-over of finished tests from the threads that run them to the coordinating thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "harness/outcome.hpp"

namespace harness {

// Finished tests with their ids, in the order they were handed over. Thread-safe.
class ResultQueue {
 public:
  using Clock = std::chrono::steady_clock;

  // Hands over the result of test `id`.
  void push(std::size_t id, FinishedTest test) {
    {
      std::lock_guard lock(mutex_);
      items_.emplace_back(id, std::move(test));
    }
    ready_.notify_one();
  }

  // The next result, waiting at most until `deadline` when one is given; nullopt when the
  // deadline passed first.
  std::optional<std::pair<std::size_t, FinishedTest>> pop(std::optional<Clock::time_point> deadline) {
    std::unique_lock lock(mutex_);
    if (deadline) {
      ready_.wait_until(lock, *deadline, [&] { return !items_.empty(); });
    } else {
      ready_.wait(lock, [&] { return !items_.empty(); });
    }
    if (items_.empty()) return std::nullopt;
    auto item = std::move(items_.front());
    items_.pop_front();
    return item;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::pair<std::size_t, FinishedTest>> items_;
};

}  // namespace harness
