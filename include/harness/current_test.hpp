#pragma once
// What a test may ask of the run while it runs: its own name, and to end as skipped.

#include <string>
#include <string_view>

namespace harness {

// The name of the test running on the calling thread (a harness::thread counts as its test's);
// empty outside a test. Valid for the whole run.
std::string_view current_test_name();

// Ends the running test at once as ignored, with `reason` shown where the reports show an ignore
// reason: the console's ignored line, the JSON `ignored` event, JUnit's <skipped/>. The test
// counts as ignored. Called on a harness::thread, or where no test runs, it is a failure.
[[noreturn]] void skip(std::string reason);

// The value skip() throws; not derived from std::exception, so that a test catching
// std::exception does not swallow it.
class TestSkipped {
 public:
  explicit TestSkipped(std::string reason) : reason_(std::move(reason)) {}
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

}  // namespace harness
