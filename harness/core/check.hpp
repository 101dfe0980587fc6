#pragma once
// How a test body fails: a failed check writes the failure report (failure_report.hpp) to the
// test thread's standard error (the capture buffer while capture is on) and ends the body at once
// by throwing TestFailure, which the harness catches.
//
// Besides `fail` and `check`, which take the caller's message, the comparisons check_eq, check_ne,
// check_lt, check_le, check_gt and check_ge show both values when they fail, each as
// value_text() shows it (value_text.hpp), in one layout for all six:
//
//     check_lt failed: actual < expected
//       actual: 7
//     expected: 3
//
// and check_throws<E>(callable) checks that a call throws an E. Every check reports the position
// of its own call. A check that passes builds no text: it costs the comparison (or the call).

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "harness/core/source_location.hpp"
#include "harness/core/type_name.hpp"
#include "harness/core/value_text.hpp"

namespace harness {

// The failure value of a failed check: its message text. Deliberately not derived from
// std::exception so that test code catching std::exception does not swallow a failed check.
class TestFailure {
 public:
  TestFailure(std::string message, SourceLocation location)
      : message_(std::move(message)), location_(location) {}
  const std::string& message() const { return message_; }
  const SourceLocation& location() const { return location_; }
  // Moves the message out: the harness takes it once it has caught the failure, so that a long
  // message is not copied.
  std::string take_message() && { return std::move(message_); }

 private:
  std::string message_;
  SourceLocation location_;
};

// Fails the running test with `message`: writes the failure report and throws TestFailure.
[[noreturn]] void fail(std::string message, SourceLocation location = SourceLocation::current());

// Fails the running test with `message` unless `condition` holds.
inline void check(bool condition, std::string_view message,
                  SourceLocation location = SourceLocation::current()) {
  if (!condition) fail(std::string(message), location);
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

// Fails the running test with the message of a failed comparison.
[[noreturn]] void comparison_failed(Comparison comparison, std::string actual, std::string expected,
                                    SourceLocation location);

template <Comparison C, class A, class B>
void check_comparison(const A& actual, const B& expected, SourceLocation location) {
  if (!holds<C>(actual, expected)) [[unlikely]] {
    comparison_failed(C, value_text(actual), value_text(expected), location);
  }
}

// Fails the running test: the call checked by check_throws returned normally.
[[noreturn]] void nothing_thrown(std::string_view expected_type, std::string_view message,
                                 SourceLocation location);
// Called inside a handler of check_throws for an exception that is not the one expected: lets a
// TestFailure through as it is, fails the running test for anything else.
[[noreturn]] void other_exception_thrown(std::string_view expected_type, std::string_view message,
                                         SourceLocation location);

}  // namespace detail

// Fails the running test unless `actual == expected`. Integers of any signedness are compared by
// value (std::cmp_equal), two C strings (char pointers or arrays) as text; other pairs use the
// operator as it is. Writes both values into the failure message; see the top of this header.
template <class A, class B>
void check_eq(const A& actual, const B& expected, SourceLocation location = SourceLocation::current()) {
  detail::check_comparison<detail::Comparison::eq>(actual, expected, location);
}

// As check_eq, for `actual != expected`.
template <class A, class B>
void check_ne(const A& actual, const B& expected, SourceLocation location = SourceLocation::current()) {
  detail::check_comparison<detail::Comparison::ne>(actual, expected, location);
}

// As check_eq, for `actual < expected`.
template <class A, class B>
void check_lt(const A& actual, const B& expected, SourceLocation location = SourceLocation::current()) {
  detail::check_comparison<detail::Comparison::lt>(actual, expected, location);
}

// As check_eq, for `actual <= expected`.
template <class A, class B>
void check_le(const A& actual, const B& expected, SourceLocation location = SourceLocation::current()) {
  detail::check_comparison<detail::Comparison::le>(actual, expected, location);
}

// As check_eq, for `actual > expected`.
template <class A, class B>
void check_gt(const A& actual, const B& expected, SourceLocation location = SourceLocation::current()) {
  detail::check_comparison<detail::Comparison::gt>(actual, expected, location);
}

// As check_eq, for `actual >= expected`.
template <class A, class B>
void check_ge(const A& actual, const B& expected, SourceLocation location = SourceLocation::current()) {
  detail::check_comparison<detail::Comparison::ge>(actual, expected, location);
}

// Calls `callable()` and passes when it throws an Exception (or a type derived from it). Fails the
// running test when the call returns normally:
//     check_throws failed: expected an exception of type std::out_of_range; nothing was thrown
// or when it throws something else, a std::exception shown by its what() as a quoted string:
//     check_throws failed: expected an exception of type std::out_of_range; a std::exception was thrown: "boom"
//     check_throws failed: expected an exception of type std::out_of_range; an exception of another type was thrown
// A non-empty `message` follows on a line of its own. The type is named by type_name(). A failed
// check inside the call (a TestFailure) is not caught: it ends the test as it would anywhere
// else, unless Exception is TestFailure itself.
template <class Exception, class Callable>
  requires std::invocable<Callable&>
void check_throws(Callable&& callable, std::string_view message = {},
                  SourceLocation location = SourceLocation::current()) {
  static_assert(std::is_same_v<Exception, std::remove_cvref_t<Exception>>,
                "name the exception type without reference or cv-qualifiers");
  try {
    callable();
  } catch (const Exception&) {
    return;
  } catch (...) {
    detail::other_exception_thrown(type_name<Exception>(), message, location);
  }
  detail::nothing_thrown(type_name<Exception>(), message, location);
}

}  // namespace harness
