#pragma once
// How a test body fails: a failed check writes the failure report (failure_report.hpp) to the
// test thread's standard error (the capture buffer while capture is on) and ends the body at once
// by throwing TestFailure, which the harness catches.

#include <string>
#include <string_view>
#include <utility>

#include "harness/core/source_location.hpp"

namespace harness {

// The failure value of a failed check: its message text. Deliberately not derived from
// std::exception so that test code catching std::exception does not swallow a failed check.
class TestFailure {
 public:
  TestFailure(std::string message, SourceLocation location)
      : message_(std::move(message)), location_(location) {}
  const std::string& message() const { return message_; }
  const SourceLocation& location() const { return location_; }
  // Moves the message out: the harness takes it once it has caught the failure, so that a long
  // message is not copied.
  std::string take_message() && { return std::move(message_); }

 private:
  std::string message_;
  SourceLocation location_;
};

// Fails the running test with `message`: writes the failure report and throws TestFailure.
[[noreturn]] void fail(std::string message, SourceLocation location = SourceLocation::current());

// Fails the running test with `message` unless `condition` holds.
inline void check(bool condition, std::string_view message,
                  SourceLocation location = SourceLocation::current()) {
  if (!condition) fail(std::string(message), location);
}

}  // namespace harness
