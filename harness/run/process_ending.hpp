#pragma once
// How the way its process ended judges a test run in a process of its own: by the outcome the
// process reported, or by the exit or the death the test asked for (harness::should_exit,
// harness::should_die).

#include <optional>
#include <string>

#include "harness/test_entry.hpp"
#include "platform/process.hpp"

namespace harness {

// What the test's process reported before it ended, when it wrote a valid outcome.
enum class ReportedEnd { passed, failed, skipped };

// The run's verdict on the way a test's process ended.
struct EndingVerdict {
  enum class Take {
    reported,  // the outcome the process reported stands
    passed,    // the process ended as the test asked: the test passes
    failed,    // the test fails, for the reason in `note`
  };
  Take take = Take::failed;
  std::string note;  // with `failed`: the line ("note: ...\n") that goes under the test's output
};

// Judges a test that expects `expected` and whose process ended as `status` (ended at the
// deadline of `timeout_ms` when `timed_out`) after reporting `reported` (nothing when it reported
// no valid outcome). A test that expects an outcome takes the reported one when its process then
// exited with status 0. A test that expects an exit or a death passes when its process ended that
// way without reporting anything: an outcome reported means the body ended without it, which
// fails the test, except for a skip, which stands. Every other ending fails, and the note names
// what was expected and how the process really ended.
EndingVerdict judge_ending(const ExpectedEnd& expected, const platform::ExitStatus& status, bool timed_out,
                           std::optional<ReportedEnd> reported, unsigned timeout_ms);

}  // namespace harness
