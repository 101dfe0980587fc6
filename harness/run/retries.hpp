#pragma once
// A test run again after a failure, as many times as its retries allow.

#include "harness/core/outcome.hpp"
#include "harness/core/run_options.hpp"
#include "harness/test_entry.hpp"

namespace harness {

// How many more times `entry` runs after a failed run: its own harness::retries, else the run's
// HARNESS_RETRIES.
unsigned retries_for(const TestEntry& entry, const RunOptions& options);

// Runs `entry` in its mode (a thread or a process of its own) and, while it fails and retries are
// left, again. With retries on for the test, the result says how many tries it took (`tries`),
// and when it took more than one its captured output is each try's output in turn, each under a
// line "try N of M:". Without retries the result is run_in_its_mode's, unchanged. Memory the run
// itself is refused around the test (std::bad_alloc out of the runs) fails the test, saying so,
// rather than end the run.
FinishedTest run_with_retries(const TestEntry& entry, const RunOptions& options);

}  // namespace harness
