// The checks that show values: check_eq and its kin pass or fail by their relation, with a
// message that shows both values; check_throws tells what the call did; every check reports the
// line of its own call; a passing check shows nothing.

#include <gtest/gtest.h>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "harness/core/capture.hpp"
#include "tests/support/check_outcomes.hpp"
#include "harness/check.hpp"

namespace check_values_test {

// Exercises the value-showing checks of the harness: which calls pass, the exact message of those
// that fail, and the location they report. Most tests hand expect_outcomes a table of label, body
// and expected message, where nullptr means that the body passes. The others run a body through
// failure_of, which gives an optional Failure holding the message, location and report, empty when
// nothing failed. The small types here differ in whether they can be printed, and one counts its
// printing in a global that its test must reset first.
struct Point {
  int x;
  int y;
  bool operator==(const Point&) const = default;
};
// Has to stay in Point's namespace, where argument-dependent lookup finds it from the harness's
// own code.
std::ostream& operator<<(std::ostream& out, const Point& point) {
  return out << "Point(" << point.x << ", " << point.y << ")";
}

// Comparable but not printable.
struct Handle {
  // Four bytes without padding, so the byte dump expected below is fixed: an id of 5 shows as 05
  // 00 00 00 on a little-endian machine.
  std::uint32_t id;
  bool operator==(const Handle&) const = default;
};

// Counts how often it is shown.
struct Counted {
  int value;
  bool operator==(const Counted&) const = default;
  // Supplies the ordering that check_le and check_gt need; equality comes from the operator above.
  auto operator<=>(const Counted&) const = default;
};
// Raised by the operator below at each printing and never lowered, so a test that reads it sets it
// to 0 first.
int times_shown = 0;
std::ostream& operator<<(std::ostream& out, const Counted& counted) {
  ++times_shown;
  return out << counted.value;
}

}  // namespace check_values_test

namespace {

using namespace check_values_test;

using check_outcomes::expect_outcomes;
using check_outcomes::failure_of;
using check_outcomes::Failure;
using CheckCase = check_outcomes::Case;

// The strict relations are tried at equality, where they must fail, and le and ge at equality,
// where they must hold. Several rows mix operand types, such as long with long long or float with
// double. Doubles are expected with enough digits to tell them apart: 0.1 + 0.2 shows as
// 0.30000000000000004, while 3.0 shows as 3.
TEST(CheckComparison, EachRelationPassesAndFailsWithBothValuesShown) {
  using harness::check_eq, harness::check_ne, harness::check_lt, harness::check_le,
      harness::check_gt, harness::check_ge;
  expect_outcomes({
      {"eq holds", [] { check_eq(2, 2); }, nullptr},
      {"eq", [] { check_eq(2, 3); }, "check_eq failed: actual == expected\n  actual: 2\nexpected: 3"},
      {"ne holds", [] { check_ne('a', 'b'); }, nullptr},
      {"ne", [] { check_ne('a', 'a'); }, "check_ne failed: actual != expected\n  actual: 'a'\nexpected: 'a'"},
      {"lt holds", [] { check_lt(2.5, 3.0); }, nullptr},
      {"lt at equality", [] { check_lt(3.0, 3.0); }, "check_lt failed: actual < expected\n  actual: 3\nexpected: 3"},
      {"le holds at equality", [] { check_le(3, 3); }, nullptr},
      {"le", [] { check_le(std::string("b"), "a"); },
       "check_le failed: actual <= expected\n  actual: \"b\"\nexpected: \"a\""},
      {"gt holds", [] { check_gt(4L, 3LL); }, nullptr},
      {"gt at equality", [] { check_gt(true, true); }, "check_gt failed: actual > expected\n  actual: true\nexpected: true"},
      {"ge holds at equality", [] { check_ge(0.5f, 0.5); }, nullptr},
      {"ge", [] { check_ge(0.1 + 0.2, 0.4); },
       "check_ge failed: actual >= expected\n  actual: 0.30000000000000004\nexpected: 0.4"},
      {"operator<<", [] { check_eq(Point{1, 2}, Point{1, 3}); },
       "check_eq failed: actual == expected\n  actual: Point(1, 2)\nexpected: Point(1, 3)"},
      {"unprintable", [] { check_ne(Handle{5}, Handle{5}); },
       "check_ne failed: actual != expected\n"
       "  actual: <unprintable value of type check_values_test::Handle, 4 bytes: 05 00 00 00>\n"
       "expected: <unprintable value of type check_values_test::Handle, 4 bytes: 05 00 00 00>"},
      {"optional", [] { check_eq(std::optional<int>(), 3); },
       "check_eq failed: actual == expected\n  actual: nullopt\nexpected: 3"},
      {"vector", [] { check_eq(std::vector<int>{1, 2}, std::vector<int>{1, 3}); },
       "check_eq failed: actual == expected\n  actual: [1, 2]\nexpected: [1, 3]"},
      {"pointer against nullptr", [] { check_ne(static_cast<int*>(nullptr), nullptr); },
       "check_ne failed: actual != expected\n  actual: nullptr\nexpected: nullptr"},
  });
}

// C strings must compare by their characters, not their addresses, and a null one must be handled
// without being read: it equals another null and differs from "x". The expected messages show text
// quoted and escaped, so a newline inside a value does not break the layout.
TEST(CheckComparison, MixedStringTypesCompareAsText) {
  using harness::check_eq, harness::check_lt, harness::check_ne;
  // Static, so that the lambdas below can use it without capturing it.
  static char buffer[] = "abc";  // another copy of the text than the literals'
  static const char* const null_text = nullptr;
  expect_outcomes({
      {"string and literal", [] { check_eq(std::string("abc"), "abc"); }, nullptr},
      {"literal and string_view", [] { check_eq("abc", std::string_view("abc")); }, nullptr},
      {"string_view and C string", [] { check_eq(std::string_view("abc"), static_cast<const char*>("abd")); },
       "check_eq failed: actual == expected\n  actual: \"abc\"\nexpected: \"abd\""},
      {"two C strings, same text elsewhere", [] { check_eq(buffer, static_cast<const char*>("abc")); }, nullptr},
      {"two C strings ordered by text", [] { check_lt("abc", "abd"); }, nullptr},
      {"two C strings that differ", [] { check_eq(static_cast<const char*>("x\ny"), buffer); },
       "check_eq failed: actual == expected\n  actual: \"x\\ny\"\nexpected: \"abc\""},
      {"null C string", [] { check_eq(null_text, "x"); },
       "check_eq failed: actual == expected\n  actual: nullptr\nexpected: \"x\""},
      {"two null C strings are equal", [] { check_ne(null_text, null_text); },
       "check_ne failed: actual != expected\n  actual: nullptr\nexpected: nullptr"},
  });
}

// The built-in operators would convert -1 to a huge unsigned value; the checks compare the
// mathematical values.
TEST(CheckComparison, SignedAndUnsignedCompareByValue) {
  using harness::check_eq, harness::check_ge, harness::check_lt;
  // With a 32-bit int, the built-in == would turn -1 into 4294967295 and call the pair equal, so
  // that row has to fail here. The first row is the reverse: -1 < 0u is false for the built-in
  // operator and must hold.
  expect_outcomes({
      {"-1 < 0u", [] { check_lt(-1, 0u); }, nullptr},
      {"size_t >= -1", [] { check_ge(std::size_t{3}, -1); }, nullptr},
      {"uint8_t == int", [] { check_eq(std::uint8_t{200}, 200); }, nullptr},
      {"-1 == UINT_MAX", [] { check_eq(-1, 4294967295u); },
       "check_eq failed: actual == expected\n  actual: -1\nexpected: 4294967295"},
      {"uint64 max < -1", [] { check_lt(std::uint64_t{18446744073709551615u}, std::int64_t{-1}); },
       "check_lt failed: actual < expected\n  actual: 18446744073709551615\nexpected: -1"},
  });
}

// A message follows the values; an expect_ names itself, and where no test runs (as here) it ends
// the body as its check_ does.
TEST(CheckComparison, MessageFollowsTheValues) {
  using harness::check_eq, harness::expect_ge, harness::check;
  // The message takes its own line after the values, and may be a literal or a built std::string.
  // When the check holds it appears nowhere.
  expect_outcomes({
      {"with a message", [] { check_eq(2, 3, "row 7"); },
       "check_eq failed: actual == expected\n  actual: 2\nexpected: 3\nrow 7"},
      {"holds, message unused", [] { check_eq(2, 2, "row 7"); }, nullptr},
      {"expect outside a test", [] { expect_ge(1, 2, std::string("row ") + "8"); },
       "expect_ge failed: actual >= expected\n  actual: 1\nexpected: 2\nrow 8"},
  });
}

// The tolerance is inclusive: 1.5 against 1.0 differs by exactly 0.5, and these values have no
// rounding error in binary. Equal infinities must pass although inf - inf is NaN, so the
// difference alone cannot decide. NaN fails against itself, and an infinite difference exceeds
// even 1e300.
TEST(CheckNear, DifferenceWithinTheTolerancePasses) {
  using harness::check_near, harness::expect_near;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  expect_outcomes({
      {"within", [] { check_near(0.1 + 0.2, 0.3, 1e-12); }, nullptr},
      {"at the tolerance", [] { check_near(1.5, 1.0, 0.5); }, nullptr},
      {"integers", [] { check_near(10, 12, 2); }, nullptr},
      {"equal infinities", [&] { check_near(inf, inf, 0.0); }, nullptr},
      {"beyond", [] { check_near(0.1 + 0.2, 0.31, 0.001, "sum"); },
       "check_near failed: |actual - expected| <= tolerance\n    actual: 0.30000000000000004\n  expected: 0.31\n"
       "difference: 0.009999999999999953\n tolerance: 0.001\nsum"},
      {"below, as float", [] { check_near(1.0f, 3.0f, 1.0f); },
       "check_near failed: |actual - expected| <= tolerance\n    actual: 1\n  expected: 3\ndifference: 2\n tolerance: 1"},
      {"nan is never near", [&] { expect_near(nan, nan, 1.0); },
       "expect_near failed: |actual - expected| <= tolerance\n    actual: nan\n  expected: nan\ndifference: nan\n tolerance: 1"},
      {"infinity against a number", [&] { check_near(inf, 1.0, 1e300); },
       "check_near failed: |actual - expected| <= tolerance\n    actual: inf\n  expected: 1\ndifference: inf\n tolerance: 1e+300"},
  });
}

TEST(CheckComparison, ValuesAreShownOnlyWhenTheCheckFails) {
  // The counter outlives a test, so a repeated run in the same process would otherwise start from
  // the old count.
  times_shown = 0;
  harness::check_eq(Counted{1}, Counted{1});
  harness::check_le(Counted{1}, Counted{2});
  EXPECT_EQ(times_shown, 0);
  ASSERT_TRUE(failure_of([] { harness::check_gt(Counted{1}, Counted{2}); }));
  // One printing for each of the two operands; a second rendering of the values for the report
  // would raise the count.
  EXPECT_EQ(times_shown, 2);
}

// A failed comparison ends the body as fail() does: the report written, then the failure thrown.
TEST(CheckComparison, FailureIsReportedAsFailReportsIt) {
  const std::optional<Failure> failure = failure_of([] { harness::check_eq(1, 2); });
  ASSERT_TRUE(failure);
  // Built from the location in the thrown failure, so the test holds only if the written report
  // and the exception name the same file and line.
  const std::string at = "panicked at " + std::string(failure->location.file) + ":" +
                         std::to_string(failure->location.line) + ":";
  EXPECT_NE(failure->report.find(at), std::string::npos) << failure->report;
  // The message must start on the line after the location's colon and end its own line.
  EXPECT_NE(failure->report.find(":\n" + failure->message + "\n"), std::string::npos) << failure->report;
}

struct LocationCase {
  const char* what;
  // std::function lets lambdas, each of a distinct type, share one array.
  std::function<void()> body;
  unsigned line;
};

// Here __LINE__ gives the expected line, so a row must not be wrapped: with the check and __LINE__
// on different lines the comparison would fail. The last two rows cover both ways check_throws can
// fail, a call that returns and one that throws another type.
TEST(CheckLocation, EveryCheckReportsTheLineOfItsCall) {
  // Each body is written on the line it names.
  const LocationCase cases[] = {
      {"check_eq", [] { harness::check_eq(1, 2); }, __LINE__},
      {"check_ne", [] { harness::check_ne(1, 1); }, __LINE__},
      {"check_lt", [] { harness::check_lt(2, 1); }, __LINE__},
      {"check_le", [] { harness::check_le(2, 1); }, __LINE__},
      {"check_gt", [] { harness::check_gt(1, 2); }, __LINE__},
      {"check_ge", [] { harness::check_ge(1, 2); }, __LINE__},
      {"check_throws", [] { harness::check_throws<std::exception>([] {}); }, __LINE__},
      {"check_throws, other exception", [] { harness::check_throws<std::range_error>([] { throw 1; }); }, __LINE__},
  };
  for (const LocationCase& c : cases) {
    const std::optional<Failure> failure = failure_of(c.body);
    // Fatal, because the lines below read through the optional.
    ASSERT_TRUE(failure) << c.what;
    EXPECT_EQ(failure->location.line, c.line) << c.what;
    // Compares the characters, since two pointers to the same file name need not be equal.
    EXPECT_STREQ(failure->location.file, __FILE__) << c.what;
  }
}

// std::out_of_range derives from std::logic_error, so the same callable satisfies both checks. The
// counter shows that neither check runs the callable again, for instance to build a message.
TEST(CheckThrows, PassesOnTheExceptionOrOneDerivedFromIt) {
  int calls = 0;
  const auto throws_out_of_range = [&calls] {
    ++calls;
    throw std::out_of_range("past the end");
  };
  EXPECT_FALSE(failure_of([&] { harness::check_throws<std::out_of_range>(throws_out_of_range); }));
  EXPECT_FALSE(failure_of([&] { harness::check_throws<std::logic_error>(throws_out_of_range); }));
  EXPECT_EQ(calls, 2) << "the callable is called once per check";
}

// The exception caught is handed back, as the type asked for, for the test to look at.
TEST(CheckThrows, GivesTheExceptionBack) {
  const std::out_of_range caught = harness::check_throws<std::out_of_range>([] { throw std::out_of_range("row 9"); });
  EXPECT_STREQ(caught.what(), "row 9");
  // The variable is a plain std::logic_error, so the derived part is cut off; the text survives
  // because the base class holds it.
  const std::logic_error base = harness::check_throws<std::logic_error>([] { throw std::out_of_range("row 10"); });
  EXPECT_STREQ(base.what(), "row 10");
  // The thrown type need not be a class.
  const int code = harness::check_throws<int>([] { throw 42; });
  EXPECT_EQ(code, 42);
}

TEST(CheckThrows, FailureSaysWhatTheCallDidInstead) {
  using harness::check_throws;
  // A base of the expected type is not enough: std::logic_error does not satisfy a check for
  // std::out_of_range. For a std::exception the message adds what(), quoted and escaped; for an
  // int it names the type alone. The caller's own message comes last, on a new line.
  expect_outcomes({
      {"returned", [] { check_throws<std::out_of_range>([] {}); },
       "check_throws failed: expected an exception of type std::out_of_range; nothing was thrown"},
      {"returned, with a message", [] { check_throws<std::out_of_range>([] {}, "at() past the end"); },
       "check_throws failed: expected an exception of type std::out_of_range; nothing was thrown\n"
       "at() past the end"},
      {"a base of the expected type", [] { check_throws<std::out_of_range>([] { throw std::logic_error("bad\n\"x\""); }); },
       "check_throws failed: expected an exception of type std::out_of_range; "
       "an exception of type std::logic_error was thrown: \"bad\\n\\\"x\\\"\""},
      {"not a std::exception", [] { check_throws<std::out_of_range>([] { throw 42; }, "why"); },
       "check_throws failed: expected an exception of type std::out_of_range; "
       "an exception of type int was thrown\nwhy"},
  });
}

// A check that fails inside the call ends the test with its own failure; check_throws neither
// takes it for the expected exception nor reports it as a wrong one.
TEST(CheckThrows, FailedCheckInsideTheCallPassesThrough) {
  unsigned inner_line = 0;
  const auto failing_call = [&inner_line] {
    // The + 1 points at the check on the next line, so the two must stay adjacent.
    inner_line = __LINE__ + 1;
    harness::check_eq(1, 2);
  };
  // Takes the failure as an argument, so the body has already run and set inner_line by the time
  // it is compared. The search for a second "panicked at" starts one character past the first and
  // must find nothing.
  const auto expect_inner_failure = [&](const std::optional<Failure>& failure) {
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "check_eq failed: actual == expected\n  actual: 1\nexpected: 2");
    EXPECT_EQ(failure->location.line, inner_line);
    const std::size_t first = failure->report.find("panicked at");
    EXPECT_EQ(failure->report.find("panicked at", first + 1), std::string::npos)
        << "one report only:\n" << failure->report;
  };
  // The type asked for makes no difference here: neither std::exception nor int may catch the
  // inner failure or replace its message with one from check_throws.
  expect_inner_failure(failure_of([&] { harness::check_throws<std::exception>(failing_call); }));
  expect_inner_failure(failure_of([&] { harness::check_throws<int>(failing_call); }));
  // Naming harness::TestFailure itself makes the inner failure the expected exception, so the
  // outer check passes and failure_of returns empty.
  EXPECT_FALSE(failure_of([&] { harness::check_throws<harness::TestFailure>(failing_call); }))
      << "expected when it is the type asked for";
}

}  // namespace
