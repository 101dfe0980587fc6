#include "harness/core/check.hpp"

#include <exception>

#include "harness/core/capture.hpp"
#include "harness/core/failure_report.hpp"

namespace harness {

void fail(std::string message, SourceLocation location) {
  // Written in pieces rather than as a report built apart: a long message is then held twice
  // (in the capture buffer and in the failure value), not three times.
  write_thread_stderr({failure_report_head(location), message, "\n", backtrace_part()});
  throw TestFailure(std::move(message), location);
}

namespace detail {

namespace {

struct ComparisonName {
  std::string_view check;
  std::string_view relation;
};

constexpr ComparisonName comparison_name(Comparison comparison) {
  switch (comparison) {
    case Comparison::eq: return {"check_eq", "actual == expected"};
    case Comparison::ne: return {"check_ne", "actual != expected"};
    case Comparison::lt: return {"check_lt", "actual < expected"};
    case Comparison::le: return {"check_le", "actual <= expected"};
    case Comparison::gt: return {"check_gt", "actual > expected"};
    case Comparison::ge: return {"check_ge", "actual >= expected"};
  }
  return {"check", "?"};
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

void comparison_failed(Comparison comparison, std::string actual, std::string expected,
                       SourceLocation location) {
  const ComparisonName name = comparison_name(comparison);
  std::string text;
  text.reserve(name.check.size() + name.relation.size() + actual.size() + expected.size() + 40);
  text += name.check;
  text += " failed: ";
  text += name.relation;
  text += "\n  actual: ";
  text += actual;
  text += "\nexpected: ";
  text += expected;
  fail(std::move(text), location);
}

void nothing_thrown(std::string_view expected_type, std::string_view message, SourceLocation location) {
  throws_failed(expected_type, "nothing was thrown", message, location);
}

void other_exception_thrown(std::string_view expected_type, std::string_view message,
                            SourceLocation location) {
  try {
    throw;
  } catch (const TestFailure&) {
    // A check that failed inside the call has already written its report; it ends the test.
    throw;
  } catch (const std::exception& error) {
    throws_failed(expected_type, "a std::exception was thrown: " + value_text(error.what()), message,
                  location);
  } catch (...) {
    throws_failed(expected_type, "an exception of another type was thrown", message, location);
  }
}

}  // namespace detail

}  // namespace harness
