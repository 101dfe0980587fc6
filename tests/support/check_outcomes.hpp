#pragma once
// Runs checks where no test runs, so that a failed one ends as fail() does, and compares what each
// case ended with against what it should: for the tests of the checks themselves.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "harness/check.hpp"
#include "harness/core/capture.hpp"

namespace check_outcomes {

struct Failure {
  std::string message;
  harness::SourceLocation location;
  std::string report;  // what the failure wrote to the thread's standard error
};

// Runs `body` with the thread's standard error captured; the failure it ended with, if any.
inline std::optional<Failure> failure_of(const std::function<void()>& body) {
  harness::CaptureScope capture;
  try {
    body();
  } catch (const harness::TestFailure& failure) {
    return Failure{failure.message(), failure.location(), capture.finish().str()};
  }
  return std::nullopt;
}

struct Case {
  const char* what;
  std::function<void()> body;
  const char* message;  // nullptr: the check holds
};

// Runs each case: one that should hold must not fail, one that should fail must end with exactly
// its message.
inline void expect_outcomes(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::optional<Failure> failure = failure_of(c.body);
    if (c.message == nullptr) {
      EXPECT_FALSE(failure) << c.what << " failed: " << failure->message;
    } else if (!failure) {
      ADD_FAILURE() << c.what << " passed";
    } else {
      EXPECT_EQ(failure->message, c.message) << c.what;
    }
  }
}

}  // namespace check_outcomes
