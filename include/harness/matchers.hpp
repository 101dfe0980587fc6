#pragma once
// Matchers and the checks that take them: check_that(value, matcher) ends the test when the value
// does not match, expect_that(value, matcher) records it and goes on.
//
//     harness::check_that(reply, harness::starts_with("200 "));
//     harness::expect_that(names, harness::unordered_elements_are("ada", harness::starts_with("gr")));
//     harness::check_that(ratio, harness::all_of(harness::gt(0.0), harness::lt(1.0)), "ratio of the run");
//
// A failed check shows the value, what was expected and, where the matcher explains it, why:
//
//     check_that failed: value has a size that is equal to 3
//        value: [1, 2]
//     expected: has a size that is equal to 3
//        which: has 2 elements
//     {message}
//
// The "which:" line shows the matcher's explain(value) (matcher.hpp); an explanation that begins
// with "which " or "whose " gives that word as the line's label ("whose element #1 is 5" shows as
// "   whose: element #1 is 5"), any other is shown after "   which: ". The message and the lines
// of the live contexts follow, as for the other checks (check.hpp). A check that passes builds no
// text.
//
// The matchers, all in namespace harness; where one takes "m", it takes a matcher or a value,
// which then stands for eq(value). Each class below gives its descriptions and explanations.
//   eq(x), ne, lt, le, gt, ge      the relation, as check_eq and its kin compare
//   near(x, abs)                   |value - x| <= abs, as check_near
//   near_rel(x, rel)               |value - x| <= rel * max(|value|, |x|)
//   within_ulps(x, n)              at most n representable values apart (float, double)
//   contains(x)                    a text holding the text or char x; a range holding an element
//                                  equal to x, or matching the matcher x
//   starts_with(t), ends_with(t)   a text that begins, or ends, with t
//   matches(re)                    the WHOLE text matches the ECMAScript regular expression re
//   is_empty()                     an empty text or range
//   size_is(m)                     a text's or a range's size matches m
//   elements_are(m...)             as many elements as matchers, each matching its own, in order
//   unordered_elements_are(m...)   as many elements as matchers, paired one to one in some order
//   each(m)                        every element matches m
//   all_of(m...), any_of(m...)     every one, or at least one, matches
//   not_(m)                        m does not match
//   predicate(f, "description")    f(value) is true
// Texts are std::string, std::string_view, char pointers and char arrays (a null pointer matches
// no text matcher); ranges are anything with begin() and end(), and arrays. Elements are counted
// from #0.
//
// A matcher of your own is a small type (matcher.hpp), and composes with these:
//
//     struct IsEven {
//       bool matches(int value) const { return value % 2 == 0; }
//       std::string describe() const { return "is even"; }
//       std::string describe_negation() const { return "is odd"; }          // optional, for not_
//       std::string explain(int value) const { return value % 2 ? "which leaves 1" : ""; }  // optional
//     };
//     harness::check_that(counts, harness::each(IsEven{}));
//
// <windows.h> defines `near` (and `far`) as an empty macro: a file that includes it before this
// header must `#undef near` to call harness::near (parentheses do not help against an object-like
// macro). This header itself compiles either way.

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "harness/check.hpp"
#include "harness/matcher.hpp"
#include "harness/source_location.hpp"
#include "harness/value_text.hpp"

namespace harness {

namespace detail {

// A text as the text matchers take it.
template <class T>
concept text_value = string_text<std::remove_cv_t<T>>;

// Anything a range-for walks.
template <class T>
concept iterable = std::is_array_v<T> || range<T>;

// A matcher, told from a value by its describe().
template <class T>
concept matcher_like = std::is_class_v<T> && requires(const T& m) {
  { m.describe() } -> std::convertible_to<std::string>;
};

// The text of `value`, nullopt for a null char pointer.
template <text_value T>
std::optional<std::string_view> text_view(const T& value) {
  if constexpr (c_string<std::remove_cv_t<T>>) {
    return c_string_text(value);
  } else {
    return std::string_view(value);
  }
}

// The iterator to the first element, for arrays too, without <iterator>.
template <class T>
auto first_element(const T& values) {
  if constexpr (std::is_array_v<T>) {
    return &values[0];
  } else {
    return values.begin();
  }
}

template <class T>
std::size_t element_count(const T& values) {
  if constexpr (std::is_array_v<T>) {
    return std::extent_v<T>;
  } else if constexpr (requires { values.size(); }) {
    return static_cast<std::size_t>(values.size());
  } else {
    std::size_t count = 0;
    for (auto it = values.begin(); it != values.end(); ++it) ++count;
    return count;
  }
}

// Out of line (matchers.cpp): what needs more than this header includes.
bool text_contains(std::string_view text, std::string_view part);
std::string_view relation_words(Comparison comparison, bool negated);
// "which has 1 element", "which has 3 elements" (`noun` singular).
std::string count_text(std::size_t count, std::string_view noun);
std::string ulps_text(unsigned long long ulps);
// The number of representable values from `a` to `b`; neither is a NaN; ±0 are one value.
unsigned long long ulps_between(float a, float b);
unsigned long long ulps_between(double a, double b);
// "(A) and (B)" pieces: the separator before the description number `index` of `count`.
std::string_view list_separator(std::size_t index, std::size_t count, std::string_view last);

// The best one-to-one pairing of elements with matchers: `table[e * n + m]` is non-zero when
// element e matches matcher m, n of each. `paired` is how many pairs it has; `unpaired` the first
// matcher left without an element (n when every one has one).
struct Pairing {
  std::size_t paired = 0;
  std::size_t unpaired = 0;
};
Pairing best_pairing(std::string_view table, std::size_t n);

// A failed check_that (`fatal`) or expect_that, its report built as the top of matchers.hpp shows.
void match_failed(bool fatal, std::string value, std::string description, std::string explanation,
                  std::string_view message, SourceLocation location);

// How a matcher keeps a value: by value, char arrays as char pointers to const.
template <class T>
using Stored = std::decay_t<const T>;

template <class... Ms>
struct MatcherList;

template <>
struct MatcherList<> {
  template <class F>
  void each(F&&, std::size_t = 0) const {}
  template <class F>
  bool all(F&&, std::size_t = 0) const {
    return true;
  }
};

// The matchers of elements_are and its kin, in order, without <tuple>.
template <class M, class... Rest>
struct MatcherList<M, Rest...> {
  M head;
  MatcherList<Rest...> tail;

  template <class F>
  void each(F&& f, std::size_t index = 0) const {
    f(head, index);
    tail.each(f, index + 1);
  }
  // f(matcher, index) for each in order, until one gives false.
  template <class F>
  bool all(F&& f, std::size_t index = 0) const {
    return f(head, index) && tail.all(f, index + 1);
  }
};

// holds<C>, with two pairs of different types (a std::map's element and a pair of literals)
// equal when their members are: std::pair's own == takes only pairs of one type.
template <Comparison C, class A, class B>
bool relation_holds(const A& a, const B& b) {
  if constexpr ((C == Comparison::eq || C == Comparison::ne) && is_pair<A> && is_pair<B> &&
                !std::is_same_v<A, B>) {
    const bool equal = relation_holds<Comparison::eq>(a.first, b.first) &&
                       relation_holds<Comparison::eq>(a.second, b.second);
    return C == Comparison::eq ? equal : !equal;
  } else {
    return holds<C>(a, b);
  }
}

inline MatcherList<> make_list() { return {}; }
template <class M, class... Rest>
MatcherList<M, Rest...> make_list(M head, Rest... rest) {
  return {std::move(head), make_list(std::move(rest)...)};
}

}  // namespace detail

// The description of what `matcher` does not match: its describe_negation() where it has one,
// else "not (" + describe() + ")".
template <class M>
std::string negated_description(const M& matcher) {
  if constexpr (requires { { matcher.describe_negation() } -> std::convertible_to<std::string>; }) {
    return std::string(matcher.describe_negation());
  } else {
    return "not (" + std::string(matcher.describe()) + ")";
  }
}

// eq(x) and its kin: the value compared with x as check_eq and its kin compare ("is equal to 3",
// "is less than or equal to 3"; negated "is not equal to 3", "is not less than 3").
template <detail::Comparison C, class T>
class RelationMatcher {
 public:
  explicit RelationMatcher(T expected) : expected_(std::move(expected)) {}
  template <class V>
  bool matches(const V& value) const {
    return detail::relation_holds<C>(value, expected_);
  }
  std::string describe() const { return std::string(detail::relation_words(C, false)) + value_text(expected_); }
  std::string describe_negation() const {
    return std::string(detail::relation_words(C, true)) + value_text(expected_);
  }

 private:
  T expected_;
};

// The relations: the value ==, !=, <, <=, >, >= `expected` as check_eq and its kin compare (two
// pairs also member by member), kept by value (a char array as a pointer to its text, which must
// outlive the matcher).
template <class T>
RelationMatcher<detail::Comparison::eq, detail::Stored<T>> eq(const T& expected) {
  return RelationMatcher<detail::Comparison::eq, detail::Stored<T>>(expected);
}
template <class T>
RelationMatcher<detail::Comparison::ne, detail::Stored<T>> ne(const T& expected) {
  return RelationMatcher<detail::Comparison::ne, detail::Stored<T>>(expected);
}
template <class T>
RelationMatcher<detail::Comparison::lt, detail::Stored<T>> lt(const T& expected) {
  return RelationMatcher<detail::Comparison::lt, detail::Stored<T>>(expected);
}
template <class T>
RelationMatcher<detail::Comparison::le, detail::Stored<T>> le(const T& expected) {
  return RelationMatcher<detail::Comparison::le, detail::Stored<T>>(expected);
}
template <class T>
RelationMatcher<detail::Comparison::gt, detail::Stored<T>> gt(const T& expected) {
  return RelationMatcher<detail::Comparison::gt, detail::Stored<T>>(expected);
}
template <class T>
RelationMatcher<detail::Comparison::ge, detail::Stored<T>> ge(const T& expected) {
  return RelationMatcher<detail::Comparison::ge, detail::Stored<T>>(expected);
}

namespace detail {

// A matcher as given, or eq(value) for a value.
template <class X>
auto as_matcher(const X& given) {
  if constexpr (matcher_like<X>) {
    return given;
  } else {
    return eq(given);
  }
}
template <class X>
using MatcherOf = decltype(as_matcher(std::declval<const X&>()));

}  // namespace detail

// near(x, abs): a number within `abs` of x, by check_near's rule: equal values match (infinities
// included), a NaN never. "is within 0.001 of 1.5"; explained "which differs by 0.002" (nothing
// for a NaN, which the value shows).
template <class T, class A>
class NearMatcher {
 public:
  NearMatcher(T expected, A tolerance) : expected_(expected), tolerance_(tolerance) {}
  template <class V>
    requires std::is_arithmetic_v<V>
  bool matches(const V& value) const {
    using Value = std::common_type_t<V, T, A, double>;
    const Value a = static_cast<Value>(value);
    const Value b = static_cast<Value>(expected_);
    return a == b || (a > b ? a - b : b - a) <= static_cast<Value>(tolerance_);
  }
  std::string describe() const { return "is within " + value_text(tolerance_) + " of " + value_text(expected_); }
  std::string describe_negation() const {
    return "is not within " + value_text(tolerance_) + " of " + value_text(expected_);
  }
  template <class V>
    requires std::is_arithmetic_v<V>
  std::string explain(const V& value) const {
    using Value = std::common_type_t<V, T, A, double>;
    const Value a = static_cast<Value>(value);
    const Value b = static_cast<Value>(expected_);
    if (a != a || b != b) return {};
    return "which differs by " + value_text(a > b ? a - b : b - a);
  }

 private:
  T expected_;
  A tolerance_;
};

// With the macro set aside: <windows.h> defines `near` as nothing.
#pragma push_macro("near")
#undef near
// A number within `tolerance` of `expected`; see NearMatcher.
template <class T, class A>
  requires std::is_arithmetic_v<T> && std::is_arithmetic_v<A>
NearMatcher<T, A> near(T expected, A tolerance) {
  return NearMatcher<T, A>(expected, tolerance);
}
#pragma pop_macro("near")

// near_rel(x, rel): |value - x| <= rel * max(|value|, |x|); equal values match (infinities
// included), an infinity matches nothing else, a NaN nothing. "is within 1e-06 relative of 1.5";
// explained "which differs by 0.002, 0.0013333333333333333 relative".
template <class T, class R>
class NearRelMatcher {
 public:
  NearRelMatcher(T expected, R tolerance) : expected_(expected), tolerance_(tolerance) {}
  template <class V>
    requires std::is_arithmetic_v<V>
  bool matches(const V& value) const {
    using Value = std::common_type_t<V, T, R, double>;
    const Value a = static_cast<Value>(value);
    const Value b = static_cast<Value>(expected_);
    if (a == b) return true;
    const Value difference = a > b ? a - b : b - a;
    const Value largest = magnitude(a) > magnitude(b) ? magnitude(a) : magnitude(b);
    // An infinity against a finite value: both sides are infinite, yet the two are not near.
    if (difference - difference != 0) return false;
    return difference <= static_cast<Value>(tolerance_) * largest;
  }
  std::string describe() const {
    return "is within " + value_text(tolerance_) + " relative of " + value_text(expected_);
  }
  std::string describe_negation() const {
    return "is not within " + value_text(tolerance_) + " relative of " + value_text(expected_);
  }
  template <class V>
    requires std::is_arithmetic_v<V>
  std::string explain(const V& value) const {
    using Value = std::common_type_t<V, T, R, double>;
    const Value a = static_cast<Value>(value);
    const Value b = static_cast<Value>(expected_);
    if (a != a || b != b) return {};
    const Value difference = a > b ? a - b : b - a;
    if (difference - difference != 0) return "which differs by " + value_text(difference);
    const Value largest = magnitude(a) > magnitude(b) ? magnitude(a) : magnitude(b);
    return "which differs by " + value_text(difference) + ", " + value_text(difference / largest) + " relative";
  }

 private:
  template <class Value>
  static Value magnitude(Value v) {
    return v < 0 ? -v : v;
  }
  T expected_;
  R tolerance_;
};

// A number within `tolerance` times the larger magnitude of `expected`; see NearRelMatcher.
template <class T, class R>
  requires std::is_arithmetic_v<T> && std::is_arithmetic_v<R>
NearRelMatcher<T, R> near_rel(T expected, R tolerance) {
  return NearRelMatcher<T, R>(expected, tolerance);
}

// within_ulps(x, n): a float or double at most n representable values from x, counted in float
// when both are floats, else in double; +0 and -0 are one value, a NaN matches nothing.
// "is within 4 ULPs of 1.5"; explained "which is 12 ULPs away".
template <std::floating_point T>
class UlpsMatcher {
 public:
  UlpsMatcher(T expected, unsigned long long ulps) : expected_(expected), ulps_(ulps) {}
  template <class V>
    requires std::is_same_v<V, float> || std::is_same_v<V, double>
  bool matches(const V& value) const {
    if (value != value || expected_ != expected_) return false;
    return distance(value) <= ulps_;
  }
  std::string describe() const { return "is within " + detail::ulps_text(ulps_) + " of " + value_text(expected_); }
  std::string describe_negation() const {
    return "is not within " + detail::ulps_text(ulps_) + " of " + value_text(expected_);
  }
  template <class V>
    requires std::is_same_v<V, float> || std::is_same_v<V, double>
  std::string explain(const V& value) const {
    if (value != value || expected_ != expected_) return {};
    return "which is " + detail::ulps_text(distance(value)) + " away";
  }

 private:
  template <class V>
  unsigned long long distance(const V& value) const {
    if constexpr (std::is_same_v<V, float> && std::is_same_v<T, float>) {
      return detail::ulps_between(value, expected_);
    } else {
      return detail::ulps_between(static_cast<double>(value), static_cast<double>(expected_));
    }
  }
  T expected_;
  unsigned long long ulps_;
};

// A float or double at most `ulps` representable values from `expected`; see UlpsMatcher.
template <class T>
  requires std::is_same_v<T, float> || std::is_same_v<T, double>
UlpsMatcher<T> within_ulps(T expected, unsigned long long ulps) {
  return UlpsMatcher<T>(expected, ulps);
}

// contains(x): a text holding x (a text or a char), or a range holding an element equal to x or
// matching the matcher x. "contains \"abc\"", "contains an element that is greater than 3".
template <class X>
class ContainsMatcher {
  // A text (or a char) is looked for in a text; anything else among a range's elements.
  static constexpr bool text_part = std::is_same_v<X, std::string> || std::is_same_v<X, char>;

 public:
  explicit ContainsMatcher(X part) : part_(std::move(part)) {}
  template <class V>
    requires(text_part && detail::text_value<V>) || detail::iterable<V>
  bool matches(const V& value) const {
    if constexpr (text_part && detail::text_value<V>) {
      const std::optional<std::string_view> text = detail::text_view(value);
      return text && detail::text_contains(*text, part_view());
    } else {
      for (const auto& element : value) {
        if (element_matches(element)) return true;
      }
      return false;
    }
  }
  std::string describe() const { return "contains " + what(); }
  std::string describe_negation() const { return "does not contain " + what(); }

 private:
  std::string_view part_view() const {
    if constexpr (std::is_same_v<X, char>) {
      return std::string_view(&part_, 1);
    } else {
      return part_;
    }
  }
  template <class E>
  bool element_matches(const E& element) const {
    if constexpr (detail::matcher_like<X>) {
      return part_.matches(element);
    } else {
      return detail::relation_holds<detail::Comparison::eq>(element, part_);
    }
  }
  std::string what() const {
    if constexpr (detail::matcher_like<X>) {
      return "an element that " + std::string(part_.describe());
    } else {
      return value_text(part_);
    }
  }
  X part_;
};

// A text holding `part` (a text is copied), or a range with an element equal to or matching it.
template <class X>
auto contains(const X& part) {
  if constexpr (detail::text_value<X>) {
    return ContainsMatcher<std::string>(std::string(detail::text_view(part).value_or(std::string_view())));
  } else {
    return ContainsMatcher<detail::Stored<X>>(part);
  }
}

// starts_with(t), ends_with(t): a text that begins, or ends, with the text t.
// "starts with \"ab\"", "ends with \"ab\""; negated "does not start with \"ab\"".
class StartsWithMatcher {
 public:
  explicit StartsWithMatcher(std::string prefix) : prefix_(std::move(prefix)) {}
  template <detail::text_value V>
  bool matches(const V& value) const {
    const std::optional<std::string_view> text = detail::text_view(value);
    return text && text->starts_with(prefix_);
  }
  std::string describe() const { return "starts with " + value_text(prefix_); }
  std::string describe_negation() const { return "does not start with " + value_text(prefix_); }

 private:
  std::string prefix_;
};

class EndsWithMatcher {
 public:
  explicit EndsWithMatcher(std::string suffix) : suffix_(std::move(suffix)) {}
  template <detail::text_value V>
  bool matches(const V& value) const {
    const std::optional<std::string_view> text = detail::text_view(value);
    return text && text->ends_with(suffix_);
  }
  std::string describe() const { return "ends with " + value_text(suffix_); }
  std::string describe_negation() const { return "does not end with " + value_text(suffix_); }

 private:
  std::string suffix_;
};

// A text that begins with `prefix`, or ends with `suffix` (both copied).
inline StartsWithMatcher starts_with(std::string_view prefix) { return StartsWithMatcher(std::string(prefix)); }
inline EndsWithMatcher ends_with(std::string_view suffix) { return EndsWithMatcher(std::string(suffix)); }

// matches(re): a text that the ECMAScript regular expression `re` matches whole (as
// std::regex_match, not a search). The expression is compiled once, when the matcher is made,
// and shared by its copies. "matches the regular expression \"a+b\"".
class RegexMatcher {
 public:
  // Throws std::invalid_argument naming the expression when it is not a valid one.
  explicit RegexMatcher(std::string pattern);
  RegexMatcher(const RegexMatcher& other) noexcept;
  RegexMatcher& operator=(const RegexMatcher& other) noexcept;
  ~RegexMatcher();

  template <detail::text_value V>
  bool matches(const V& value) const {
    const std::optional<std::string_view> text = detail::text_view(value);
    return text && matches_text(*text);
  }
  std::string describe() const { return "matches the regular expression " + value_text(pattern_); }
  std::string describe_negation() const { return "does not match the regular expression " + value_text(pattern_); }

 private:
  struct Compiled;
  bool matches_text(std::string_view text) const;
  std::string pattern_;
  Compiled* compiled_;
};

// A text that `pattern` matches whole; throws std::invalid_argument for an invalid pattern.
inline RegexMatcher matches(std::string_view pattern) { return RegexMatcher(std::string(pattern)); }

// is_empty(): a text or a range without elements. "is empty"; explained "which has 2 elements".
class IsEmptyMatcher {
 public:
  template <class V>
    requires detail::text_value<V> || detail::iterable<V>
  bool matches(const V& value) const {
    if constexpr (detail::text_value<V>) {
      const std::optional<std::string_view> text = detail::text_view(value);
      return text && text->empty();
    } else if constexpr (std::is_array_v<V>) {
      return false;
    } else {
      return value.begin() == value.end();
    }
  }
  std::string describe() const { return "is empty"; }
  std::string describe_negation() const { return "is not empty"; }
  template <class V>
    requires detail::text_value<V> || detail::iterable<V>
  std::string explain(const V& value) const {
    if constexpr (detail::text_value<V>) {
      return {};
    } else {
      return detail::count_text(detail::element_count(value), "element");
    }
  }
};

// An empty text or range.
inline IsEmptyMatcher is_empty() { return {}; }

// size_is(m): a text (its characters) or a range (its elements) whose size matches m.
// "has a size that is equal to 3"; explained "which has 2 elements".
template <class M>
class SizeIsMatcher {
 public:
  explicit SizeIsMatcher(M size) : size_(std::move(size)) {}
  template <class V>
    requires detail::text_value<V> || detail::iterable<V>
  bool matches(const V& value) const {
    if constexpr (detail::text_value<V>) {
      const std::optional<std::string_view> text = detail::text_view(value);
      return text && size_.matches(text->size());
    } else {
      return size_.matches(detail::element_count(value));
    }
  }
  std::string describe() const { return "has a size that " + std::string(size_.describe()); }
  std::string describe_negation() const { return "has a size that " + negated_description(size_); }
  template <class V>
    requires detail::text_value<V> || detail::iterable<V>
  std::string explain(const V& value) const {
    if constexpr (detail::text_value<V>) {
      const std::optional<std::string_view> text = detail::text_view(value);
      return text ? detail::count_text(text->size(), "character") : std::string();
    } else {
      return detail::count_text(detail::element_count(value), "element");
    }
  }

 private:
  M size_;
};

// A text or range whose size matches `size` (a matcher, or a value for eq(value)).
template <class M>
SizeIsMatcher<detail::MatcherOf<M>> size_is(const M& size) {
  return SizeIsMatcher<detail::MatcherOf<M>>(detail::as_matcher(size));
}

namespace detail {

// ", whose..." after an element shown, when its matcher explains.
template <class M, class E>
std::string element_text(const M& matcher, const E& element, std::size_t index) {
  std::string text = "whose element #" + std::to_string(index) + " is " + value_text(element);
  const std::string why = explanation(matcher, element);
  if (!why.empty()) text += ", " + why;
  return text;
}

}  // namespace detail

// elements_are(m...): as many elements as matchers, element #i matching matcher #i.
// "has elements that: is equal to 1, is equal to 2" ("has no elements" for none); explained
// "which has 3 elements" or "whose element #1 is 5".
template <class... Ms>
class ElementsAreMatcher {
 public:
  explicit ElementsAreMatcher(detail::MatcherList<Ms...> matchers) : matchers_(std::move(matchers)) {}
  template <detail::iterable V>
  bool matches(const V& value) const {
    if (detail::element_count(value) != sizeof...(Ms)) return false;
    auto element = detail::first_element(value);
    return matchers_.all([&](const auto& matcher, std::size_t) { return matcher.matches(*element++); });
  }
  std::string describe() const {
    if (sizeof...(Ms) == 0) return "has no elements";
    std::string text = "has elements that: ";
    matchers_.each([&](const auto& matcher, std::size_t index) {
      if (index != 0) text += ", ";
      text += matcher.describe();
    });
    return text;
  }
  template <detail::iterable V>
  std::string explain(const V& value) const {
    const std::size_t count = detail::element_count(value);
    if (count != sizeof...(Ms)) return detail::count_text(count, "element");
    std::string text;
    auto element = detail::first_element(value);
    matchers_.all([&](const auto& matcher, std::size_t index) {
      const auto& current = *element++;
      if (matcher.matches(current)) return true;
      text = detail::element_text(matcher, current, index);
      return false;
    });
    return text;
  }

 private:
  detail::MatcherList<Ms...> matchers_;
};

// A range whose elements match `matchers` (matchers or values) in order, as many as there are.
template <class... Ms>
ElementsAreMatcher<detail::MatcherOf<Ms>...> elements_are(const Ms&... matchers) {
  return ElementsAreMatcher<detail::MatcherOf<Ms>...>(detail::make_list(detail::as_matcher(matchers)...));
}

// unordered_elements_are(m...): as many elements as matchers, paired one to one in some order,
// each element matching its matcher (found by a maximum bipartite matching, so no order of trying
// hides a pairing). "has elements in any order that: is equal to 1, is equal to 2"; explained
// "which has 3 elements" or "whose best pairing leaves matcher #1 (is equal to 2) without an element".
template <class... Ms>
class UnorderedElementsAreMatcher {
 public:
  explicit UnorderedElementsAreMatcher(detail::MatcherList<Ms...> matchers) : matchers_(std::move(matchers)) {}
  template <detail::iterable V>
  bool matches(const V& value) const {
    if (detail::element_count(value) != sizeof...(Ms)) return false;
    return pairing(value).paired == sizeof...(Ms);
  }
  std::string describe() const {
    if (sizeof...(Ms) == 0) return "has no elements";
    std::string text = "has elements in any order that: ";
    matchers_.each([&](const auto& matcher, std::size_t index) {
      if (index != 0) text += ", ";
      text += matcher.describe();
    });
    return text;
  }
  template <detail::iterable V>
  std::string explain(const V& value) const {
    const std::size_t count = detail::element_count(value);
    if (count != sizeof...(Ms)) return detail::count_text(count, "element");
    const std::size_t unpaired = pairing(value).unpaired;
    std::string text;
    matchers_.each([&](const auto& matcher, std::size_t index) {
      if (index == unpaired) {
        text = "whose best pairing leaves matcher #" + std::to_string(index) + " (" +
               std::string(matcher.describe()) + ") without an element";
      }
    });
    return text;
  }

 private:
  template <class V>
  detail::Pairing pairing(const V& value) const {
    constexpr std::size_t n = sizeof...(Ms);
    // One byte per element and matcher: a std::string is the table that this header already has.
    std::string table(n * n, '\0');
    std::size_t row = 0;
    for (const auto& element : value) {
      matchers_.each([&](const auto& matcher, std::size_t column) {
        table[row * n + column] = matcher.matches(element) ? '\1' : '\0';
      });
      ++row;
    }
    return detail::best_pairing(table, n);
  }
  detail::MatcherList<Ms...> matchers_;
};

// A range whose elements pair one to one with `matchers` (matchers or values) in some order.
template <class... Ms>
UnorderedElementsAreMatcher<detail::MatcherOf<Ms>...> unordered_elements_are(const Ms&... matchers) {
  return UnorderedElementsAreMatcher<detail::MatcherOf<Ms>...>(detail::make_list(detail::as_matcher(matchers)...));
}

// each(m): every element matches m (an empty range too). "each element is greater than 0";
// explained "whose element #2 is -1".
template <class M>
class EachMatcher {
 public:
  explicit EachMatcher(M matcher) : matcher_(std::move(matcher)) {}
  template <detail::iterable V>
  bool matches(const V& value) const {
    for (const auto& element : value) {
      if (!matcher_.matches(element)) return false;
    }
    return true;
  }
  std::string describe() const { return "each element " + std::string(matcher_.describe()); }
  template <detail::iterable V>
  std::string explain(const V& value) const {
    std::size_t index = 0;
    for (const auto& element : value) {
      if (!matcher_.matches(element)) return detail::element_text(matcher_, element, index);
      ++index;
    }
    return {};
  }

 private:
  M matcher_;
};

// A range whose every element matches `matcher` (a matcher, or a value for eq(value)).
template <class M>
EachMatcher<detail::MatcherOf<M>> each(const M& matcher) {
  return EachMatcher<detail::MatcherOf<M>>(detail::as_matcher(matcher));
}

// all_of(m...): every matcher matches, tried in order. "all of (A) and (B)", "all of (A), (B) and
// (C)"; explained as the first that fails explains.
template <class... Ms>
class AllOfMatcher {
 public:
  explicit AllOfMatcher(detail::MatcherList<Ms...> matchers) : matchers_(std::move(matchers)) {}
  template <class V>
  bool matches(const V& value) const {
    return matchers_.all([&](const auto& matcher, std::size_t) { return matcher.matches(value); });
  }
  std::string describe() const {
    std::string text = "all of ";
    matchers_.each([&](const auto& matcher, std::size_t index) {
      text.append(detail::list_separator(index, sizeof...(Ms), " and ")).append("(");
      text.append(matcher.describe()).append(")");
    });
    return text;
  }
  template <class V>
  std::string explain(const V& value) const {
    std::string text;
    matchers_.all([&](const auto& matcher, std::size_t) {
      if (matcher.matches(value)) return true;
      text = explanation(matcher, value);
      return false;
    });
    return text;
  }

 private:
  detail::MatcherList<Ms...> matchers_;
};

// any_of(m...): at least one matcher matches, tried in order. "any of (A) or (B)".
template <class... Ms>
class AnyOfMatcher {
 public:
  explicit AnyOfMatcher(detail::MatcherList<Ms...> matchers) : matchers_(std::move(matchers)) {}
  template <class V>
  bool matches(const V& value) const {
    return !matchers_.all([&](const auto& matcher, std::size_t) { return !matcher.matches(value); });
  }
  std::string describe() const {
    std::string text = "any of ";
    matchers_.each([&](const auto& matcher, std::size_t index) {
      text.append(detail::list_separator(index, sizeof...(Ms), " or ")).append("(");
      text.append(matcher.describe()).append(")");
    });
    return text;
  }

 private:
  detail::MatcherList<Ms...> matchers_;
};

// What every one of `matchers` matches (values stand for eq(value)).
template <class... Ms>
  requires(sizeof...(Ms) > 0)
AllOfMatcher<detail::MatcherOf<Ms>...> all_of(const Ms&... matchers) {
  return AllOfMatcher<detail::MatcherOf<Ms>...>(detail::make_list(detail::as_matcher(matchers)...));
}

// What at least one of `matchers` matches (values stand for eq(value)).
template <class... Ms>
  requires(sizeof...(Ms) > 0)
AnyOfMatcher<detail::MatcherOf<Ms>...> any_of(const Ms&... matchers) {
  return AnyOfMatcher<detail::MatcherOf<Ms>...>(detail::make_list(detail::as_matcher(matchers)...));
}

// not_(m): m does not match. Described by m's describe_negation() where it has one ("is not equal
// to 3", "does not contain \"abc\""), else "not (...)"; not_(not_(m)) reads as m.
template <class M>
class NotMatcher {
 public:
  explicit NotMatcher(M matcher) : matcher_(std::move(matcher)) {}
  template <class V>
  bool matches(const V& value) const {
    return !matcher_.matches(value);
  }
  std::string describe() const { return negated_description(matcher_); }
  std::string describe_negation() const { return std::string(matcher_.describe()); }

 private:
  M matcher_;
};

// What `matcher` (or eq(value)) does not match.
template <class M>
NotMatcher<detail::MatcherOf<M>> not_(const M& matcher) {
  return NotMatcher<detail::MatcherOf<M>>(detail::as_matcher(matcher));
}

// predicate(f, "description"): f(value) converts to true. Described by the description as given.
template <class F>
class PredicateMatcher {
 public:
  PredicateMatcher(F function, std::string description)
      : function_(std::move(function)), description_(std::move(description)) {}
  template <class V>
    requires requires(const F& f, const V& v) { { f(v) } -> std::convertible_to<bool>; }
  bool matches(const V& value) const {
    return static_cast<bool>(function_(value));
  }
  std::string describe() const { return description_; }

 private:
  F function_;
  std::string description_;
};

// What `function` returns true for, described by `description`; the function is copied.
template <class F>
PredicateMatcher<std::decay_t<F>> predicate(F&& function, std::string_view description) {
  return PredicateMatcher<std::decay_t<F>>(std::forward<F>(function), std::string(description));
}

// Fails the running test unless `matcher` matches `value`; the report (see the top of this
// header) shows the value, the matcher's description and its explanation, then `message`.
template <class T, class M>
  requires matcher_for<M, T>
void check_that(const T& value, const M& matcher, std::string_view message = {},
                SourceLocation location = SourceLocation::current()) {
  if (!matcher.matches(value)) [[unlikely]] {
    detail::match_failed(true, value_text(value), std::string(matcher.describe()), explanation(matcher, value),
                         message, location);
  }
}

// As check_that, recorded ("expect_that failed: ...") and the test goes on.
template <class T, class M>
  requires matcher_for<M, T>
void expect_that(const T& value, const M& matcher, std::string_view message = {},
                 SourceLocation location = SourceLocation::current()) {
  if (!matcher.matches(value)) [[unlikely]] {
    detail::match_failed(false, value_text(value), std::string(matcher.describe()), explanation(matcher, value),
                         message, location);
  }
}

}  // namespace harness
