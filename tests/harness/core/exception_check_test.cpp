// The exception checks: what each form passes on, what its report says otherwise, which form a
// last argument selects, what it gives back, that a failed check or a skip inside the call passes
// through; and the report of an exception that escapes a test body.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#if !defined(_WIN32)
#include <unwind.h>
#endif

#include "harness/core/capture.hpp"
#include "harness/core/failure_value.hpp"
#include "harness/core/running_test.hpp"
#include "harness/current_test.hpp"
#include "harness/exception_check.hpp"

namespace exception_check_test {

// An exception that cannot be copied (named outside an anonymous namespace, which compilers spell
// differently).
struct Unique {
  Unique() = default;
  Unique(const Unique&) = delete;
  const char* what() const { return "unique"; }
};

}  // namespace exception_check_test

namespace {

using exception_check_test::Unique;

// A test's own matcher of messages: the text holds `part`; it explains a mismatch by the length.
struct holds {
  std::string part;
  bool matches(std::string_view text) const { return text.find(part) != std::string_view::npos; }
  std::string describe() const { return "holds \"" + part + "\""; }
  std::string explain(std::string_view text) const { return "which has " + std::to_string(text.size()) + " characters"; }
};

// A matcher that takes std::string only, and explains nothing.
struct equals_text {
  std::string text;
  bool matches(const std::string& value) const { return value == text; }
  std::string describe() const { return "is \"" + text + "\""; }
};

static_assert(harness::detail::message_matcher<holds> && harness::detail::message_matcher<equals_text>);
static_assert(!harness::detail::message_matcher<const char*> && !harness::detail::message_matcher<std::string_view>);

// How a body ended under a running test: the fatal failure's message, the first recorded one,
// whether it skipped, whether it reached its end, and what it wrote.
struct Ran {
  std::optional<std::string> fatal;
  std::optional<std::string> recorded;
  bool skipped = false;
  std::string output;
};

Ran run_body(const std::function<void()>& body) {
  harness::TestEntry entry;
  entry.name = "exception_check";
  harness::detail::RunningTest test;
  test.entry = &entry;
  Ran ran;
  harness::CaptureScope capture;
  {
    const harness::detail::RunningTestScope scope(test);
    try {
      body();
    } catch (const harness::TestFailure& failure) {
      ran.fatal = failure.message();
    } catch (const harness::TestSkipped&) {
      ran.skipped = true;
    }
  }
  ran.recorded = test.first_failure();
  ran.output = capture.finish().str();
  return ran;
}

void returns() {}
void throws_int() { throw 42; }
void throws_out_of_range() { throw std::out_of_range("row \"9\"\n"); }
void throws_invalid() { throw std::invalid_argument("not a number"); }
void throws_string() { throw std::string("text"); }

struct OutcomeCase {
  const char* what;
  std::function<void()> body;
  const char* fatal;     // the message of the failure that ends the test, nullptr: none
  const char* recorded;  // the message of the failure recorded, nullptr: none
};

TEST(ExceptionChecks, EachFormPassesOrSaysWhatTheCallDidInstead) {
  using harness::check_nothrow, harness::check_throws, harness::expect_nothrow, harness::expect_throws;
  const std::vector<OutcomeCase> cases = {
      // Any exception.
      {"any: an int", [] { check_throws(throws_int); }, nullptr, nullptr},
      {"any: returned", [] { check_throws(returns); }, "check_throws failed: expected an exception; nothing was thrown",
       nullptr},
      {"any: returned, message", [] { check_throws(returns, "why"); },
       "check_throws failed: expected an exception; nothing was thrown\nwhy", nullptr},
      {"expect any: returned", [] { expect_throws(returns); }, nullptr,
       "expect_throws failed: expected an exception; nothing was thrown"},
      // A type.
      {"expect type: derived", [] { expect_throws<std::logic_error>(throws_out_of_range); }, nullptr, nullptr},
      {"expect type: other type", [] { expect_throws<std::out_of_range>(throws_int, "why"); }, nullptr,
       "expect_throws failed: expected an exception of type std::out_of_range; an exception of type int was thrown\n"
       "why"},
      {"expect type: returned", [] { expect_throws<std::out_of_range>(returns); }, nullptr,
       "expect_throws failed: expected an exception of type std::out_of_range; nothing was thrown"},
      // A type whose message matches.
      {"matcher: matches", [] { check_throws<std::invalid_argument>(throws_invalid, holds{"number"}); }, nullptr, nullptr},
      {"matcher: base type", [] { check_throws<std::logic_error>(throws_invalid, holds{"number"}); }, nullptr, nullptr},
      {"matcher: mismatch, explained", [] { check_throws<std::invalid_argument>(throws_invalid, holds{"bad"}); },
       "check_throws failed: expected an exception of type std::invalid_argument whose message holds \"bad\"; "
       "its message was \"not a number\", which has 12 characters",
       nullptr},
      {"matcher: mismatch quoted, of std::string, message", [] {
         check_throws<std::out_of_range>(throws_out_of_range, equals_text{"row 9"}, "the row");
       },
       "check_throws failed: expected an exception of type std::out_of_range whose message is \"row 9\"; "
       "its message was \"row \\\"9\\\"\\n\"\nthe row",
       nullptr},
      {"matcher: of std::string, matches", [] { check_throws<std::invalid_argument>(throws_invalid, equals_text{"not a number"}); },
       nullptr, nullptr},
      {"matcher: other type", [] { expect_throws<std::invalid_argument>(throws_out_of_range, holds{"bad"}); }, nullptr,
       "expect_throws failed: expected an exception of type std::invalid_argument whose message holds \"bad\"; "
       "an exception of type std::out_of_range was thrown: \"row \\\"9\\\"\\n\""},
      {"matcher: returned", [] { check_throws<std::invalid_argument>(returns, holds{"bad"}); },
       "check_throws failed: expected an exception of type std::invalid_argument whose message holds \"bad\"; "
       "nothing was thrown",
       nullptr},
      {"matcher: a non-copyable type", [] { expect_throws<Unique>([] { throw Unique(); }, holds{"other"}); }, nullptr,
       "expect_throws failed: expected an exception of type exception_check_test::Unique whose message holds "
       "\"other\"; its message was \"unique\", which has 6 characters"},
      // No exception.
      {"nothrow: returns", [] { check_nothrow(returns); }, nullptr, nullptr},
      {"nothrow: std::exception", [] { check_nothrow(throws_out_of_range); },
       "check_nothrow failed: an exception of type std::out_of_range was thrown: \"row \\\"9\\\"\\n\"", nullptr},
      {"nothrow: int, message", [] { check_nothrow(throws_int, "parsing"); },
       "check_nothrow failed: an exception of type int was thrown\nparsing", nullptr},
      {"nothrow: std::string", [] { check_nothrow(throws_string); },
       "check_nothrow failed: an exception of type std::string was thrown", nullptr},
      {"expect nothrow", [] { expect_nothrow(throws_invalid); }, nullptr,
       "expect_nothrow failed: an exception of type std::invalid_argument was thrown: \"not a number\""},
  };
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Ran ran = run_body(c.body);
    EXPECT_EQ(ran.fatal, c.fatal ? std::optional<std::string>(c.fatal) : std::nullopt);
    EXPECT_EQ(ran.recorded, c.recorded ? std::optional<std::string>(c.recorded) : std::nullopt);
    // Each failure is reported once, with its message; a passing check writes nothing.
    const char* reported = c.fatal ? c.fatal : c.recorded;
    if (reported == nullptr) {
      EXPECT_EQ(ran.output, "");
    } else {
      EXPECT_NE(ran.output.find(":\n" + std::string(reported) + "\n"), std::string::npos) << ran.output;
      EXPECT_EQ(ran.output.find("panicked at", ran.output.find("panicked at") + 1), std::string::npos) << ran.output;
    }
  }
}

// The expect_ forms go on after a failure, and say whether they passed; the check_ forms give back
// what the call threw or returned.
TEST(ExceptionChecks, WhatEachFormGivesBack) {
  std::optional<std::out_of_range> caught;
  std::optional<std::out_of_range> missed;
  bool any = false;
  bool none = true;
  bool unique = false;
  const Ran ran = run_body([&] {
    caught = harness::expect_throws<std::out_of_range>(throws_out_of_range);
    missed = harness::expect_throws<std::out_of_range>(throws_int);
    any = harness::expect_throws(throws_int);
    none = harness::expect_nothrow(throws_int);
    unique = harness::expect_throws<Unique>([] { throw Unique(); });
  });
  EXPECT_FALSE(ran.fatal);
  ASSERT_TRUE(caught);
  EXPECT_STREQ(caught->what(), "row \"9\"\n");
  EXPECT_FALSE(missed);
  EXPECT_TRUE(any);
  EXPECT_FALSE(none);
  EXPECT_TRUE(unique);
  static_assert(std::is_same_v<decltype(harness::expect_throws<Unique>(returns)), bool>);

  const std::invalid_argument matched = harness::check_throws<std::invalid_argument>(throws_invalid, holds{"num"});
  EXPECT_STREQ(matched.what(), "not a number");
  EXPECT_EQ(harness::check_nothrow([] { return 7; }), 7);
  int target = 0;
  int& same = harness::check_nothrow([&]() -> int& { return target; });
  EXPECT_EQ(&same, &target);
}

// A string as the last argument is a message, whatever it says; only a matcher checks what().
TEST(ExceptionChecks, OnlyAMatcherSelectsTheMessageForm) {
  const auto throws_x = [] { throw std::out_of_range("x"); };
  EXPECT_FALSE(run_body([&] { harness::check_throws<std::out_of_range>(throws_x, "bad"); }).fatal);
  EXPECT_FALSE(run_body([&] { harness::check_throws<std::out_of_range>(throws_x, std::string_view("bad")); }).fatal);
  EXPECT_FALSE(run_body([&] { harness::check_throws<std::out_of_range>(throws_x, std::string("bad")); }).fatal);
  EXPECT_FALSE(run_body([&] { harness::expect_throws<std::out_of_range>(throws_x, "bad"); }).recorded);
  EXPECT_TRUE(run_body([&] { harness::check_throws<std::out_of_range>(throws_x, holds{"bad"}); }).fatal);
  // The message of the plain form follows the report on a line of its own.
  EXPECT_EQ(run_body([] { harness::check_throws<std::out_of_range>(returns, "bad"); }).fatal,
            "check_throws failed: expected an exception of type std::out_of_range; nothing was thrown\nbad");
}

// A failed check or a skip inside the call is the test's own end, never the call's exception.
TEST(ExceptionChecks, FailedCheckAndSkipInsideTheCallPassThrough) {
  const std::vector<std::pair<const char*, std::function<void(void (*)())>>> forms = {
      {"check_throws", [](void (*call)()) { harness::check_throws(call); }},
      {"expect_throws", [](void (*call)()) { harness::expect_throws(call); }},
      {"expect_throws<std::exception>", [](void (*call)()) { harness::expect_throws<std::exception>(call); }},
      {"check_throws<std::exception>, matcher",
       [](void (*call)()) { harness::check_throws<std::exception>(call, holds{"x"}); }},
      {"expect_throws<std::exception>, matcher",
       [](void (*call)()) { harness::expect_throws<std::exception>(call, holds{"x"}); }},
      {"check_nothrow", [](void (*call)()) { harness::check_nothrow(call); }},
      {"expect_nothrow", [](void (*call)()) { harness::expect_nothrow(call); }},
  };
  for (const auto& [name, each_form] : forms) {
    SCOPED_TRACE(name);
    const auto& form = each_form;  // clang 14 lets a lambda capture no structured binding
    const Ran failed = run_body([&] { form([] { harness::fail("inner"); }); });
    EXPECT_EQ(failed.fatal, "inner");
    EXPECT_FALSE(failed.recorded);
    const Ran skipped = run_body([&] { form([] { harness::skip("not here"); }); });
    EXPECT_TRUE(skipped.skipped);
    EXPECT_FALSE(skipped.fatal);
    EXPECT_FALSE(skipped.recorded);
  }
  // Unless it is the type asked for.
  EXPECT_FALSE(run_body([] { harness::expect_throws<harness::TestFailure>([] { harness::fail("inner"); }); }).recorded);
}

struct Widget {};

#if !defined(_WIN32)
// An exception of another language: catch (...) catches it, but it has no C++ type.
_Unwind_Exception foreign{};
void throws_foreign() {
  foreign.exception_class = 0x4f54484552000000;  // "OTHER", not a C++ runtime's
  foreign.exception_cleanup = [](_Unwind_Reason_Code, _Unwind_Exception*) {};
  _Unwind_RaiseException(&foreign);
  std::abort();  // no handler found
}
#endif

struct EscapeCase {
  const char* what;
  void (*body)();
  const char* report;                    // the report's message
  std::optional<std::string> text;       // the failure value, when it is a text
  std::string type;                      // the failure value's type, when it is not
};

// An exception escaping a body is reported by its type, and what() or its text; the failure value
// the should-panic rules read stays the text alone (or the type).
TEST(EscapingException, ReportNamesTheTypeAndTheTextItCarries) {
  std::vector<EscapeCase> cases = {
      {"std::exception", [] { throw std::runtime_error("boom"); }, "unexpected exception of type std::runtime_error: boom",
       "boom", ""},
      {"int", [] { throw 42; }, "unexpected exception of type int", std::nullopt, "int"},
      {"C string", [] { throw "plain"; }, "unexpected exception of type char const*: plain", "plain", ""},
      {"std::string", [] { throw std::string("held"); }, "unexpected exception of type std::string: held", "held", ""},
      {"class", [] { throw Widget{}; }, "unexpected exception of type (anonymous namespace)::Widget", std::nullopt,
       "(anonymous namespace)::Widget"},
  };
#if !defined(_WIN32)
  cases.push_back({"foreign", throws_foreign, "unexpected exception of unknown type", std::nullopt, "unknown"});
#endif
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    harness::TestEntry entry;
    entry.name = "escapes";
    entry.function = c.body;
    entry.source_file = "tests/x.cpp";
    entry.start_line = 3;
    entry.start_col = 14;
    harness::CaptureScope capture;
    const harness::BodyEnd end = harness::invoke_body(entry);
    const std::string output = capture.finish().str();
    EXPECT_TRUE(end.failed);
    EXPECT_EQ(end.text ? std::optional<std::string>(end.text->str()) : std::nullopt, c.text);
    EXPECT_EQ(end.type_name, c.type);
    EXPECT_NE(output.find(" panicked at tests/x.cpp:3:14:\n" + std::string(c.report) + "\n"), std::string::npos)
        << output;
  }
}

}  // namespace
