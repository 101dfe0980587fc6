#pragma once
// The checks that the Catch2 and doctest fronts share: their assertion macros on the harness's
// decomposed checks (HARNESS_CHECK's machinery, the front's macro name in the report), matcher
// and exception checks on the harness's failure path.

#include <exception>
#include <string>
#include <string_view>
#include <type_traits>

#include <harness/harness.hpp>
#include <harness/matchers.hpp>
#include <harness/expression.hpp>

#include "harness_front/engine.hpp"

namespace harness::front {

// A front's matcher: a harness matcher with Catch2's operators (&&, ||, !).
template <class M>
struct FrontMatcher {
  M inner;

  template <class V>
    requires matcher_for<M, V>
  bool matches(const V& value) const {
    return inner.matches(value);
  }
  std::string describe() const { return std::string(inner.describe()); }
  template <class V>
    requires matcher_for<M, V>
  std::string explain(const V& value) const {
    return explanation(inner, value);
  }
};

template <class M>
FrontMatcher<M> wrap(M matcher) {
  return FrontMatcher<M>{std::move(matcher)};
}

// A matcher of the test's own, written to Catch2's protocol (match() for matches()): a class
// derived from Catch::Matchers::MatcherBase<T> or MatcherGenericBase, which carry the tag.
template <class T>
concept user_matcher = requires { typename T::harness_front_user_matcher; };

template <class U>
struct UserMatcher {
  U user;

  template <class V>
    requires requires(const U& u, const V& v) { { u.match(v) } -> std::convertible_to<bool>; }
  bool matches(const V& value) const {
    return static_cast<bool>(user.match(value));
  }
  std::string describe() const { return std::string(user.describe()); }
};

template <class T>
struct is_front_matcher : std::false_type {};
template <class M>
struct is_front_matcher<FrontMatcher<M>> : std::true_type {};

template <class T>
concept front_matcher = is_front_matcher<T>::value || user_matcher<T>;

// `matcher` on the harness's protocol.
template <class M>
auto as_harness_matcher(const M& matcher) {
  if constexpr (user_matcher<M>) {
    return UserMatcher<M>{matcher};
  } else if constexpr (is_front_matcher<M>::value) {
    return matcher.inner;
  } else {
    return matcher;
  }
}

template <front_matcher A, front_matcher B>
auto operator&&(const A& a, const B& b) {
  return wrap(all_of(as_harness_matcher(a), as_harness_matcher(b)));
}
template <front_matcher A, front_matcher B>
auto operator||(const A& a, const B& b) {
  return wrap(any_of(as_harness_matcher(a), as_harness_matcher(b)));
}
template <front_matcher A>
auto operator!(const A& a) {
  return wrap(not_(as_harness_matcher(a)));
}

// A failed REQUIRE_THAT or CHECK_THAT (`fatal`): "{macro} failed: {text}", the value, what the
// matcher expects and, where it says, why not.
void matcher_failed(bool fatal, const char* heading, std::string value, std::string description,
                    std::string explanation, SourceLocation location);

// The exception checks' failures, "{macro} failed: {text}" then what was or was not thrown.
void nothing_thrown(bool fatal, const char* heading, std::string_view expected, SourceLocation location);
void other_thrown(bool fatal, const char* heading, std::string_view expected, SourceLocation location);
void message_mismatch(bool fatal, const char* heading, std::string_view message, std::string description,
                      SourceLocation location);
void thrown_unexpectedly(bool fatal, const char* heading, SourceLocation location);
// What the exception in flight is, for a report: "an exception of type T: \"what\"". Call only in
// a catch block.
std::string current_exception_text();
// The what() of the exception in flight, or its text when it is a string, or what a translator
// gives for it; "" for others.
std::string current_exception_message();

// The type an exception check catches for `T` as written: doctest's REQUIRE_THROWS_AS(f(),
// std::exception&) catches what REQUIRE_THROWS_AS(f(), std::exception) does.
template <class T>
using caught = const std::remove_reference_t<T>&;

// Whether the message of the exception in flight is `matcher` (a text or a harness matcher of
// texts). Call only in a catch block.
template <class M>
bool message_is(const M& matcher) {
  const std::string message = current_exception_message();
  if constexpr (std::is_convertible_v<const M&, std::string_view>) {
    return message == std::string_view(matcher);
  } else {
    return matcher.matches(std::string_view(message));
  }
}

// A translator of exceptions (CATCH_TRANSLATE_EXCEPTION, doctest's REGISTER_EXCEPTION_TRANSLATOR):
// sets `text` and returns true when the exception in flight is its type. Called in a catch block.
using Translator = bool (*)(std::string& text);
// Adds `translator` for the checks of exception messages (_THROWS_WITH, Message). Returns true.
bool add_translator(Translator translator);
// Whether a translator was added.
bool has_translators();
// Sets `text` to what the first translator of the exception in flight gives and returns true;
// false when none translates it. Call only in a catch block.
bool translate_current_exception(std::string& text);

template <class F>
struct TranslatedException;
template <class R, class E>
struct TranslatedException<R (*)(E)> {
  using type = std::remove_reference_t<E>;
};
// The translator of `function`, which takes the exception (`MyError& e`) and returns its text.
template <auto function>
bool translate_with(std::string& text) {
  using E = typename TranslatedException<decltype(function)>::type;
  try {
    throw;
  } catch (E& error) {
    text = std::string(std::string_view(function(error)));
    return true;
  } catch (...) {
    return false;
  }
}

// The check of `value` against `matcher` (a harness matcher). An exception is shown by its
// what().
template <class T, class M>
void check_that(bool fatal, const char* heading, const T& value, const M& matcher, SourceLocation location) {
  if (!matcher.matches(value)) [[unlikely]] {
    std::string shown;
    if constexpr (std::is_base_of_v<std::exception, T>) {
      shown = value_text(std::string_view(value.what()));
    } else {
      shown = value_text(value);
    }
    matcher_failed(fatal, heading, std::move(shown), std::string(matcher.describe()), explanation(matcher, value),
                   location);
  }
}

// The check of the message of the exception in flight against `matcher` (a text or a harness
// matcher of texts). Call only in a catch block.
template <class M>
void check_message(bool fatal, const char* heading, const M& matcher, SourceLocation location) {
  const std::string message = current_exception_message();
  if constexpr (std::is_convertible_v<const M&, std::string_view>) {
    if (message != std::string_view(matcher)) {
      message_mismatch(fatal, heading, message, "is equal to " + value_text(std::string_view(matcher)), location);
    }
  } else {
    if (!matcher.matches(std::string_view(message))) {
      message_mismatch(fatal, heading, message, std::string(matcher.describe()), location);
    }
  }
}

// A check written in a front's macro, failing when `condition` is false with "{macro} failed:
// {text}" alone (FAIL, a check of a constant expression).
void plain_failed(bool fatal, const char* heading, std::string_view message, SourceLocation location);

// WARN / MESSAGE: a line in the test's output.
void warn(std::string_view message, SourceLocation location);

// The failure of a decomposed check (HARNESS_FRONT_CHECK): "{heading}" with the operands, the
// unscoped messages as context lines. Throws TestFailure when `fatal`; drops the messages.
void expression_failed(bool fatal, const char* heading, const detail::ExpressionResult& result,
                       SourceLocation location);
// Drops the unscoped messages once a check is over, passed or failed: they are the next check's
// alone.
void check_done() noexcept;

}  // namespace harness::front

// CATCH_TRANSLATE_EXCEPTION(MyError& e) { return e.text; }: `function` is the translator's body,
// returning `result` (a text).
#define HARNESS_FRONT_TRANSLATOR(function, result, signature)                                           \
  static result function(signature);                                                                   \
  [[maybe_unused]] static const bool HARNESS_DETAIL_CAT(function, _added) =                            \
      ::harness::front::add_translator(&::harness::front::translate_with<&function>);                  \
  static result function(signature)

// The decomposed check of `expression` named `macro` in its report: "CHECK failed: a == b" with
// the operands, the unscoped messages as context lines. HARNESS_DETAIL_EXPRESSION's shape, its
// failure out of line: a passing check costs one call and no object to destroy, which at -O0 was
// a tenth of a file of checks' compile time.
#define HARNESS_FRONT_CHECK(fatal, macro, ...)                                                           \
  do {                                                                                                  \
    HARNESS_DETAIL_SHIFTS_BEGIN                                                                         \
    switch (const ::harness::detail::ExpressionResult harness_expression_result =                      \
                ::harness::detail::evaluate(::harness::detail::ExpressionStart{} ->* __VA_ARGS__);      \
            harness_expression_result.failed())                                                         \
    HARNESS_DETAIL_SHIFTS_END                                                                           \
    case 1:                                                                                             \
      ::harness::front::expression_failed(fatal, macro " failed: " #__VA_ARGS__, harness_expression_result, \
                                          HARNESS_DETAIL_EXPRESSION_AT(macro "(" #__VA_ARGS__ ")"));     \
    ::harness::front::check_done();                                                                     \
  } while (false)

// CHECK_FALSE: the expression must be false; its value is shown.
#define HARNESS_FRONT_CHECK_FALSE(fatal, macro, ...)                                                     \
  do {                                                                                                  \
    const ::harness::front::UnscopedScope harness_front_unscoped;                                        \
    HARNESS_DETAIL_EXPRESSION(fatal, macro, #__VA_ARGS__, !static_cast<bool>(__VA_ARGS__));              \
  } while (false)

// REQUIRE_THAT(value, matcher).
#define HARNESS_FRONT_THAT(fatal, macro, value, ...)                                                    \
  do {                                                                                                  \
    const ::harness::front::UnscopedScope harness_front_unscoped;                                        \
    ::harness::front::check_that(fatal, macro " failed: " #value ", " #__VA_ARGS__, value,               \
                                 ::harness::front::as_harness_matcher(__VA_ARGS__),                     \
                                 ::harness::SourceLocation::current());                                 \
  } while (false)

// The exception checks: `handled` runs in the catch block of the exception of `type` that
// `expression` threw; a TestFailure or a skip from inside passes through.
#define HARNESS_FRONT_THROWS(fatal, macro, text, expected, expression, type, handled)                   \
  do {                                                                                                  \
    const ::harness::front::UnscopedScope harness_front_unscoped;                                        \
    try {                                                                                               \
      static_cast<void>(expression);                                                                    \
      ::harness::front::nothing_thrown(fatal, macro " failed: " text, expected,                         \
                                       ::harness::SourceLocation::current());                           \
    } catch (const ::harness::TestFailure&) {                                                           \
      throw;                                                                                            \
    } catch (const ::harness::TestSkipped&) {                                                           \
      throw;                                                                                            \
    } catch (type) {                                                                                    \
      handled;                                                                                          \
    } catch (...) {                                                                                     \
      ::harness::front::other_thrown(fatal, macro " failed: " text, expected,                           \
                                     ::harness::SourceLocation::current());                             \
    }                                                                                                   \
  } while (false)

// As HARNESS_FRONT_THROWS, for an exception of any type.
#define HARNESS_FRONT_THROWS_ANY(fatal, macro, text, expression, handled)                               \
  do {                                                                                                  \
    const ::harness::front::UnscopedScope harness_front_unscoped;                                        \
    try {                                                                                               \
      static_cast<void>(expression);                                                                    \
      ::harness::front::nothing_thrown(fatal, macro " failed: " text, "an exception",                   \
                                       ::harness::SourceLocation::current());                           \
    } catch (const ::harness::TestFailure&) {                                                           \
      throw;                                                                                            \
    } catch (const ::harness::TestSkipped&) {                                                           \
      throw;                                                                                            \
    } catch (...) {                                                                                     \
      handled;                                                                                          \
    }                                                                                                   \
  } while (false)

#define HARNESS_FRONT_NOTHROW(fatal, macro, ...)                                                         \
  do {                                                                                                  \
    const ::harness::front::UnscopedScope harness_front_unscoped;                                        \
    try {                                                                                               \
      static_cast<void>(__VA_ARGS__);                                                                   \
    } catch (const ::harness::TestFailure&) {                                                           \
      throw;                                                                                            \
    } catch (const ::harness::TestSkipped&) {                                                           \
      throw;                                                                                            \
    } catch (...) {                                                                                     \
      ::harness::front::thrown_unexpectedly(fatal, macro " failed: " #__VA_ARGS__,                      \
                                            ::harness::SourceLocation::current());                      \
    }                                                                                                   \
  } while (false)
