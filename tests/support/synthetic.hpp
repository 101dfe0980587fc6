#pragma once
// Building blocks for synthetic test tables: entries for the tests of the report writers and the
// run loop, and the gates and waits of tables run in-process.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>

#include "harness/test_entry.hpp"
#include "harness/run/execution.hpp"

namespace harness_test {

// An entry with a name and a kind and nothing else set: what a report writer is handed.
inline harness::TestEntry named_entry(std::string_view name,
                                      harness::TestKind kind = harness::TestKind::integration) {
  harness::TestEntry entry;
  entry.name = name;
  entry.kind = kind;
  return entry;
}

// An entry with a body and nothing else set (kind unit, no source file).
inline harness::TestEntry make_entry(std::string_view name, harness::TestBody body,
                                     harness::TestKind kind = harness::TestKind::unit) {
  harness::TestEntry entry = named_entry(name, kind);
  entry.body = body;
  return entry;
}

// `entry` marked ignored, with `message` as the reason it shows when there is one.
inline harness::TestEntry ignored(harness::TestEntry entry, std::string_view message = {}) {
  entry.ignore = true;
  entry.has_ignore_message = !message.empty();
  entry.ignore_message = message;
  return entry;
}

// A one-way gate that test bodies wait on; waits are bounded so that a fault shows up as a
// failed assertion instead of a hung test.
class Gate {
 public:
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  // True when the gate opened within `limit`.
  bool wait(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    return opened_.wait_for(lock, limit, [&] { return open_; });
  }
  void reset() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// Waits until no test thread that a run left behind is alive; false after `limit`.
inline bool wait_for_detached_tests(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (harness::detached_tests_running()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace harness_test
