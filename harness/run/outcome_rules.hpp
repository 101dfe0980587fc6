#pragma once
// How the way a test body ended becomes its TestOutcome.

#include <optional>
#include <string>

#include "harness/core/failure_value.hpp"
#include "harness/core/outcome.hpp"
#include "harness/core/run_options.hpp"
#include "harness/test_entry.hpp"

namespace harness {

// The outcome of a test whose body ended as `end` after running for `exec_time`: the should-panic
// rules (or the front's allowances for failed checks), then the time check (Ok becomes TimeLimitExceeded when `time_options` ensures times and
// `exec_time` is at least the critical time of the entry's kind).
TestOutcome settle_outcome(const TestEntry& entry, const BodyEnd& end,
                           std::optional<Duration> exec_time,
                           const std::optional<TimeOptions>& time_options);

// `outcome` with the time check of settle_outcome applied: for an outcome settled elsewhere (by a
// test's own process) and timed here.
TestOutcome with_time_check(const TestEntry& entry, TestOutcome outcome, std::optional<Duration> exec_time,
                            const std::optional<TimeOptions>& time_options);

}  // namespace harness
