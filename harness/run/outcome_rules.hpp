#pragma once
// How the way a test body ended becomes its TestOutcome.

#include <optional>
#include <string>

#include "harness/core/outcome.hpp"
#include "harness/core/run_options.hpp"
#include "harness/core/test_entry.hpp"

namespace harness {

// How a test body ended, before its ShouldPanicMode is considered.
struct BodyEnd {
  bool failed = false;                // ended by a failed check (or a failure status)
  std::optional<std::string> text;    // the failure value when it is a text
  std::string type_name;              // the failure value's type when it is not a text
};

// Calls the body of `entry` on the calling thread and tells how it ended. A non-zero
// termination status counts as a failure whose text is written nowhere.
BodyEnd invoke_body(const TestEntry& entry);

// The outcome of a test whose body ended as `end` after running for `exec_time`: the should-panic
// rules, then the time check (Ok becomes TimeLimitExceeded when `time_options` ensures times and
// `exec_time` is at least the critical time of the entry's kind).
TestOutcome settle_outcome(const TestEntry& entry, const BodyEnd& end,
                           std::optional<Duration> exec_time,
                           const std::optional<TimeOptions>& time_options);

}  // namespace harness
