#include "harness/check.hpp"

#include <cstddef>
#include <exception>

#include "harness/context.hpp"
#include "harness/current_test.hpp"
#include "harness/core/capture.hpp"
#include "harness/core/failure_report.hpp"
#include "harness/core/failure_value.hpp"
#include "harness/core/running_test.hpp"

namespace harness {
namespace {

// A message at least this long is shared with the captured output instead of copied into it;
// copying a shorter one costs less than the holder that sharing takes.
constexpr std::size_t LONG_MESSAGE = 64 * 1024;

// Writes the failure report of `message` at `location`, the live contexts' lines after it.
// Written in pieces rather than as a report built apart: a message is then held twice (in the
// capture buffer and in the failure value), not three times.
void write_report(const std::string& message, SourceLocation location) {
  write_thread_stderr({failure_report_head(location), message, context_lines(), "\n", backtrace_part()});
}

}  // namespace

void fail(std::string message, SourceLocation location) {
  if (message.size() >= LONG_MESSAGE) {
    // Held once: the failure value and the capture buffer share it.
    detail::SharedText text(std::move(message));
    text.share();
    write_thread_stderr(failure_report_head(location), text, context_lines() + "\n" + backtrace_part());
    throw TestFailure(std::move(text), location);
  }
  write_report(message, location);
  throw TestFailure(std::move(message), location);
}

void record_failure(std::string message, SourceLocation location) {
  detail::RunningTest* test = detail::running_test();
  if (test == nullptr) fail(std::move(message), location);
  write_report(message, location);
  test->record(message);
}

namespace detail {

namespace {

struct ComparisonName {
  std::string_view check;
  std::string_view expect;
  std::string_view relation;
};

constexpr ComparisonName comparison_name(Comparison comparison) {
  switch (comparison) {
    case Comparison::eq: return {"check_eq", "expect_eq", "actual == expected"};
    case Comparison::ne: return {"check_ne", "expect_ne", "actual != expected"};
    case Comparison::lt: return {"check_lt", "expect_lt", "actual < expected"};
    case Comparison::le: return {"check_le", "expect_le", "actual <= expected"};
    case Comparison::gt: return {"check_gt", "expect_gt", "actual > expected"};
    case Comparison::ge: return {"check_ge", "expect_ge", "actual >= expected"};
  }
  return {"check", "expect", "?"};
}

// Ends the test with `text` (`fatal`) or records it, `message` on a line of its own after it.
void failed(bool fatal, std::string text, std::string_view message, SourceLocation location) {
  if (!message.empty()) text.append("\n").append(message);
  if (fatal) fail(std::move(text), location);
  record_failure(std::move(text), location);
}

[[noreturn]] void throws_failed(std::string_view expected_type, std::string_view outcome,
                                std::string_view message, SourceLocation location) {
  std::string text = "check_throws failed: expected an exception of type ";
  text += expected_type;
  text += "; ";
  text += outcome;
  if (!message.empty()) {
    text += '\n';
    text += message;
  }
  fail(std::move(text), location);
}

}  // namespace

void comparison_failed(bool fatal, Comparison comparison, std::string actual, std::string expected,
                       std::string_view message, SourceLocation location) {
  const ComparisonName name = comparison_name(comparison);
  std::string text;
  text.reserve(name.check.size() + name.relation.size() + actual.size() + expected.size() + message.size() + 40);
  text += fatal ? name.check : name.expect;
  text += " failed: ";
  text += name.relation;
  text += "\n  actual: ";
  text += actual;
  text += "\nexpected: ";
  text += expected;
  failed(fatal, std::move(text), message, location);
}

void nearness_failed(bool fatal, std::string actual, std::string expected, std::string difference,
                     std::string tolerance, std::string_view message, SourceLocation location) {
  std::string text = fatal ? "check_near" : "expect_near";
  text += " failed: |actual - expected| <= tolerance\n    actual: " + actual + "\n  expected: " + expected +
          "\ndifference: " + difference + "\n tolerance: " + tolerance;
  failed(fatal, std::move(text), message, location);
}

void nothing_thrown(std::string_view expected_type, std::string_view message, SourceLocation location) {
  throws_failed(expected_type, "nothing was thrown", message, location);
}

void other_exception_thrown(std::string_view expected_type, std::string_view message,
                            SourceLocation location) {
  const std::exception_ptr thrown = std::current_exception();
  try {
    throw;
  } catch (const TestFailure&) {
    // A check that failed inside the call has already written its report; it ends the test.
    throw;
  } catch (const TestSkipped&) {
    throw;
  } catch (const std::exception& error) {
    throws_failed(expected_type,
                  "an exception of type " + exception_type_name(thrown) + " was thrown: " + value_text(error.what()),
                  message, location);
  } catch (...) {
    throws_failed(expected_type, "an exception of type " + exception_type_name(thrown) + " was thrown", message,
                  location);
  }
}

}  // namespace detail

}  // namespace harness
