#pragma once
// The run mode: runs the selected tests, settles their outcomes, keeps the tally and reports
// every event to one ReportWriter.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "harness/console_common.hpp"
#include "harness/outcome.hpp"
#include "harness/report_writer.hpp"
#include "harness/run_options.hpp"
#include "harness/test_entry.hpp"

namespace harness {

// Knobs of the run loop that tests of the harness itself may change; the product always uses
// the defaults.
struct ExecutionSettings {
  std::chrono::nanoseconds warn_after = std::chrono::seconds(TEST_WARN_SECONDS);
};

// How a test body ended, before its ShouldPanicMode is considered.
struct BodyEnd {
  bool failed = false;                // ended by a failed check (or a failure status)
  std::optional<std::string> text;    // the failure value when it is a text
  std::string type_name;              // the failure value's type when it is not a text
};

// Calls the body of `entry` on the calling thread and tells how it ended. A non-zero
// termination status counts as a failure whose text is written nowhere.
BodyEnd invoke_body(const TestEntry& entry);

// The outcome of a test whose body ended as `end` after running for `exec_time`.
TestOutcome settle_outcome(const TestEntry& entry, const BodyEnd& end,
                           std::optional<Duration> exec_time,
                           const std::optional<TimeOptions>& time_options);

// Runs one test on the calling thread: capture, timing, body, outcome. Ignored tests and
// benchmark runs give Ignored at once without calling the body.
FinishedTest run_test(const TestEntry& entry, const RunOptions& options);

// Runs the tests that `options` selects from `table` with at most `concurrency` at once,
// reporting every event through `writer`. Returns what run_finish returned. Throws IoError when
// the writer's output or the log file fails; no further test is started then.
bool run_tests(const RunOptions& options, std::span<const TestEntry> table, ReportWriter& writer,
               std::uint64_t concurrency, const ExecutionSettings& settings = {});

// The run mode as the harness entry uses it: chooses the concurrency and the writer by the
// options, then run_tests. Returns whether every test passed; throws IoError.
bool run_console(const RunOptions& options, std::span<const TestEntry> table);

// Whether test threads that a fail-fast stop left running may still be alive.
bool detached_tests_running();

}  // namespace harness
