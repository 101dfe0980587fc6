#pragma once
// How a test body checks what it sees. Two families, one layout:
//
// - check, check_eq, check_ne, check_lt, check_le, check_gt, check_ge, check_near, check_throws
//   and fail end the test at once when they fail: the failure report goes to the test's captured
//   output and the body ends by throwing TestFailure, which the harness catches.
// - expect, expect_eq, expect_ne, expect_lt, expect_le, expect_gt, expect_ge and expect_near
//   record the failure the same way and let the test go on; it fails when it ends, and its
//   output shows every recorded failure in order (then a fatal one, if any).
//
// A failed comparison shows both values, each as value_text() shows it (value_text.hpp):
//
//     check_lt failed: actual < expected
//       actual: 7
//     expected: 3
//     {message}
//
// The optional last message argument follows the values; the lines of the live contexts
// (context.hpp) follow it. Every check reports the position of its own call. A check that passes
// builds no text: it costs the comparison (or the call). The other exception checks (any
// exception, a matched message, expect_throws, check_nothrow, expect_nothrow) are in
// exception_check.hpp.

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "harness/detail/shared_text.hpp"
#include "harness/source_location.hpp"
#include "harness/type_name.hpp"
#include "harness/value_text.hpp"

namespace harness {

// The failure value of a failed check: its message text. Deliberately not derived from
// std::exception so that test code catching std::exception does not swallow a failed check.
class TestFailure {
 public:
  TestFailure(std::string message, SourceLocation location)
      : message_(std::move(message)), location_(location) {}
  // For the harness: a long message that the test's captured output shares.
  TestFailure(detail::SharedText message, SourceLocation location)
      : message_(std::move(message)), location_(location) {}
  const std::string& message() const { return message_.str(); }
  const SourceLocation& location() const { return location_; }
  // Moves the message out (copied only when the captured output still shares it).
  std::string take_message() && { return std::move(message_).take(); }
  // For the harness: the message as it is held, shared when it is long, so that it is never
  // copied.
  detail::SharedText take_text() && { return std::move(message_); }

 private:
  detail::SharedText message_;
  SourceLocation location_;
};

// Fails the running test with `message`: writes the failure report and throws TestFailure.
[[noreturn]] void fail(std::string message, SourceLocation location = SourceLocation::current());

// Records a failure of the running test with `message`: writes the failure report and returns;
// the test fails when it ends. Where no test runs (a thread no test owns) it fails as fail() does.
void record_failure(std::string message, SourceLocation location = SourceLocation::current());

// Fails the running test with `message` unless `condition` holds.
inline void check(bool condition, std::string_view message,
                  SourceLocation location = SourceLocation::current()) {
  if (!condition) fail(std::string(message), location);
}

// Records a failure with `message` unless `condition` holds; the test goes on.
inline void expect(bool condition, std::string_view message,
                   SourceLocation location = SourceLocation::current()) {
  if (!condition) record_failure(std::string(message), location);
}

namespace detail {

enum class Comparison { eq, ne, lt, le, gt, ge };

// Integers that std::cmp_equal and its kin take: neither bool nor a character type.
template <class T>
concept plain_integer =
    std::integral<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
    !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
    !std::is_same_v<T, char32_t>;

template <Comparison C, class A, class B>
constexpr bool holds(const A& a, const B& b) {
  if constexpr (c_string<A> && c_string<B>) {
    // Two C strings are compared as text, never as addresses.
    return holds<C>(c_string_text(a), c_string_text(b));
  } else if constexpr (plain_integer<A> && plain_integer<B>) {
    if constexpr (C == Comparison::eq) return std::cmp_equal(a, b);
    else if constexpr (C == Comparison::ne) return std::cmp_not_equal(a, b);
    else if constexpr (C == Comparison::lt) return std::cmp_less(a, b);
    else if constexpr (C == Comparison::le) return std::cmp_less_equal(a, b);
    else if constexpr (C == Comparison::gt) return std::cmp_greater(a, b);
    else return std::cmp_greater_equal(a, b);
  } else {
    if constexpr (C == Comparison::eq) return static_cast<bool>(a == b);
    else if constexpr (C == Comparison::ne) return static_cast<bool>(a != b);
    else if constexpr (C == Comparison::lt) return static_cast<bool>(a < b);
    else if constexpr (C == Comparison::le) return static_cast<bool>(a <= b);
    else if constexpr (C == Comparison::gt) return static_cast<bool>(a > b);
    else return static_cast<bool>(a >= b);
  }
}

// A failed comparison: fails the running test (`fatal`) or records the failure.
void comparison_failed(bool fatal, Comparison comparison, std::string actual, std::string expected,
                       std::string_view message, SourceLocation location);

template <Comparison C, class A, class B>
void compare(bool fatal, const A& actual, const B& expected, std::string_view message,
             SourceLocation location) {
  if (!holds<C>(actual, expected)) [[unlikely]] {
    comparison_failed(fatal, C, value_text(actual), value_text(expected), message, location);
  }
}

// A failed check_near or expect_near, as comparison_failed.
void nearness_failed(bool fatal, std::string actual, std::string expected, std::string difference,
                     std::string tolerance, std::string_view message, SourceLocation location);

template <class A, class B, class T>
// Not `near`: <windows.h> defines `near` and `far` as macros.
void compare_near(bool fatal, const A& actual, const B& expected, const T& tolerance, std::string_view message,
          SourceLocation location) {
  static_assert(std::is_arithmetic_v<A> && std::is_arithmetic_v<B> && std::is_arithmetic_v<T>,
                "check_near compares numbers");
  using Value = std::common_type_t<A, B, double>;
  const Value a = static_cast<Value>(actual);
  const Value b = static_cast<Value>(expected);
  const Value difference = a > b ? a - b : b - a;
  // Equal values pass (infinities included); a NaN anywhere fails, as every comparison with it is
  // false.
  if (a == b || difference <= static_cast<Value>(tolerance)) return;
  nearness_failed(fatal, value_text(actual), value_text(expected), value_text(difference),
                  value_text(tolerance), message, location);
}

// Fails the running test: the call checked by check_throws returned normally.
[[noreturn]] void nothing_thrown(std::string_view expected_type, std::string_view message,
                                 SourceLocation location);
// Called inside a handler of check_throws for an exception that is not the one expected: lets a
// TestFailure through as it is, fails the running test for anything else, naming the type thrown
// (and, for a std::exception, its what()).
[[noreturn]] void other_exception_thrown(std::string_view expected_type, std::string_view message,
                                         SourceLocation location);

}  // namespace detail

// Fails the running test unless `actual == expected`. Integers of any signedness are compared by
// value (std::cmp_equal), two C strings (char pointers or arrays) as text; other pairs use the
// operator as it is. Writes both values into the failure message; see the top of this header.
template <class A, class B>
void check_eq(const A& actual, const B& expected, std::string_view message = {},
              SourceLocation location = SourceLocation::current()) {
  detail::compare<detail::Comparison::eq>(true, actual, expected, message, location);
}

// As check_eq, for `actual != expected`.
template <class A, class B>
void check_ne(const A& actual, const B& expected, std::string_view message = {},
              SourceLocation location = SourceLocation::current()) {
  detail::compare<detail::Comparison::ne>(true, actual, expected, message, location);
}

// As check_eq, for `actual < expected`.
template <class A, class B>
void check_lt(const A& actual, const B& expected, std::string_view message = {},
              SourceLocation location = SourceLocation::current()) {
  detail::compare<detail::Comparison::lt>(true, actual, expected, message, location);
}

// As check_eq, for `actual <= expected`.
template <class A, class B>
void check_le(const A& actual, const B& expected, std::string_view message = {},
              SourceLocation location = SourceLocation::current()) {
  detail::compare<detail::Comparison::le>(true, actual, expected, message, location);
}

// As check_eq, for `actual > expected`.
template <class A, class B>
void check_gt(const A& actual, const B& expected, std::string_view message = {},
              SourceLocation location = SourceLocation::current()) {
  detail::compare<detail::Comparison::gt>(true, actual, expected, message, location);
}

// As check_eq, for `actual >= expected`.
template <class A, class B>
void check_ge(const A& actual, const B& expected, std::string_view message = {},
              SourceLocation location = SourceLocation::current()) {
  detail::compare<detail::Comparison::ge>(true, actual, expected, message, location);
}

// The expect_ forms: as the check_ of the same name, but the failure is recorded and the test
// goes on ("expect_eq failed: actual == expected").
template <class A, class B>
void expect_eq(const A& actual, const B& expected, std::string_view message = {},
               SourceLocation location = SourceLocation::current()) {
  detail::compare<detail::Comparison::eq>(false, actual, expected, message, location);
}
template <class A, class B>
void expect_ne(const A& actual, const B& expected, std::string_view message = {},
               SourceLocation location = SourceLocation::current()) {
  detail::compare<detail::Comparison::ne>(false, actual, expected, message, location);
}
template <class A, class B>
void expect_lt(const A& actual, const B& expected, std::string_view message = {},
               SourceLocation location = SourceLocation::current()) {
  detail::compare<detail::Comparison::lt>(false, actual, expected, message, location);
}
template <class A, class B>
void expect_le(const A& actual, const B& expected, std::string_view message = {},
               SourceLocation location = SourceLocation::current()) {
  detail::compare<detail::Comparison::le>(false, actual, expected, message, location);
}
template <class A, class B>
void expect_gt(const A& actual, const B& expected, std::string_view message = {},
               SourceLocation location = SourceLocation::current()) {
  detail::compare<detail::Comparison::gt>(false, actual, expected, message, location);
}
template <class A, class B>
void expect_ge(const A& actual, const B& expected, std::string_view message = {},
               SourceLocation location = SourceLocation::current()) {
  detail::compare<detail::Comparison::ge>(false, actual, expected, message, location);
}

// Fails the running test unless `actual` and `expected` (numbers) differ by at most `tolerance`;
// equal values always pass, a NaN never does. The report shows both values, their difference and
// the tolerance:
//
//     check_near failed: |actual - expected| <= tolerance
//         actual: 0.30000000000000004
//       expected: 0.31
//     difference: 0.009999999999999953
//      tolerance: 0.001
template <class A, class B, class T>
void check_near(const A& actual, const B& expected, const T& tolerance, std::string_view message = {},
                SourceLocation location = SourceLocation::current()) {
  detail::compare_near(true, actual, expected, tolerance, message, location);
}

// As check_near, recorded ("expect_near failed: ...") and the test goes on.
template <class A, class B, class T>
void expect_near(const A& actual, const B& expected, const T& tolerance, std::string_view message = {},
                 SourceLocation location = SourceLocation::current()) {
  detail::compare_near(false, actual, expected, tolerance, message, location);
}

// Calls `callable()` and passes when it throws an Exception (or a type derived from it), which it
// returns (a copy, as Exception), so that the test can look at it:
//     const auto error = harness::check_throws<std::out_of_range>([&] { table.at(9); });
//     harness::check_eq(std::string(error.what()), "row 9");
// Fails the running test when the call returns normally:
//     check_throws failed: expected an exception of type std::out_of_range; nothing was thrown
// or when it throws something else, named by its type, a std::exception with its what():
//     check_throws failed: expected an exception of type std::out_of_range; an exception of type std::invalid_argument was thrown: "boom"
// A non-empty `message` follows on a line of its own. Types are named by type_name() and the
// runtime's type information. A failed check inside the call (a TestFailure) is not caught: it
// ends the test as it would anywhere else, unless Exception is TestFailure itself. For an
// Exception that cannot be copied nothing is returned.
template <class Exception, class Callable>
  requires std::invocable<Callable&>
auto check_throws(Callable&& callable, std::string_view message = {},
                  SourceLocation location = SourceLocation::current()) {
  static_assert(std::is_same_v<Exception, std::remove_cvref_t<Exception>>,
                "name the exception type without reference or cv-qualifiers");
  try {
    callable();
  } catch (const Exception& caught) {
    if constexpr (std::is_copy_constructible_v<Exception>) {
      return Exception(caught);
    } else {
      return;
    }
  } catch (...) {
    detail::other_exception_thrown(type_name<Exception>(), message, location);
  }
  detail::nothing_thrown(type_name<Exception>(), message, location);
}

}  // namespace harness
