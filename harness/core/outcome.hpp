#pragma once
// The results of a run: outcomes, finished tests, the run's tally and the results it keeps.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness/core/captured_output.hpp"
#include "harness/test_entry.hpp"

namespace harness {

using Duration = std::chrono::nanoseconds;

// How one finished test ended. `message` is used by FailedWithMessage only.
struct TestOutcome {
  enum class Kind { Ok, Failed, FailedWithMessage, Ignored, TimeLimitExceeded };
  Kind kind = Kind::Ok;
  std::string message;

  static TestOutcome ok() { return {Kind::Ok, {}}; }
  static TestOutcome failed() { return {Kind::Failed, {}}; }
  static TestOutcome failed_with_message(std::string m) { return {Kind::FailedWithMessage, std::move(m)}; }
  static TestOutcome ignored() { return {Kind::Ignored, {}}; }
  static TestOutcome time_limit_exceeded() { return {Kind::TimeLimitExceeded, {}}; }

  bool is_failure() const {
    return kind == Kind::Failed || kind == Kind::FailedWithMessage || kind == Kind::TimeLimitExceeded;
  }
  friend bool operator==(const TestOutcome&, const TestOutcome&) = default;
};

// A test's properties (harness::record_property), name and value, in the order first recorded.
using TestProperties = std::vector<std::pair<std::string, std::string>>;

// What a test hands back to the coordinating thread.
struct FinishedTest {
  TestEntry entry;
  TestOutcome outcome;
  std::optional<Duration> exec_time;  // only when execution times are measured and the body ran
  CapturedOutput captured_output;     // empty when capture is off or the test did not run
  // Ignored because the test called harness::skip (entry.ignore_message holds the reason), not
  // because it was declared ignored or not run.
  bool skipped = false;
  // Handed over after a stop had been asked for: the test may have ended because of the stop
  // (its children ended), not on its own account.
  bool after_stop = false;
  // How many times the test ran, when retries are on for it; 0 when they are off. More than one
  // with an Ok outcome: the test is flaky.
  unsigned tries = 0;
  // What the test recorded with record_property; in a test that ran more than once, its last try's.
  TestProperties properties = {};
};

// A test and the output bytes kept for it in one of the run's lists of results.
using TestOutputPair = std::pair<TestEntry, CapturedOutput>;

// The run's counts and times, owned by the coordinating thread, read-only for the writers.
struct RunTally {
  std::uint64_t total = 0;
  std::uint64_t passed = 0;
  std::uint64_t failed = 0;
  std::uint64_t ignored = 0;
  std::uint64_t measured = 0;
  std::uint64_t filtered_out = 0;
  std::optional<Duration> exec_time;  // wall time of the whole run, set before run_finish
};

// The finished tests the run keeps for the sections at the end of a report, by how they ended,
// in completion order. Owned by the coordinating thread, read-only for the writers.
struct RunResults {
  std::vector<TestOutputPair> failures;       // Failed and FailedWithMessage ("note: ..." appended)
  std::vector<TestOutputPair> time_failures;  // TimeLimitExceeded
  std::vector<TestOutputPair> successes;      // Ok; kept only when --show-output asks for them
  std::vector<TestOutputPair> ignores;        // Ignored
  std::vector<std::pair<TestEntry, unsigned>> flaky;  // Ok after failed tries, with the tries taken
};

// The counters of one listing.
struct ListingTally {
  std::uint64_t tests = 0;
  std::uint64_t ignored = 0;
};

}  // namespace harness
