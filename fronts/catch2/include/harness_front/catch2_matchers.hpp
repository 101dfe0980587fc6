/*
 * Turns the matcher names of Catch2 tests into the harness's own matchers. Most factories put the
 * expected value into a harness matcher and pass it through wrap; Approx instead returns an
 * ApproxMatcher, a MatcherBase whose tolerances a test may still set before the match runs.
 * Arguments that may be a plain value or another matcher go through as_harness_matcher first.
 * Text, vectors and single elements share names such as Equals and Contains, so the overloads and
 * the constraint on one of them decide which matcher a call builds.
 */
#pragma once
// Catch2's matchers (Catch::Matchers::...) on the harness's: each returns a harness matcher that
// combines with &&, || and !, as REQUIRE_THAT and CHECK_THAT take it. Included by catch2.hpp.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "harness_front/checks.hpp"
#include "harness_front/matchers.hpp"

namespace Catch::Matchers {

inline auto Equals(std::string_view text, CaseSensitive sensitivity = CaseSensitive::Yes) {
  // The text is copied into a std::string, so the matcher does not depend on the viewed characters
  // once it is built. The last field is true when case is to be ignored.
  return ::harness::front::wrap(::harness::front::TextMatcher{::harness::front::TextRelation::equals, std::string(text),
                                                              sensitivity == CaseSensitive::No});
}
// Vectors have their own overload, with the allocator type deduced too, so a vector with a custom
// allocator is accepted as well.
template <class T, class A>
auto Equals(const std::vector<T, A>& expected) {
  return ::harness::front::wrap(::harness::eq(expected));
}
inline auto ContainsSubstring(std::string_view text, CaseSensitive sensitivity = CaseSensitive::Yes) {
  return ::harness::front::wrap(::harness::front::TextMatcher{::harness::front::TextRelation::contains,
                                                              std::string(text), sensitivity == CaseSensitive::No});
}
// Takes string literals as well as strings, because the element overload below refuses whatever
// converts to a string_view.
inline auto Contains(std::string_view text, CaseSensitive sensitivity = CaseSensitive::Yes) {
  return ContainsSubstring(text, sensitivity);
}
// A vector argument lands here and not in the element overload, as this template is the more
// specialized of the two. The elements are copied into a plain std::vector<T>, which drops the
// allocator type, so ContainsAll depends on T alone.
template <class T, class A>
auto Contains(const std::vector<T, A>& expected) {
  return ::harness::front::wrap(::harness::front::ContainsAll<T>{std::vector<T>(expected.begin(), expected.end())});
}
// Catch2 3's Contains(element) and Contains(matcher): a range with such an element.
template <class X>
  requires(!std::is_convertible_v<const X&, std::string_view>)
auto Contains(const X& element) {
  // Without the constraint above, a string literal would deduce X as an exact match and beat the
  // conversion to string_view, so Contains("ab") would look for an element instead of a substring.
  return ::harness::front::wrap(::harness::contains(::harness::front::as_harness_matcher(element)));
}
// Unlike Contains(element), it hands the element over as it is, with no as_harness_matcher and no
// constraint, so a string is an element here too.
template <class T>
auto VectorContains(const T& element) {
  return ::harness::front::wrap(::harness::contains(element));
}
inline auto StartsWith(std::string_view text, CaseSensitive sensitivity = CaseSensitive::Yes) {
  return ::harness::front::wrap(::harness::front::TextMatcher{::harness::front::TextRelation::starts_with,
                                                              std::string(text), sensitivity == CaseSensitive::No});
}
inline auto EndsWith(std::string_view text, CaseSensitive sensitivity = CaseSensitive::Yes) {
  return ::harness::front::wrap(::harness::front::TextMatcher{::harness::front::TextRelation::ends_with,
                                                              std::string(text), sensitivity == CaseSensitive::No});
}
// The whole text matches the ECMAScript regular expression (case-sensitively only).
inline auto Matches(std::string_view pattern) { return ::harness::front::wrap(::harness::matches(pattern)); }
// Catch2's Approx(vector): the same size, each element approximately equal to the comparator's
// with the epsilon, margin and scale set on it.
template <class T, class A>
class ApproxMatcher : public MatcherBase<std::vector<T, A>> {
 public:
  // Keeps its own copy of the comparator, so the vector given to Approx may be gone by the time of
  // the match.
  explicit ApproxMatcher(const std::vector<T, A>& comparator) : comparator_(comparator) {}
  bool match(const std::vector<T, A>& values) const override {
    // The size check comes first because the loop indexes both vectors by the same i. Two empty
    // vectors match: the sizes agree and the loop does not run.
    if (values.size() != comparator_.size()) return false;
    for (std::size_t i = 0; i < values.size(); ++i) {
      // Calling approx_ with an element gives the comparison value for that element under the
      // tolerances set so far; the first element outside them ends the match.
      if (values[i] != approx_(comparator_[i])) return false;
    }
    return true;
  }
  std::string describe() const override { return "is approx: " + ::harness::value_text(comparator_); }
  // Each throws std::domain_error for a value out of its range, as ::Catch::Approx's.
  template <class U>
  ApproxMatcher& epsilon(const U& epsilon) {
    approx_.epsilon(epsilon);
    // Returns the matcher itself so that settings chain, as in
    // Approx(v).epsilon(0.01).margin(0.5). On a temporary the reference is good only to the end of
    // the full expression; copy the matcher to keep it.
    return *this;
  }
  template <class U>
  ApproxMatcher& margin(const U& margin) {
    approx_.margin(margin);
    return *this;
  }
  template <class U>
  ApproxMatcher& scale(const U& scale) {
    approx_.scale(scale);
    return *this;
  }

 private:
  std::vector<T, A> comparator_;
  ::Catch::Approx approx_ = ::Catch::Approx::custom();
};
// A function of the same name as the class Catch::Approx, which is why ApproxMatcher spells its
// member's type with the full ::Catch::Approx.
template <class T, class A>
ApproxMatcher<T, A> Approx(const std::vector<T, A>& comparator) {
  return ApproxMatcher<T, A>(comparator);
}

// The flag true asks for the same elements in any order; RangeEquals passes false to SameElements
// for the same order.
template <class T, class A>
auto UnorderedEquals(const std::vector<T, A>& expected) {
  return ::harness::front::wrap(
      ::harness::front::SameElements<T>{std::vector<T>(expected.begin(), expected.end()), true});
}
template <class R>
auto RangeEquals(const R& expected) {
  using T = std::remove_cvref_t<decltype(*std::begin(expected))>;
  // T is the element type without reference or const, so a built-in array works like a container.
  // Copying needs std::begin and std::end to give the same iterator type.
  return ::harness::front::wrap(
      ::harness::front::SameElements<T>{std::vector<T>(std::begin(expected), std::end(expected)), false});
}
template <class R>
auto UnorderedRangeEquals(const R& expected) {
  using T = std::remove_cvref_t<decltype(*std::begin(expected))>;
  return ::harness::front::wrap(
      ::harness::front::SameElements<T>{std::vector<T>(std::begin(expected), std::end(expected)), true});
}
inline auto IsEmpty() { return ::harness::front::wrap(::harness::is_empty()); }
// Takes a number or a matcher on the size, so SizeIs(3) and a size matcher both go through
// as_harness_matcher.
template <class M>
auto SizeIs(const M& size) {
  return ::harness::front::wrap(::harness::size_is(::harness::front::as_harness_matcher(size)));
}
inline auto WithinAbs(double target, double margin) { return ::harness::front::wrap(::harness::near(target, margin)); }
// The default tolerance is 100 machine epsilons of the target's type: about 2.2e-14 for double,
// and about 1.2e-5 in the float overload. Give target and epsilon the same type: a float with a
// double is ambiguous between the two overloads.
inline auto WithinRel(double target, double epsilon = std::numeric_limits<double>::epsilon() * 100) {
  return ::harness::front::wrap(::harness::near_rel(target, epsilon));
}
inline auto WithinRel(float target, float epsilon = std::numeric_limits<float>::epsilon() * 100) {
  return ::harness::front::wrap(::harness::near_rel(target, epsilon));
}
inline auto WithinULP(double target, std::uint64_t ulps) {
  return ::harness::front::wrap(::harness::within_ulps(target, ulps));
}
// Kept apart from the double overload so that a float target is not widened: a ULP of a float is
// far larger than one of a double.
inline auto WithinULP(float target, std::uint64_t ulps) {
  return ::harness::front::wrap(::harness::within_ulps(target, ulps));
}
// T cannot be deduced, so a test names it: Predicate<int>(f).
template <class T, class F>
auto Predicate(F&& predicate, std::string_view description = "matches a predicate") {
  // The closure owns the predicate, moved in or copied. The closure is not mutable, so the
  // predicate must be callable as const; the cast accepts a result that converts to bool only
  // explicitly.
  return ::harness::front::wrap(::harness::predicate(
      [predicate = std::forward<F>(predicate)](const T& value) { return static_cast<bool>(predicate(value)); },
      description));
}
template <class M>
auto AllMatch(const M& matcher) {
  return ::harness::front::wrap(::harness::each(::harness::front::as_harness_matcher(matcher)));
}
// Builds the same matcher as Contains(element), but without the constraint, so a text is accepted
// here as an element.
template <class M>
auto AnyMatch(const M& matcher) {
  return ::harness::front::wrap(::harness::contains(::harness::front::as_harness_matcher(matcher)));
}
template <class M>
auto NoneMatch(const M& matcher) {
  // Built as the negation of what AnyMatch builds, so the two cannot drift apart.
  return ::harness::front::wrap(::harness::not_(::harness::contains(::harness::front::as_harness_matcher(matcher))));
}
inline auto Message(std::string_view message) {
  // The decltype only names the type that eq gives for a std::string; its empty string is never
  // evaluated. The real matcher is made on the next line from a copy of the message.
  return ::harness::front::wrap(::harness::front::WhatMatcher<decltype(::harness::eq(std::string()))>{
      ::harness::eq(std::string(message))});
}
template <class M>
auto MessageMatches(const M& matcher) {
  using Inner = decltype(::harness::front::as_harness_matcher(matcher));
  // Inner is named first because WhatMatcher is an aggregate filled by braces here and needs its
  // matcher's type spelled out.
  return ::harness::front::wrap(::harness::front::WhatMatcher<Inner>{::harness::front::as_harness_matcher(matcher)});
}

}  // namespace Catch::Matchers

namespace Catch {
// Catch2 2 also named the matchers in Catch:: itself.
using namespace Matchers;
}  // namespace Catch
