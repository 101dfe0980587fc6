#pragma once
// One test run on the calling thread, as the run loop and the worker pool both use it.

#include <string_view>

#include "harness/core/outcome.hpp"
#include "harness/core/run_options.hpp"
#include "harness/test_entry.hpp"

namespace harness {

// Whether `entry` is reported Ignored without running: benchmark runs without --test, and
// ignored tests.
bool not_run(const TestEntry& entry, const RunOptions& options);

// While it lives, `name` is in the clean-up record as a task under way: should the process die
// meanwhile, the watcher names it among the tests still running. Wherever the test runs, on this
// thread or in a process of its own, the process that runs the run records it.
class RecordedTask {
 public:
  explicit RecordedTask(std::string_view name) noexcept;
  ~RecordedTask();
  RecordedTask(const RecordedTask&) = delete;
  RecordedTask& operator=(const RecordedTask&) = delete;

 private:
  int slot_;
};

// Runs one test on the calling thread: capture, timing, body, outcome. Ignored tests and
// benchmark runs give Ignored at once without calling the body.
FinishedTest run_test(const TestEntry& entry, const RunOptions& options);

}  // namespace harness
