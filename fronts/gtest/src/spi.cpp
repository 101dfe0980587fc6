// GoogleTest's checks of assertions (gtest-spi.h): the failures a statement reports, caught on
// its thread and judged.

#include <gtest/gtest-spi.h>

#include <string>
#include <utility>

namespace testing::detail {
namespace {

// Head of this thread's chain of live interceptors, linked through outer_; null while there is
// none.
thread_local FailureInterceptor* innermost = nullptr;

}  // namespace

FailureInterceptor::FailureInterceptor() : outer_(innermost) { innermost = this; }

// Hands interception back to the enclosing interceptor, so nested ones must end in reverse order
// of construction, on the thread that made them.
FailureInterceptor::~FailureInterceptor() { innermost = outer_; }

// Only the calling thread's innermost interceptor records the failure; false means there was none
// to take it.
bool FailureInterceptor::caught(bool fatal, std::string text) {
  if (innermost == nullptr) return false;
  innermost->caught_.push_back({fatal, std::move(text)});
  return true;
}

AssertionResult FailureInterceptor::judged(bool fatal, const char* statement, const std::string& substring) const {
  const char* kind = fatal ? "fatal failure" : "non-fatal failure";
  // The count must be exactly one: two failures that both match are still judged wrong. An empty
  // substring matches whatever text was reported.
  if (caught_.size() == 1 && caught_.front().fatal == fatal &&
      caught_.front().text.find(substring) != std::string::npos) {
    return AssertionSuccess();
  }
  std::string text = std::string("Expected: ") + statement + " reports 1 " + kind + " containing \"" + substring +
                     "\"\n  Actual: " + std::to_string(caught_.size()) +
                     (caught_.size() == 1 ? " failure" : " failures");
  for (const Caught& each : caught_) {
    text += std::string("\n") + (each.fatal ? "fatal failure:\n" : "non-fatal failure:\n") + each.text;
  }
  return AssertionFailure() << text;
}

}  // namespace testing::detail
