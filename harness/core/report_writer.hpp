#pragma once
// The report interface: one implementation per report format. Operations are declared in the
// order of a run's events and are called only from the coordinating thread, one at a time.
// Every operation throws IoError when its output fails. Events default to doing nothing, so a
// writer spells out only the events it reports; run_finish, which decides the result, it must.

#include <cstdint>
#include <optional>
#include <string_view>

#include "harness/core/outcome.hpp"
#include "harness/test_entry.hpp"

namespace harness {

// How long a test runs, with more than one at a time, before its long-running notice.
inline constexpr std::uint64_t TEST_WARN_SECONDS = 60;

class ReportWriter {
 public:
  virtual ~ReportWriter() = default;

  // List mode: before the first listed test.
  virtual void listing_start() {}
  // List mode: once per selected test; `kind` is the word "test".
  virtual void test_listed(const TestEntry& /*entry*/, std::string_view /*kind*/) {}
  // List mode: after the last listed test.
  virtual void listing_finish(const ListingTally& /*tally*/) {}

  // Once, after selection and before any test starts.
  virtual void run_start(std::uint64_t /*test_count*/,
                         std::optional<std::uint64_t> /*shuffle_seed*/) {}
  // Before a test starts (also for tests that will be reported Ignored): just before, when
  // shows_test_start; otherwise possibly well before, and a stop may then keep the test from
  // starting at all (it is not reported).
  virtual void test_start(const TestEntry& /*entry*/) {}
  // Whether test_start leaves a trace (output, or a record of the event). When it does not, the
  // run announces tests ahead, so that a free thread finds the next test waiting.
  virtual bool shows_test_start() const { return true; }
  // At most once per test, when it has run for TEST_WARN_SECONDS with more than one thread.
  virtual void test_timeout(const TestEntry& /*entry*/) {}
  // Once per finished test, in completion order: the test, its outcome, its execution time and its
  // raw captured output. `tally` does not yet count this result.
  virtual void test_result(const FinishedTest& /*finished*/, const RunTally& /*tally*/) {}
  // Once, after the last result, with the run's counts and the results kept for the sections at
  // the end of a report. Returns true when no test failed.
  virtual bool run_finish(const RunTally& tally, const RunResults& results) = 0;
};

}  // namespace harness
