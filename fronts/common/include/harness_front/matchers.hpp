#pragma once
// The matchers that the fronts' matchers need beyond the harness's own: texts regardless of case,
// ranges compared whole, exceptions by their message. Each follows the harness's protocol.

#include <algorithm>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <harness/value_text.hpp>

namespace harness::front {

// A text compared with `expected` by `relation`, regardless of case when `fold` is set.
enum class TextRelation { equals, contains, starts_with, ends_with };
bool text_holds(TextRelation relation, std::string_view value, std::string_view expected, bool fold);
std::string text_description(TextRelation relation, std::string_view expected, bool fold);

struct TextMatcher {
  TextRelation relation;
  std::string expected;
  bool fold;

  template <class T>
    requires std::is_convertible_v<const T&, std::string_view>
  bool matches(const T& value) const {
    return text_holds(relation, std::string_view(value), expected, fold);
  }
  std::string describe() const { return text_description(relation, expected, fold); }
};

// Catch2 2's Contains(vector): every element of `expected` is in the range.
template <class T>
struct ContainsAll {
  std::vector<T> expected;

  template <class R>
  bool matches(const R& values) const {
    return std::all_of(expected.begin(), expected.end(), [&](const T& wanted) {
      return std::find(std::begin(values), std::end(values), wanted) != std::end(values);
    });
  }
  std::string describe() const { return "contains every element of " + value_text(expected); }
};

// The same elements as `expected`, in any order (UnorderedEquals, UnorderedRangeEquals), or in
// order (RangeEquals).
template <class T>
struct SameElements {
  std::vector<T> expected;
  bool any_order;

  template <class R>
  bool matches(const R& values) const {
    std::vector<T> given(std::begin(values), std::end(values));
    if (given.size() != expected.size()) return false;
    return any_order ? std::is_permutation(given.begin(), given.end(), expected.begin())
                     : std::equal(given.begin(), given.end(), expected.begin());
  }
  std::string describe() const {
    return (any_order ? "has the elements of " : "has the elements ") + value_text(expected) +
           (any_order ? " in any order" : "");
  }
};

// Message(text) and MessageMatches(m): an exception whose what() matches.
template <class M>
struct WhatMatcher {
  M message;

  bool matches(const std::exception& error) const { return message.matches(std::string_view(error.what())); }
  std::string describe() const { return "has a message that " + std::string(message.describe()); }
  std::string explain(const std::exception& error) const {
    return "whose message is " + value_text(std::string_view(error.what()));
  }
};

}  // namespace harness::front

