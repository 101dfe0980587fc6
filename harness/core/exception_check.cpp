// The reports of the exception checks of exception_check.hpp.
#include "harness/exception_check.hpp"

#include <exception>
#include <string>
#include <utility>

#include "harness/context.hpp"
#include "harness/current_test.hpp"
#include "harness/core/capture.hpp"
#include "harness/core/failure_report.hpp"
#include "harness/core/failure_value.hpp"
#include "harness/core/running_test.hpp"

namespace harness {
namespace detail {
namespace {

// "{check} failed: expected an exception[ of type {type}][ whose message {description}]"
std::string expected_text(const ThrowsExpectation& expected) {
  std::string text(expected.check);
  text += " failed: expected an exception";
  if (!expected.type.empty()) {
    text += " of type ";
    text += expected.type;
  }
  if (!expected.description.empty()) {
    text += " whose message ";
    text += expected.description;
  }
  return text;
}

// What the call threw instead, as check_throws names it: "an exception of type {type} was thrown",
// with ": {what() quoted}" for a std::exception.
std::string thrown_text(const std::exception_ptr& error) {
  const ThrownException thrown = thrown_exception(error);
  std::string text = "an exception of ";
  text += thrown.type.empty() ? "unknown type" : "type " + thrown.type;
  text += " was thrown";
  if (thrown.is_std_exception) text += ": " + value_text(*thrown.text);
  return text;
}

// Writes the report of `text` (and `message`) at `location`; then throws TestFailure or records.
// A failure caused by an exception shows the stack where it was thrown.
void failed(OnFailure on_failure, std::string text, std::string_view message, SourceLocation location,
            const std::exception_ptr& thrown) {
  if (!message.empty()) text.append("\n").append(message);
  write_thread_stderr({failure_report_head(location), text, context_lines(), "\n",
                       thrown ? backtrace_part(thrown) : backtrace_part()});
  RunningTest* test = running_test();
  // Where no test runs, a failure that would go on ends the call, as record_failure's does.
  if (on_failure == OnFailure::end_test || test == nullptr) throw TestFailure(std::move(text), location);
  test->record(text);
}

}  // namespace

void pass_harness_exceptions_through() {
  try {
    throw;
  } catch (const TestFailure&) {
    // A check that failed inside the call has written its report already; it ends the test.
    throw;
  } catch (const TestSkipped&) {
    throw;
  } catch (...) {
  }
}

void throws_returned(OnFailure on_failure, const ThrowsExpectation& expected, std::string_view message,
                     SourceLocation location) {
  failed(on_failure, expected_text(expected) + "; nothing was thrown", message, location, nullptr);
}

void throws_other_in_handler(OnFailure on_failure, const ThrowsExpectation& expected, std::string_view message,
                             SourceLocation location) {
  pass_harness_exceptions_through();
  const std::exception_ptr thrown = std::current_exception();
  failed(on_failure, expected_text(expected) + "; " + thrown_text(thrown), message, location, thrown);
}

void throws_unmatched_in_handler(OnFailure on_failure, const ThrowsExpectation& expected, std::string_view what,
                                 std::string explanation, std::string_view message, SourceLocation location) {
  std::string text = expected_text(expected) + "; its message was " + value_text(what);
  if (!explanation.empty()) text += ", " + explanation;
  failed(on_failure, std::move(text), message, location, std::current_exception());
}

void nothrow_failed_in_handler(OnFailure on_failure, std::string_view check, std::string_view message,
                               SourceLocation location) {
  pass_harness_exceptions_through();
  const std::exception_ptr thrown = std::current_exception();
  failed(on_failure, std::string(check) + " failed: " + thrown_text(thrown), message, location, thrown);
}

}  // namespace detail
}  // namespace harness
