#pragma once
// What a test may ask of the run while it runs: its own name, to end as skipped, and to record a
// property.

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

// Adds the property `name` = `value` to the running test, for the JUnit document: a test with
// properties is written in a <testsuite> of its own, whose <properties> hold them in the order first
// recorded (a name recorded again keeps its place and takes the new value). The console reports do
// not show them. Safe on a harness::thread; where no test runs, it is a failure.
void record_property(std::string_view name, std::string_view value);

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
