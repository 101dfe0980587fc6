#pragma once
// The validated command line of one run, read-only after parsing.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "harness/test_entry.hpp"

namespace harness {

class ReportWriter;

enum class ReportFormat { pretty, terse, json, junit };
enum class ColorChoice { auto_, always, never };
enum class IgnoredMode { normal, include, only };

// Warn and critical execution times of one kind of test; warn <= critical.
struct TimeThresholds {
  std::chrono::milliseconds warn;
  std::chrono::milliseconds critical;

  // Whether `elapsed` is at least the warn time, or at least the critical time.
  bool reaches_warn(std::chrono::nanoseconds elapsed) const { return reaches(elapsed, warn); }
  bool reaches_critical(std::chrono::nanoseconds elapsed) const { return reaches(elapsed, critical); }

 private:
  // Compared in whole milliseconds, `elapsed` rounded down (exact for "at least" against a whole
  // number): a threshold from 9,223,372,036,855 ms up has no nanosecond count in 64 bits, and
  // converting it up would wrap around to a time every test reaches.
  static bool reaches(std::chrono::nanoseconds elapsed, std::chrono::milliseconds threshold) {
    return std::chrono::floor<std::chrono::milliseconds>(elapsed) >= threshold;
  }
};

// Present when execution times are measured (--report-time or --ensure-time).
struct TimeOptions {
  bool ensure_time = false;
  TimeThresholds unit{std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
  TimeThresholds integration{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
  TimeThresholds doc_example{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};

  // The thresholds for `kind`; the unknown kind has fixed thresholds of 60 s and 120 s.
  TimeThresholds thresholds_for(TestKind kind) const {
    switch (kind) {
      case TestKind::unit: return unit;
      case TestKind::integration: return integration;
      case TestKind::doc_example: return doc_example;
      case TestKind::unknown: break;
    }
    return {std::chrono::seconds(60), std::chrono::seconds(120)};
  }
};

// One of several processes that share a run: it runs the tests at positions index, index + total,
// index + 2 * total, ... of the name-ordered selection, so that the shards together run each test
// once.
struct Shard {
  std::uint64_t index = 0;
  std::uint64_t total = 1;
};

// What a test runner that drives the executable through its environment (Bazel's test protocol)
// asks of the run; each part is absent in an ordinary run.
struct RunnerRequests {
  std::optional<Shard> shard;
  // Created when the run honours the shard, which tells the runner it need not run every test in
  // every shard.
  std::optional<std::string> shard_status_file;
  // Gets the run's JUnit document, whatever report standard output carries.
  std::optional<std::string> junit_file;
  // One more name filter, which a test must match besides those of the command line.
  std::optional<std::string> name_filter;
  // Exists from the start until the process ends normally: a crash leaves it behind.
  std::optional<std::string> premature_exit_file;
  // Every test runs in a process of its own (HARNESS_ISOLATION=process, or HARNESS_TEST_TIMEOUT),
  // ended after `test_timeout_ms` when it is not 0.
  bool isolate_all = false;
  unsigned test_timeout_ms = 0;
  // How many more times a failed test runs (HARNESS_RETRIES), for tests that give no number.
  unsigned retries = 0;
  // The program and arguments that each test run in a process of its own runs under, the
  // executable's path after them (HARNESS_WRAPPER); empty for none.
  std::vector<std::string> wrapper;
  // Not the runner's: a front's own reader of a run's events (GoogleTest's listeners), given each
  // event after the report; not owned, null for none.
  ReportWriter* observer = nullptr;
};

struct RunOptions {
  bool list = false;
  std::vector<std::string> filters;
  bool exact = false;
  std::vector<std::string> skip;
  IgnoredMode ignored_mode = IgnoredMode::normal;
  bool exclude_should_panic = false;
  bool run_tests = true;
  bool run_benchmarks = false;
  bool force_run_in_process = false;
  bool fail_fast = false;
  bool no_capture = false;
  bool show_output = false;
  std::optional<std::string> logfile;
  std::optional<std::uint64_t> test_threads;
  ColorChoice color = ColorChoice::auto_;
  ReportFormat format = ReportFormat::pretty;
  bool shuffle = false;
  std::optional<std::uint64_t> shuffle_seed;
  std::optional<TimeOptions> time_options;
  // The JSON listing adds each test's kind ("kind": "unit", ...) and, where a test has them, its
  // resource, serial flag, timeout and retries; set by HARNESS_LIST_KINDS for
  // harness_discover_tests, which gives them to CTest. Off, the listing is unchanged.
  bool list_kinds = false;
  // From the environment, never from the command line.
  RunnerRequests runner;
};

}  // namespace harness
