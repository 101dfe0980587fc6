/*
 * Settles a test's result from how its body ended, keeping no state between calls. A skip is
 * decided first; otherwise the entry's panic mode picks one of two rule sets, and the time check
 * runs on what that gives. Both rule sets build their messages from the entry, so a failure can
 * name the test's location or the expected text.
 */
#include "harness/run/outcome_rules.hpp"

#include <exception>
#include <utility>

#include "harness/check.hpp"
#include "harness/core/failure_value.hpp"
#include "platform/error.hpp"

namespace harness {
namespace {

// " at {file}:{line}:{column}" of the test function, or nothing when the entry has no file.
std::string entry_location(const TestEntry& entry) {
  if (entry.source_file.empty()) return {};
  return " at " + std::string(entry.source_file) + ":" + std::to_string(entry.start_line) + ":" +
         std::to_string(entry.start_col);
}

// The entry's may_fail and expected_failures play no part here; a test that expects a panic is
// judged by the panic alone.
TestOutcome should_panic_outcome(const TestEntry& entry, const BodyEnd& end) {
  if (!end.failed) {
    return TestOutcome::failed_with_message("test did not panic as expected" +
                                            entry_location(entry));
  }
  if (entry.should_panic == ShouldPanicMode::yes) return TestOutcome::ok();
  const std::string expected = platform::debug_quote(entry.expected_panic_message);
  if (!end.text) {
    return TestOutcome::failed_with_message(
        "expected panic with string value,\n found non-string value: `" + end.type_name +
        "`\n     expected substring: " + expected);
  }
  const std::string& text = end.text->str();
  // An exact, case-sensitive search: "out of" accepts "index out of range". An empty expected
  // message accepts any text, but a value without text has already failed above.
  if (text.find(entry.expected_panic_message) != std::string::npos) return TestOutcome::ok();
  return TestOutcome::failed_with_message(
      "panic did not contain expected string\n      panic message: " +
      platform::debug_quote(text) + "\n expected substring: " + expected);
}

// The allowances of a front's test for failed checks (TestEntry::may_fail, expected_failures).
TestOutcome allowed_failures_outcome(const TestEntry& entry, const BodyEnd& end) {
  // Comes before the count, so with may_fail a failed body passes whatever expected_failures says.
  if (entry.may_fail && end.failed) return TestOutcome::ok();
  if (entry.expected_failures == 0) return end.failed ? TestOutcome::failed() : TestOutcome::ok();
  // The count must match exactly: with 2 expected, both 1 and 3 fail.
  if (end.failures == entry.expected_failures) return TestOutcome::ok();
  const auto times = [](unsigned count) { return std::to_string(count) + (count == 1 ? " time" : " times"); };
  return TestOutcome::failed_with_message("expected to fail " + times(entry.expected_failures) + ", failed " +
                                          times(end.failures) + entry_location(entry));
}

}  // namespace

TestOutcome settle_outcome(const TestEntry& entry, const BodyEnd& end,
                           std::optional<Duration> exec_time,
                           const std::optional<TimeOptions>& time_options) {
  // A body that failed as well as skipped is judged as a failure below, so a skip can't hide it.
  if (end.skipped && !end.failed) return TestOutcome::ignored();
  TestOutcome outcome = entry.should_panic == ShouldPanicMode::no ? allowed_failures_outcome(entry, end)
                                                                  : should_panic_outcome(entry, end);
  return with_time_check(entry, std::move(outcome), exec_time, time_options);
}

TestOutcome with_time_check(const TestEntry& entry, TestOutcome outcome, std::optional<Duration> exec_time,
                            const std::optional<TimeOptions>& time_options) {
  // Only Ok is replaced, so a slow test that failed keeps its own message.
  if (outcome.kind == TestOutcome::Kind::Ok && time_options && time_options->ensure_time &&
      exec_time && time_options->thresholds_for(entry.kind).reaches_critical(*exec_time)) {
    outcome = TestOutcome::time_limit_exceeded();
  }
  return outcome;
}

}  // namespace harness
