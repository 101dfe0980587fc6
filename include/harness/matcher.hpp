#pragma once
// What a matcher is: the protocol that check_that, expect_that and the message forms of
// check_throws and expect_throws take, and that a test author's own matcher follows.
//
// A matcher is a small copyable type with two members:
//
//     struct is_even {
//       bool matches(int value) const { return value % 2 == 0; }
//       std::string describe() const { return "is even"; }
//     };
//     harness::check_that(n, is_even{});
//
// - `matches(value)` says whether `value` is what the matcher expects; it may be a template, or
//   take only the types it understands.
// - `describe()` says what it expects, in words, as the failure report shows it after the value
//   ("contains \"abc\"", "is even").
// - Optional, `explain(value)`: a few words on why `value` does not match ("which has 3
//   elements"), shown after the value; "" adds nothing.

#include <concepts>
#include <string>

namespace harness {

// M is a matcher for values of type T.
template <class M, class T>
concept matcher_for = requires(const M& matcher, const T& value) {
  { matcher.matches(value) } -> std::convertible_to<bool>;
  { matcher.describe() } -> std::convertible_to<std::string>;
};

// Why `value` does not match `matcher`: its explain(value) where it has one, else "".
template <class M, class T>
  requires matcher_for<M, T>
std::string explanation(const M& matcher, const T& value) {
  if constexpr (requires { { matcher.explain(value) } -> std::convertible_to<std::string>; }) {
    return std::string(matcher.explain(value));
  } else {
    return std::string();
  }
}

}  // namespace harness
