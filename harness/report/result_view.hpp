#pragma once
// One view of a finished test for the report writers: how it ended, in the terms every report uses.

#include <optional>
#include <string>
#include <string_view>

#include "harness/core/outcome.hpp"

namespace harness {

// How a finished test ended, as the reports tell it. Refers to the FinishedTest it was made from
// and lives no longer than it.
struct ResultView {
  enum class Ending { passed, failed, ignored };

  const FinishedTest& finished;
  Ending ending;
  // Failed by running past its time limit (TimeLimitExceeded).
  bool over_time_limit;
  // The failure's message (FailedWithMessage), or the reason an ignored test gives: its ignore
  // message, or the reason it skipped itself. None for any other test or an ignore without one.
  std::optional<std::string_view> message;
  // What the reports say of the test's tries: "flaky: passed on try N" for a test that passed
  // after failing, "failed on each of N tries" for one that failed every try; empty for a test
  // that ran once.
  std::string tries;
  // Passed after failed tries.
  bool flaky;
  // Ignored by skipping itself while it ran, not declared ignored (a test that never ran).
  bool skipped;

  const TestEntry& entry() const { return finished.entry; }
};

ResultView view_result(const FinishedTest& finished);

}  // namespace harness
