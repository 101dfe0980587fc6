#pragma once
// The run mode: runs the selected tests, settles their outcomes, keeps the tally and reports
// every event to one ReportWriter.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "harness/core/outcome.hpp"
#include "harness/run/outcome_rules.hpp"
#include "harness/core/report_writer.hpp"
#include "harness/core/run_options.hpp"
#include "harness/plan/run_plan.hpp"
#include "harness/report/log_file.hpp"
#include "harness/test_entry.hpp"
#include "harness/test_table.hpp"

namespace harness {

// Knobs of the run loop that tests of the harness itself may change; the product always uses
// the defaults.
struct ExecutionSettings {
  // How long a test runs, with more than one at a time, before its long-running notice.
  std::chrono::nanoseconds warn_after = std::chrono::seconds(TEST_WARN_SECONDS);
  // How long a stop waits for the running tests to end once their children have been ended.
  std::chrono::milliseconds stop_wait = std::chrono::seconds(1);
  // Called on a test's own thread after it has handed over its result; a throw from it is a
  // failure of that thread after its result (the joining rule). Empty in the product.
  std::function<void(const TestEntry&)> after_handover;
};

// What a listing or a run starts with: the capture streams and the terminate handler installed
// (once per process), the plan of `options` over `table` (a listing's or a run's, as
// `options.list` says), and the log file that `options.logfile` names (throws IoError when it
// cannot be created).
struct PreparedRun {
  RunPlan plan;
  std::optional<LogFile> log_file;

  LogFile* log() { return log_file ? &*log_file : nullptr; }
};
PreparedRun prepare_run(const RunOptions& options, TestTable table);

// Runs the tests of `plan` in its order, at most `plan.threads` at once, reporting every event
// through `writer` and a line per test to `log_file` when there is one. Returns what run_finish
// returned. Throws IoError when the writer's output or the log file fails; no further test is
// started then. After such a stop, or a fail-fast stop, the tests still running are not reported:
// every child process they started is ended and they get a moment (`stop_wait`) to end and remove
// their temporary directories; one that does not end is left to finish unobserved. Throws
// RunInterrupted when a stop request (run_stop.hpp) came, after reporting the tests then running
// and finishing the report.
bool run_tests(const RunOptions& options, const RunPlan& plan, ReportWriter& writer, LogFile* log_file,
               const ExecutionSettings& settings = {});

// The run from the options and a table alone, as the harness's own tests make it: prepare_run for
// a run on `concurrency` threads, then run_tests above.
bool run_tests(const RunOptions& options, TestTable table, ReportWriter& writer,
               std::uint64_t concurrency, const ExecutionSettings& settings = {});

// The run mode as the harness entry uses it: chooses the writer by the options and the plan's
// thread count (with a copy of the report as a JUnit document in the file the runner names), then
// run_tests. Returns whether every test passed; throws IoError.
bool run_console(const RunOptions& options, const RunPlan& plan, LogFile* log_file);

// Whether test threads that a fail-fast stop left running may still be alive.
bool detached_tests_running();

}  // namespace harness
