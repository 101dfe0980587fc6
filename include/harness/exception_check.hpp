#pragma once
// The exception checks beyond check_throws<E>(callable, message) of check.hpp: a call throws
// anything, throws an E whose what() a matcher accepts, or does not throw at all; each as a check_
// form that ends the test and an expect_ form that records the failure and goes on.
//
//     harness::check_throws([&] { parse("") });                                    // anything
//     harness::expect_throws<std::out_of_range>([&] { table.at(9); });             // an E
//     harness::check_throws<std::invalid_argument>(f, harness::contains("bad"));   // an E, what() matched
//     const int n = harness::check_nothrow([&] { return parse("12"); });           // returns
//
// Reports, the message (when given) on a line of its own after them:
//
//     check_throws failed: expected an exception; nothing was thrown
//     expect_throws failed: expected an exception of type std::out_of_range; an exception of type std::invalid_argument was thrown: "not a number"
//     check_throws failed: expected an exception of type std::invalid_argument whose message contains "bad"; its message was "not a number"
//     check_nothrow failed: an exception of type std::runtime_error was thrown: "boom"
//
// A matcher's explanation (matcher.hpp), when it gives one, follows the message quoted, after a
// comma. With BACKTRACE set, the report of an exception that was thrown shows the stack where it was
// thrown. A failed check inside the call (TestFailure) and harness::skip (TestSkipped) are never
// taken for the call's exception: they pass through and end the test as anywhere else, unless the
// type asked for is theirs. A check that passes builds no text.

#include <concepts>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "harness/check.hpp"
#include "harness/matcher.hpp"
#include "harness/source_location.hpp"
#include "harness/type_name.hpp"

namespace harness {

namespace detail {

// What a failed exception check does next.
enum class OnFailure { end_test, go_on };

// What an exception check expected, for its report: the check's name, the type (empty: any
// exception) and, for the matcher forms, the matcher's describe() (else empty).
struct ThrowsExpectation {
  std::string_view check;
  std::string_view type;
  std::string description;
};

// The ways an exception check fails. Each writes the failure report at `location`, then throws
// TestFailure (OnFailure::end_test) or records the failure and returns. Those named _in_handler
// are called inside the handler of the call's exception: they let TestFailure and TestSkipped
// through (rethrown as they are), and with BACKTRACE set their report shows the stack where the
// exception was thrown.
void throws_returned(OnFailure on_failure, const ThrowsExpectation& expected, std::string_view message,
                     SourceLocation location);
void throws_other_in_handler(OnFailure on_failure, const ThrowsExpectation& expected, std::string_view message,
                             SourceLocation location);
void throws_unmatched_in_handler(OnFailure on_failure, const ThrowsExpectation& expected, std::string_view what,
                                 std::string explanation, std::string_view message, SourceLocation location);
void nothrow_failed_in_handler(OnFailure on_failure, std::string_view check, std::string_view message,
                               SourceLocation location);
// Inside the handler of a call checked for any exception: rethrows TestFailure and TestSkipped,
// returns for anything else.
void pass_harness_exceptions_through();

// Not reached: the failure before it has thrown TestFailure.
[[noreturn]] inline void after_fatal_failure() { std::terminate(); }

// M is a matcher of an exception's what(), as a std::string_view or as a std::string.
template <class M>
concept message_matcher = matcher_for<M, std::string_view> || matcher_for<M, std::string>;

// E has a what() that reads as text.
template <class E>
concept has_what = requires(const E& error) { std::string_view(error.what()); };

template <class M>
bool message_matches(const M& matcher, std::string_view what) {
  if constexpr (matcher_for<M, std::string_view>) {
    return static_cast<bool>(matcher.matches(what));
  } else {
    return static_cast<bool>(matcher.matches(std::string(what)));
  }
}

template <class M>
std::string message_explanation(const M& matcher, std::string_view what) {
  if constexpr (matcher_for<M, std::string_view>) {
    return explanation(matcher, what);
  } else {
    return explanation(matcher, std::string(what));
  }
}

template <class Exception>
void check_exception_type() {
  static_assert(std::is_same_v<Exception, std::remove_cvref_t<Exception>>,
                "name the exception type without reference or cv-qualifiers");
}

// The result of check_throws<Exception> and expect_throws<Exception>: the exception caught, or
// nothing after a failure that went on; for an Exception that cannot be copied, whether the check
// passed.
template <class Exception>
using ThrowsResult = std::conditional_t<std::is_copy_constructible_v<Exception>, std::optional<Exception>, bool>;

// The exception checks' shared part: calls `callable` and reports what it did instead of throwing
// an Exception whose what() `matcher` accepts (no matcher: any what()).
template <class Exception, class Matcher, class Callable>
ThrowsResult<Exception> throws(OnFailure on_failure, std::string_view check, Callable& callable,
                               const Matcher* matcher, std::string_view message, SourceLocation location) {
  constexpr bool copied = std::is_copy_constructible_v<Exception>;
  const auto failed = [] {
    if constexpr (copied) {
      return std::optional<Exception>();
    } else {
      return false;
    }
  };
  const auto expectation = [&] {
    if constexpr (std::is_same_v<Matcher, void>) {
      return ThrowsExpectation{check, type_name<Exception>(), std::string()};
    } else {
      return ThrowsExpectation{check, type_name<Exception>(), matcher->describe()};
    }
  };
  try {
    callable();
  } catch (const Exception& caught) {
    if constexpr (!std::is_same_v<Matcher, void>) {
      if (!message_matches(*matcher, caught.what())) [[unlikely]] {
        throws_unmatched_in_handler(on_failure, expectation(), caught.what(),
                                    message_explanation(*matcher, caught.what()), message, location);
        return failed();
      }
    }
    if constexpr (copied) {
      return std::optional<Exception>(caught);
    } else {
      return true;
    }
  } catch (...) {
    throws_other_in_handler(on_failure, expectation(), message, location);
    return failed();
  }
  throws_returned(on_failure, expectation(), message, location);
  return failed();
}

}  // namespace detail

// Calls `callable()` and passes when it throws anything. Fails the running test when it returns:
//     check_throws failed: expected an exception; nothing was thrown
// A non-empty `message` follows on a line of its own.
template <class Callable>
  requires std::invocable<Callable&>
void check_throws(Callable&& callable, std::string_view message = {},
                  SourceLocation location = SourceLocation::current()) {
  try {
    callable();
  } catch (...) {
    detail::pass_harness_exceptions_through();
    return;
  }
  detail::throws_returned(detail::OnFailure::end_test, {"check_throws", {}, {}}, message, location);
  detail::after_fatal_failure();
}

// As check_throws<Exception>(callable, message), and the exception's what() must also satisfy
// `matcher` (any matcher_for std::string_view or std::string, matcher.hpp). Returns a copy of the
// exception (nothing for one that cannot be copied). Fails the running test when it does not:
//     check_throws failed: expected an exception of type std::invalid_argument whose message contains "bad"; its message was "not a number"
// or as check_throws<Exception> fails when the call returns or throws something else.
template <class Exception, class Callable, class Matcher>
  requires std::invocable<Callable&> && detail::message_matcher<Matcher> && detail::has_what<Exception>
auto check_throws(Callable&& callable, const Matcher& matcher, std::string_view message = {},
                  SourceLocation location = SourceLocation::current()) {
  detail::check_exception_type<Exception>();
  auto caught = detail::throws<Exception>(detail::OnFailure::end_test, "check_throws", callable, &matcher, message,
                                          location);
  if constexpr (std::is_copy_constructible_v<Exception>) {
    return Exception(std::move(*caught));
  }
}

// Calls `callable()` and records a failure unless it throws an Exception (or a type derived from
// it); the test goes on. Reports as check_throws<Exception> does ("expect_throws failed: ...").
// Returns the exception caught (a copy, as Exception), or std::nullopt after a failure; for an
// Exception that cannot be copied, whether the check passed.
template <class Exception, class Callable>
  requires std::invocable<Callable&>
detail::ThrowsResult<Exception> expect_throws(Callable&& callable, std::string_view message = {},
                                              SourceLocation location = SourceLocation::current()) {
  detail::check_exception_type<Exception>();
  return detail::throws<Exception, void>(detail::OnFailure::go_on, "expect_throws", callable, nullptr, message,
                                         location);
}

// As expect_throws<Exception>(callable, message), and the exception's what() must also satisfy
// `matcher`, as for check_throws<Exception>(callable, matcher).
template <class Exception, class Callable, class Matcher>
  requires std::invocable<Callable&> && detail::message_matcher<Matcher> && detail::has_what<Exception>
detail::ThrowsResult<Exception> expect_throws(Callable&& callable, const Matcher& matcher, std::string_view message = {},
                                              SourceLocation location = SourceLocation::current()) {
  detail::check_exception_type<Exception>();
  return detail::throws<Exception>(detail::OnFailure::go_on, "expect_throws", callable, &matcher, message, location);
}

// Calls `callable()` and records a failure unless it throws anything ("expect_throws failed:
// expected an exception; nothing was thrown"); the test goes on. Returns whether it threw.
template <class Callable>
  requires std::invocable<Callable&>
bool expect_throws(Callable&& callable, std::string_view message = {},
                   SourceLocation location = SourceLocation::current()) {
  try {
    callable();
  } catch (...) {
    detail::pass_harness_exceptions_through();
    return true;
  }
  detail::throws_returned(detail::OnFailure::go_on, {"expect_throws", {}, {}}, message, location);
  return false;
}

// Calls `callable()` and returns what it returns. Fails the running test when it throws, naming
// the type thrown and, for a std::exception, its what():
//     check_nothrow failed: an exception of type std::runtime_error was thrown: "boom"
// A non-empty `message` follows on a line of its own; with BACKTRACE set the report shows the stack
// where the exception was thrown.
template <class Callable>
  requires std::invocable<Callable&>
std::invoke_result_t<Callable&> check_nothrow(Callable&& callable, std::string_view message = {},
                                              SourceLocation location = SourceLocation::current()) {
  try {
    return callable();
  } catch (...) {
    detail::nothrow_failed_in_handler(detail::OnFailure::end_test, "check_nothrow", message, location);
  }
  detail::after_fatal_failure();
}

// As check_nothrow, recorded ("expect_nothrow failed: ...") and the test goes on. Returns whether
// the call returned.
template <class Callable>
  requires std::invocable<Callable&>
bool expect_nothrow(Callable&& callable, std::string_view message = {},
                    SourceLocation location = SourceLocation::current()) {
  try {
    callable();
    return true;
  } catch (...) {
    detail::nothrow_failed_in_handler(detail::OnFailure::go_on, "expect_nothrow", message, location);
    return false;
  }
}

}  // namespace harness
