#pragma once
// One test run on the calling thread, as the run loop and the worker pool both use it.

#include "harness/core/outcome.hpp"
#include "harness/core/run_options.hpp"
#include "harness/test_entry.hpp"

namespace harness {

// Whether `entry` is reported Ignored without running: benchmark runs without --test, and
// ignored tests.
bool not_run(const TestEntry& entry, const RunOptions& options);

// Runs one test on the calling thread: capture, timing, body, outcome. Ignored tests and
// benchmark runs give Ignored at once without calling the body.
FinishedTest run_test(const TestEntry& entry, const RunOptions& options);

}  // namespace harness
