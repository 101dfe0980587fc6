/*
 * Builds matcher objects out of plain values or other matchers and runs them against a tested
 * value. Factories that take a nested matcher pass it through as_matcher, which adapts gmock-style
 * classes, copies matchers of the protocol and wraps plain values in an equality matcher, so
 * composed types own their parts by value. EXPECT_THAT goes through match_that, which calls
 * matches first and asks for describe and explain only after a failure. Explaining is a separate
 * call that works the answer out again, so held callables and predicates can run more than once
 * for one failed assertion and should answer the same each time. The value's type is left open
 * until matches is instantiated, so a matcher that does not fit a value is refused by the compiler
 * where it is used; Matcher<T> instead fixes one T and hides the matcher's type.
 */
#pragma once
// GoogleTest's matchers for EXPECT_THAT and ASSERT_THAT, in testing::, as matchers of the
// harness's protocol (harness/matcher.hpp): each is a small copyable type with matches(value),
// describe() and, where it has more to say, explain(value).
//
//     EXPECT_THAT(names, ElementsAre("ada", StartsWith("gr")));
//     EXPECT_THAT(reply, AllOf(HasSubstr("200"), Not(EndsWith("\n"))));
//
// A failure reads "Value of: {expression}\nExpected: {description}\n  Actual: {value}" and, where
// the matcher explains, ", {explanation}" after the value. Where a matcher takes a matcher, a
// plain value means Eq(value). MATCHER and MATCHER_P define the user's own; `result_listener`
// takes the explanation in their bodies. Mocks (EXPECT_CALL, MOCK_METHOD) are not here.
#pragma GCC system_header

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace testing {

namespace detail {

// A type that speaks the protocol (any type, not only ours: a harness matcher too).
template <class M>
concept matcher_like = requires(const M& matcher) {
  { matcher.describe() } -> std::convertible_to<std::string>;
};

// The matchers below call their nested matchers through here. The cast accepts a matches that
// returns something only explicitly convertible to bool.
template <class M, class T>
bool matcher_matches(const M& matcher, const T& value) {
  return static_cast<bool>(matcher.matches(value));
}

// Looks for explain at compile time, so a matcher without one, such as EqMatcher, gives an empty
// string. Callers read empty as "nothing to add" and leave out the separating comma.
template <class M, class T>
std::string matcher_explains(const M& matcher, const T& value) {
  // Only the signature is tested here. If explain accepts the value by its declaration but its
  // body does not compile for that type, the build stops instead of falling back to the empty
  // string.
  if constexpr (requires { { matcher.explain(value) } -> std::convertible_to<std::string>; }) {
    return std::string(matcher.explain(value));
  } else {
    return std::string();
  }
}

// Out of line: the words and the comparisons that need more than this header.
std::string quoted(std::string_view text);
bool regex_found(std::string_view text, const std::string& regex, bool whole);
bool equal_ignoring_case(std::string_view a, std::string_view b);
bool almost_equal(double a, double b, bool nan_equal);
bool almost_equal(float a, float b, bool nan_equal);
std::string words_of(const char* name);
// Takes finished strings instead of the matcher and the value, so it can be a plain function while
// match_that stays a template.
AssertionResult match_failure(const char* expression, const std::string& value, const std::string& description,
                              const std::string& explanation);
std::string elements_description(const std::vector<std::string>& descriptions);
std::string unordered_description(const std::vector<std::string>& descriptions);
// Whether each row of `matches` (element i matches matcher j) can be given its own column.
bool perfect_matching(const std::vector<std::vector<bool>>& matches, std::size_t columns);

// Declared early because as_matcher names it. The relation macro further down supplies the
// definition, which must exist before as_matcher is instantiated for a plain value.
template <class T>
struct EqMatcher;

// Only the is_gtest_matcher alias is looked for. A class that has the alias but lacks
// MatchAndExplain or DescribeTo is accepted here and fails to compile when the adapter calls them.
template <class T>
concept gtest_style_matcher = requires { typename T::is_gtest_matcher; };
template <class G>
struct GtestStyleMatcher;

// Turns whatever a factory was given into something with matches and describe. The result holds a
// copy, so a matcher may outlive the argument it was made from, although a copied pointer still
// points at the caller's object.
template <class T>
auto as_matcher(const T& value) {
  // Tested before the protocol check, so a class that carries the alias goes through the adapter
  // even if it also happens to have a describe().
  if constexpr (gtest_style_matcher<T>) {
    return GtestStyleMatcher<T>{value};
  } else if constexpr (matcher_like<T>) {
    // A matcher is kept as it is, which is what lets Not(Gt(3)) hold a GtMatcher<int> and not try
    // to compare the value with a matcher.
    return value;
  } else if constexpr (std::is_array_v<T>) {
    // A string literal arrives as an array: "ada" gives T = char[4]. Copying it into std::string
    // makes the comparison one of text and not of addresses; the copy ends at the first zero
    // character. Arrays of non-character elements do not convert and fail to compile.
    return EqMatcher<std::string>{std::string(value)};
  } else {
    // A const char* variable lands here, not in the array branch. Against a std::string the ==
    // compares text, but against another const char* it compares the two addresses; StrEq compares
    // text in both cases.
    return EqMatcher<T>{value};
  }
}
// Names the type as_matcher returns for an argument of type T, so that factories can spell their
// return types and matchers their members without repeating the choice made there.
template <class T>
using MatcherOf = decltype(as_matcher(std::declval<const T&>()));

// The text of a string-like value, or nothing for a null C string.
template <class T>
bool text_of(const T& value, std::string_view& text) {
  // Building a string_view from a null pointer would read through it, so raw pointers are checked
  // first. On false, `text` is left as it was, and callers must not use it.
  if constexpr (std::is_pointer_v<T>) {
    if (value == nullptr) return false;
    text = std::string_view(value);
  } else {
    text = std::string_view(value);
  }
  // The view points into `value`, not into a copy, so it may be used only while the value lives.
  // The matchers here finish with it before matches returns.
  return true;
}

// Counts by iterators, so containers without size(), such as std::forward_list, and plain arrays
// work too. The cost is linear when the iterators are not random access. std::begin and std::end
// are named in full, so begin and end functions found only through a type's own namespace are not
// used.
template <class Container>
std::size_t size_of(const Container& container) {
  return static_cast<std::size_t>(std::distance(std::begin(container), std::end(container)));
}

// The tested value stands on the left of the operator: Lt(10) applied to 4 evaluates 4 < 10. The
// two types may differ as long as the operator accepts them. The cast allows comparison operators
// that return something other than bool.
#define GTEST_DETAIL_RELATION_MATCHER_(name, op, words)                     \
  template <class T>                                                        \
  struct name {                                                             \
    T expected;                                                             \
    template <class V>                                                      \
    bool matches(const V& value) const {                                    \
      return static_cast<bool>(value op expected);                          \
    }                                                                       \
    std::string describe() const { return std::string(words) + ::testing::detail::print(expected); } \
  };
// Completes the EqMatcher declared near the top. Each use makes an aggregate with the single
// member `expected`, which is why the factories can return {value}.
GTEST_DETAIL_RELATION_MATCHER_(EqMatcher, ==, "is equal to ")
GTEST_DETAIL_RELATION_MATCHER_(NeMatcher, !=, "isn't equal to ")
GTEST_DETAIL_RELATION_MATCHER_(LtMatcher, <, "is < ")
GTEST_DETAIL_RELATION_MATCHER_(LeMatcher, <=, "is <= ")
GTEST_DETAIL_RELATION_MATCHER_(GtMatcher, >, "is > ")
GTEST_DETAIL_RELATION_MATCHER_(GeMatcher, >=, "is >= ")
#undef GTEST_DETAIL_RELATION_MATCHER_

struct AnythingMatcher {
  // Asks nothing of the value's type, not even ==, so it also serves as the placeholder where a
  // matcher type is needed but no matcher was given, as in Throws<E>() and an empty ElementsAre().
  template <class V>
  bool matches(const V&) const {
    return true;
  }
  std::string describe() const { return "is anything"; }
};

// One type for both directions, told apart by `null`: IsNull() sets it true and NotNull() false.
struct NullMatcher {
  bool null;
  template <class V>
  bool matches(const V& value) const {
    // Works for anything comparable with nullptr, smart pointers included. With null = false a
    // non-null pointer gives false == false, which is a match.
    return (value == nullptr) == null;
  }
  std::string describe() const { return null ? "is NULL" : "isn't NULL"; }
};

struct TruthMatcher {
  bool truth;
  template <class V>
  bool matches(const V& value) const {
    // The explicit cast accepts types whose conversion to bool is explicit, such as
    // std::unique_ptr and std::optional; for an optional it asks whether a value is held, not what
    // that value is.
    return static_cast<bool>(value) == truth;
  }
  std::string describe() const { return truth ? "is true" : "is false"; }
};

// HasSubstr, StartsWith, EndsWith, StrEq, StrNe, StrCaseEq, StrCaseNe on string-like values.
struct TextMatcher {
  // The order of the enumerators is the order of WORDS in describe(), which is indexed by the
  // number of `how`. Add or move one here and the array must change with it.
  enum class How { substring, prefix, suffix, equal, not_equal, equal_case, not_equal_case };
  How how;
  std::string expected;
  template <class V>
  bool matches(const V& value) const {
    std::string_view text;
    // A null C string equals no text, so only the negated kinds accept it: StrNe("a") matches
    // null, while StrEq("") and HasSubstr("") do not.
    if (!::testing::detail::text_of(value, text)) return how == How::not_equal || how == How::not_equal_case;
    switch (how) {
      // An empty `expected` is found at position 0, so HasSubstr("") accepts any text that is not
      // null. The prefix and suffix cases treat an empty string alike.
      case How::substring: return text.find(expected) != std::string_view::npos;
      case How::prefix: return text.starts_with(expected);
      case How::suffix: return text.ends_with(expected);
      case How::equal: return text == expected;
      case How::not_equal: return text != expected;
      case How::equal_case: return equal_ignoring_case(text, expected);
      case How::not_equal_case: return !equal_ignoring_case(text, expected);
    }
    // The switch returns for each enumerator. This line is reached only if `how` holds some other
    // number, and it gives the function a value on that path as well.
    return false;
  }
  std::string describe() const {
    constexpr const char* WORDS[] = {"has substring ", "starts with ", "ends with ", "is equal to ",
                                     "isn't equal to ", "is equal to (ignoring case) ",
                                     "isn't equal to (ignoring case) "};
    return WORDS[static_cast<int>(how)] + ::testing::detail::quoted(expected);
  }
};

struct RegexMatcher {
  std::string regex;
  // True for MatchesRegex, where the expression must cover the text, and false for ContainsRegex.
  // It picks the wording of describe() as well.
  bool whole;
  template <class V>
  bool matches(const V& value) const {
    std::string_view text;
    // A null C string is no match, and the && keeps the expression from being run on a `text` that
    // was never filled in.
    return ::testing::detail::text_of(value, text) && regex_found(text, regex, whole);
  }
  std::string describe() const {
    return (whole ? "matches regular expression " : "contains regular expression ") + ::testing::detail::quoted(regex);
  }
};

struct EmptyMatcher {
  template <class V>
  bool matches(const V& value) const {
    // Counts elements instead of calling empty(), so arrays and containers that lack that method
    // are accepted.
    return ::testing::detail::size_of(value) == 0;
  }
  std::string describe() const { return "is empty"; }
  template <class V>
  std::string explain(const V& value) const {
    return "whose size is " + std::to_string(::testing::detail::size_of(value));
  }
};

// The count is handed on as std::size_t. SizeIs(3) holds an equality matcher on 3, and
// SizeIs(Gt(2)) holds the GtMatcher, so a container of three elements passes both.
template <class M>
struct SizeMatcher {
  M size;
  template <class V>
  bool matches(const V& value) const {
    return ::testing::detail::matcher_matches(size, ::testing::detail::size_of(value));
  }
  std::string describe() const { return "has a size that " + size.describe(); }
  template <class V>
  std::string explain(const V& value) const {
    // Both outcomes are worded because ExplainMatchResult and Matcher<T>::explain ask for an
    // explanation without first checking that the match failed.
    return "whose size " + std::to_string(::testing::detail::size_of(value)) + (matches(value) ? " matches" : " doesn't match");
  }
};

template <class M>
struct ContainsMatcher;

// Contains(m).Times(n): how many elements match is matched by `times`.
template <class M, class Times>
struct ContainsTimesMatcher {
  M element;
  Times times;
  // Walks the whole container without stopping early, since `times` may set an upper bound as well
  // as a lower one.
  template <class V>
  std::size_t count(const V& value) const {
    std::size_t matching = 0;
    for (const auto& each : value) matching += ::testing::detail::matcher_matches(element, each) ? 1 : 0;
    return matching;
  }
  template <class V>
  bool matches(const V& value) const {
    // `times` sees the count as std::size_t. Contains(5).Times(2) on {5, 1, 5} counts 2 and
    // matches; Times(0) accepts a container in which nothing matches, an empty one included.
    return ::testing::detail::matcher_matches(times, count(value));
  }
  std::string describe() const {
    return "quantity of elements that match " + element.describe() + " " + times.describe();
  }
  template <class V>
  std::string explain(const V& value) const {
    return "whose " + std::to_string(count(value)) + " matching elements " +
           (matches(value) ? "match" : "don't match");
  }
};

template <class M>
struct ContainsMatcher {
  M element;
  template <class V>
  bool matches(const V& value) const {
    // Stops at the first match. An empty container never enters the loop and so does not match.
    for (const auto& each : value) {
      if (::testing::detail::matcher_matches(element, each)) return true;
    }
    return false;
  }
  std::string describe() const { return "contains at least one element that " + element.describe(); }
  // Leaves this matcher unchanged and returns a new one with a copy of `element`. From then on the
  // number of matches is judged by `times` alone, so "at least one" no longer applies.
  template <class T>
  ContainsTimesMatcher<M, MatcherOf<T>> Times(const T& times) const {
    return {element, as_matcher(times)};
  }
};

template <class M>
struct EachMatcher {
  M element;
  template <class V>
  bool matches(const V& value) const {
    // Fails at the first element that does not match. An empty container has no such element and
    // therefore matches.
    for (const auto& each : value) {
      if (!::testing::detail::matcher_matches(element, each)) return false;
    }
    return true;
  }
  std::string describe() const { return "only contains elements that " + element.describe(); }
  // Repeats the walk of matches to find the first offender. Each(Gt(2)) on {3, 1, 4} passes 3,
  // stops at index 1 and gives "whose element #1 doesn't match"; Gt has no explanation of its own,
  // so nothing follows.
  template <class V>
  std::string explain(const V& value) const {
    std::size_t index = 0;
    for (const auto& each : value) {
      if (!::testing::detail::matcher_matches(element, each)) {
        return "whose element #" + std::to_string(index) + " doesn't match" +
               joined_explanation(::testing::detail::matcher_explains(element, each));
      }
      ++index;
    }
    // Reached when every element matches, so there is nothing to explain.
    return {};
  }
  // Puts the comma in front only when there is something to join, which keeps a nested matcher
  // without an explanation from leaving a dangling ", ".
  static std::string joined_explanation(const std::string& explanation) {
    return explanation.empty() ? std::string() : ", " + explanation;
  }
};

// ElementsAre and ElementsAreArray: the elements in order, each matching its matcher.
template <class M>
struct ElementsMatcher {
  // A vector needs one type for all its matchers. ElementsAreArray gets it from the container's
  // element type; ElementsAre, whose arguments may differ in type, gets it by wrapping them in
  // OneOf.
  std::vector<M> elements;
  template <class V>
  bool matches(const V& value) const {
    // Must come before the loop: with the sizes equal, elements[index++] cannot run past the end
    // of the vector. It also means that extra or missing elements are a mismatch.
    if (::testing::detail::size_of(value) != elements.size()) return false;
    std::size_t index = 0;
    for (const auto& each : value) {
      if (!::testing::detail::matcher_matches(elements[index++], each)) return false;
    }
    return true;
  }
  std::string describe() const {
    std::vector<std::string> descriptions;
    for (const M& element : elements) descriptions.push_back(element.describe());
    return elements_description(descriptions);
  }
  template <class V>
  std::string explain(const V& value) const {
    // The same order as in matches: a difference in size is reported first, and only equal sizes
    // let the loop index `elements` by the position in the value.
    const std::size_t size = ::testing::detail::size_of(value);
    if (size != elements.size()) return "which has " + std::to_string(size) + (size == 1 ? " element" : " elements");
    std::size_t index = 0;
    for (const auto& each : value) {
      // Here `index` is raised at the end of the loop and not inside the call, because the failing
      // position is still needed for the nested explanation and for the message.
      if (!::testing::detail::matcher_matches(elements[index], each)) {
        const std::string why = ::testing::detail::matcher_explains(elements[index], each);
        return "whose element #" + std::to_string(index) + " doesn't match" + (why.empty() ? "" : ", " + why);
      }
      ++index;
    }
    return {};
  }
};

// UnorderedElementsAre: some order of the elements matches the matchers one to one.
template <class M>
struct UnorderedMatcher {
  std::vector<M> elements;
  template <class V>
  bool matches(const V& value) const {
    // With equal sizes, giving each element its own matcher also uses up all the matchers, so one
    // call to perfect_matching settles both directions.
    if (::testing::detail::size_of(value) != elements.size()) return false;
    // One row for each element and one column for each matcher. Taking the first fit would not do:
    // for the values {1, 5} and the matchers Gt(0), Eq(1), giving 1 to Gt(0) leaves 5 with Eq(1).
    // The rows [true, true] and [true, false] let perfect_matching give 1 to Eq(1) and 5 to Gt(0).
    std::vector<std::vector<bool>> table;
    for (const auto& each : value) {
      // The reference into `table` stays valid while the row is filled, because the table grows
      // only on the next turn of the loop.
      std::vector<bool>& row = table.emplace_back();
      for (const M& element : elements) row.push_back(::testing::detail::matcher_matches(element, each));
    }
    return perfect_matching(table, elements.size());
  }
  std::string describe() const {
    std::vector<std::string> descriptions;
    for (const M& element : elements) descriptions.push_back(element.describe());
    return unordered_description(descriptions);
  }
  template <class V>
  std::string explain(const V& value) const {
    const std::size_t size = ::testing::detail::size_of(value);
    if (size != elements.size()) return "which has " + std::to_string(size) + (size == 1 ? " element" : " elements");
    // Builds the table a second time. No single element can be blamed when a pairing fails, so the
    // text speaks of the elements as a whole.
    return matches(value) ? std::string() : "where no permutation of the elements matches";
  }
};

// A variant of several matchers of different types, as one type: what the element matchers of
// ElementsAre(1, Gt(2)) are held as.
template <class... Ms>
struct OneOf {
  // Each OneOf carries the full set of matchers and uses just one. ElementsAre(1, Gt(2)) makes two
  // objects of the same type, both holding the pair, with `which` set to 0 and 1.
  std::tuple<Ms...> all;
  std::size_t which;
  template <class V>
  bool matches(const V& value) const {
    return visit([&](const auto& matcher) { return ::testing::detail::matcher_matches(matcher, value); });
  }
  std::string describe() const {
    // The conversion to std::string matters: visit deduces a single return type from all its
    // branches, so a matcher whose describe() returns a const char* must give the same type as the
    // others.
    return visit([](const auto& matcher) { return std::string(matcher.describe()); });
  }
  template <class V>
  std::string explain(const V& value) const {
    return visit([&](const auto& matcher) { return ::testing::detail::matcher_explains(matcher, value); });
  }
  // Turns the run-time index into a compile-time one by trying I = 0, 1, 2 and so on through
  // recursive instantiation. `f` is instantiated for every matcher in the tuple, so each of them
  // must accept the value's type, even at positions where it is not the one used.
  template <class F, std::size_t I = 0>
  auto visit(const F& f) const {
    // The last matcher is taken without comparing `which`, so that every path returns a value.
    // This relies on `which` being below the number of matchers, as each_of ensures.
    if constexpr (I + 1 == sizeof...(Ms)) {
      return f(std::get<I>(all));
    } else {
      if (which == I) return f(std::get<I>(all));
      return visit<F, I + 1>(f);
    }
  }
};

template <class... Ts, std::size_t... I>
std::vector<OneOf<MatcherOf<Ts>...>> each_of(std::index_sequence<I...>, const Ts&... values) {
  // The arguments are converted once; the line below then copies this tuple into each entry. For n
  // arguments that makes n entries of n matchers, a cost that grows with the square of the list's
  // length.
  const std::tuple<MatcherOf<Ts>...> all(as_matcher(values)...);
  // Expands over I, so entry 0 gets which = 0, entry 1 gets which = 1 and so on. The index
  // sequence must be as long as Ts; the callers pass index_sequence_for<Ts...>.
  return {OneOf<MatcherOf<Ts>...>{all, I}...};
}

template <class First, class Second>
struct PairMatcher {
  First first;
  Second second;
  template <class V>
  bool matches(const V& value) const {
    // `second` is consulted only when `first` matches. Any type with public members first and
    // second will do, a map's entries included.
    return ::testing::detail::matcher_matches(first, value.first) && ::testing::detail::matcher_matches(second, value.second);
  }
  std::string describe() const {
    return "has a first field that " + first.describe() + ", and has a second field that " + second.describe();
  }
};

template <class M>
struct KeyMatcher {
  M key;
  template <class V>
  bool matches(const V& value) const {
    // Looks at the first member alone, so Contains(Key("a")) finds a map entry whatever its mapped
    // value is.
    return ::testing::detail::matcher_matches(key, value.first);
  }
  std::string describe() const { return "has a key that " + key.describe(); }
};

template <class Member, class M>
struct FieldMatcher {
  // A pointer to a data member or to a const member function without parameters. Its type decides
  // how matches reads the object.
  Member member;
  M field;
  // Affects the words of the description only; the way the member is reached does not depend on
  // it.
  bool property;
  template <class V>
  bool matches(const V& value) const {
    // A raw pointer to the object is followed first, so Field works on T and on T* alike. A null
    // pointer is a mismatch and is not followed.
    if constexpr (std::is_pointer_v<V>) {
      return value != nullptr && matches(*value);
    } else if constexpr (std::is_member_function_pointer_v<Member>) {
      return ::testing::detail::matcher_matches(field, (value.*member)());
    } else {
      return ::testing::detail::matcher_matches(field, value.*member);
    }
  }
  std::string describe() const {
    return std::string(property ? "is an object whose given property " : "is an object whose given field ") +
           field.describe();
  }
};

// Field or Property given the member's name: "is an object whose field `x` ...".
template <class Inner>
struct Named {
  Inner inner;
  // The pointer is kept, not the characters, so the name must live as long as the matcher; a
  // string literal does.
  const char* name;
  template <class V>
  bool matches(const V& value) const {
    return inner.matches(value);
  }
  // Reaches into inner.property and inner.field to word the sentence around the name, so Inner has
  // to be a FieldMatcher or have the same two members.
  std::string describe() const {
    return std::string(inner.property ? "is an object whose property `" : "is an object whose field `") + name +
           "` " + inner.field.describe();
  }
};

template <class M>
struct PointeeMatcher {
  M pointee;
  template <class V>
  bool matches(const V& value) const {
    // A null pointer is a mismatch, and the && keeps it from being dereferenced. Smart pointers
    // work as well, since only != nullptr and * are used.
    return value != nullptr && ::testing::detail::matcher_matches(pointee, *value);
  }
  std::string describe() const { return "points to a value that " + pointee.describe(); }
};

template <class M>
struct OptionalMatcher {
  M inner;
  template <class V>
  bool matches(const V& value) const {
    // Asks first whether a value is held, then matches what is inside. For a std::optional<bool>
    // that holds false the first test is true and the inner matcher sees false, so Optional(false)
    // matches.
    return static_cast<bool>(value) && ::testing::detail::matcher_matches(inner, *value);
  }
  std::string describe() const { return "value " + inner.describe(); }
  template <class V>
  std::string explain(const V& value) const {
    // Covers only the empty case. When a value is held but does not match, the explanation is
    // empty and the printed value has to speak for itself.
    return static_cast<bool>(value) ? std::string() : "which is not engaged";
  }
};

template <bool All, class... Ms>
struct CombinedMatcher {
  std::tuple<Ms...> each;
  template <class V>
  bool matches(const V& value) const {
    // The folds run left to right and stop as && and || do: AllOf at the first mismatch, AnyOf at
    // the first match. Later matchers are then not run on the value, so a cheap or guarding
    // matcher belongs first.
    return std::apply(
        [&](const auto&... matcher) {
          if constexpr (All) {
            return (::testing::detail::matcher_matches(matcher, value) && ...);
          } else {
            return (::testing::detail::matcher_matches(matcher, value) || ...);
          }
        },
        each);
  }
  std::string describe() const {
    std::string text;
    // An empty `text` marks the first matcher. For AllOf(Gt(1), Lt(5)) the steps add "(is > 1",
    // then ") and (is < 5", and the return adds the last ")", giving "(is > 1) and (is < 5)".
    std::apply(
        [&](const auto&... matcher) {
          ((text += (text.empty() ? "(" : All ? ") and (" : ") or (") + std::string(matcher.describe())), ...);
        },
        each);
    return text + ")";
  }
};

// Turns round whatever the inner matcher answers, including its answer for null: HasSubstr("x")
// rejects a null C string, so Not(HasSubstr("x")) accepts it. It has no explain, because the inner
// one is worded for a value that failed to match.
template <class M>
struct NotMatcher {
  M inner;
  template <class V>
  bool matches(const V& value) const {
    return !::testing::detail::matcher_matches(inner, value);
  }
  std::string describe() const { return "not (" + inner.describe() + ")"; }
};

template <class F>
struct FloatingMatcher {
  F expected;
  F error;  // < 0: within 4 units in the last place
  bool nan_equal;
  template <class V>
  bool matches(const V& value) const {
    // The value is converted to F before anything is compared, so a double given to FloatEq is
    // first rounded to float.
    const F actual = static_cast<F>(value);
    if (error < 0) return almost_equal(actual, expected, nan_equal);
    // Needed for infinities: infinity minus infinity is NaN, and NaN <= error is false, so without
    // this line an infinite value would not be near itself.
    if (actual == expected) return true;
    // Subtracts the smaller from the larger, which gives a distance of zero or more without
    // calling a math function. DoubleNear(1.0, 0.5) on 1.25 gives 0.25 and matches. If either side
    // is NaN the difference is NaN and the result is false, so `nan_equal` plays no part on this
    // path.
    const F difference = actual > expected ? actual - expected : expected - actual;
    return difference <= error;
  }
  std::string describe() const {
    std::string text = "is approximately " + ::testing::detail::print(expected);
    // A negative `error` is a marker and not a tolerance, so it is left out of the text.
    if (error >= 0) text += " (absolute error <= " + ::testing::detail::print(error) + ")";
    return text;
  }
};

// ContainerEq: the container equals the one given; the explanation names the elements of each
// that the other lacks.
template <class Container>
struct ContainerEqMatcher {
  Container expected;
  template <class V>
  bool matches(const V& value) const {
    // Compares the sizes first, then leaves the decision to the container's own ==, which must
    // accept the two types. For sequences such as std::vector the order of the elements therefore
    // counts.
    return ::testing::detail::size_of(value) == ::testing::detail::size_of(expected) && static_cast<bool>(value == expected);
  }
  std::string describe() const { return "equals " + ::testing::detail::print(expected); }
  template <class V>
  std::string explain(const V& value) const {
    // The difference is taken in both directions. For the value {1, 2, 4} and the expected {1, 2,
    // 3}, `extra` is "4" and `lacking` is "3". Containers that differ only in order or in how
    // often an element occurs leave both empty, and then no explanation is given.
    const std::string extra = missing_from(value, expected);
    const std::string lacking = missing_from(expected, value);
    std::string text;
    if (!extra.empty()) text = "which has these unexpected elements: " + extra;
    if (!lacking.empty()) text += (text.empty() ? "which doesn't have these expected elements: "
                                                : ",\nand doesn't have these expected elements: ") + lacking;
    return text;
  }
  // The elements of `from` that `in` does not hold, as "a, b".
  template <class A, class B>
  static std::string missing_from(const A& from, const B& in) {
    std::string text;
    // Compares each element with the other container by ==, so neither side needs to be sorted or
    // hashable. The work is the product of the two sizes, which is spent only when an explanation
    // is asked for.
    for (const auto& element : from) {
      bool found = false;
      for (const auto& other : in) found = found || static_cast<bool>(element == other);
      if (!found) text += (text.empty() ? "" : ", ") + ::testing::detail::print(element);
    }
    return text;
  }
};

// VariantWith<T>: the variant holds a T that matches.
template <class T, class M>
struct VariantMatcher {
  M inner;
  template <class V>
  bool matches(const V& value) const {
    // Found by argument-dependent lookup: this header need not include <variant>.
    const T* held = get_if<T>(&value);
    // get_if gives null when the variant holds another alternative, so that case is a mismatch,
    // and the inner matcher never sees a value of a different type.
    return held != nullptr && ::testing::detail::matcher_matches(inner, *held);
  }
  std::string describe() const {
    return "is a variant<> with value of type '" + std::string(::harness::type_name<T>()) + "' and the value " +
           inner.describe();
  }
  template <class V>
  std::string explain(const V& value) const {
    const T* held = get_if<T>(&value);
    // Holding the wrong type is told apart from holding a T that fails; in the second case the
    // inner matcher's own explanation is passed on.
    if (held == nullptr) return "whose value is not of type '" + std::string(::harness::type_name<T>()) + "'";
    return ::testing::detail::matcher_explains(inner, *held);
  }
};

// IsSupersetOf and IsSubsetOf: each matcher has an element of its own (superset), or each element
// a matcher of its own (subset).
template <class M>
struct SetMatcher {
  std::vector<M> elements;
  // Decides which side becomes the rows of the table. IsSubsetOf builds its matcher through
  // IsSupersetOf and then clears this flag.
  bool superset;
  template <class V>
  bool matches(const V& value) const {
    // Every row must get a column of its own, while columns may be left over, so the side that has
    // to be used up forms the rows. IsSupersetOf({1, 2}) on {1, 2, 3} has two rows and three
    // columns, and the column for 3 stays free.
    std::vector<std::vector<bool>> table;
    if (superset) {
      // Repeated matchers need separate elements: IsSupersetOf({1, 1}) on {1, 2} makes two rows
      // that both want column 0, so it fails.
      for (const M& element : elements) {
        std::vector<bool>& row = table.emplace_back();
        for (const auto& each : value) row.push_back(::testing::detail::matcher_matches(element, each));
      }
      return perfect_matching(table, ::testing::detail::size_of(value));
    }
    // The roles are swapped here: the elements are the rows and the matchers may be left over. An
    // empty value has no rows that need a place.
    for (const auto& each : value) {
      std::vector<bool>& row = table.emplace_back();
      for (const M& element : elements) row.push_back(::testing::detail::matcher_matches(element, each));
    }
    return perfect_matching(table, elements.size());
  }
  std::string describe() const {
    std::string text = superset ? "has, for each of these, an element of its own that:"
                                : "has each element matching one of these, none matching two elements:";
    for (const M& element : elements) text += "\n - " + element.describe();
    return text;
  }
};

// The comparisons of a pair or 2-tuple's two values, for Pointwise: Eq(), Lt(), FloatNear(e), ...
template <class Compare>
struct PairRelation {
  Compare compare;
  // Kept as a pointer. The factories below pass string literals, which outlive any matcher.
  const char* words;
  // The unqualified get with std::get brought in reaches std::pair and std::tuple, and also
  // pair-like types that offer a get in their own namespace.
  template <class V>
  bool matches(const V& value) const {
    using std::get;
    return static_cast<bool>(compare(get<0>(value), get<1>(value)));
  }
  std::string describe() const { return words; }
};

// Pointwise: the elements pair up, in order, with those of `expected` and each pair matches.
template <class M, class Container>
struct PointwiseMatcher {
  M relation;
  Container expected;
  template <class V>
  bool matches(const V& value) const {
    // Guards the loop: `other` is advanced once for each element of the value, so it stays within
    // `expected` only when the sizes are equal.
    if (::testing::detail::size_of(value) != ::testing::detail::size_of(expected)) return false;
    auto other = std::begin(expected);
    for (const auto& each : value) {
      // The pair holds references, so elements are not copied and need not be copyable. The tested
      // element comes first and the expected one second: Pointwise(Lt(), {5, 6}) on {1, 9} checks
      // 1 < 5, which holds, then 9 < 6, which does not.
      if (!::testing::detail::matcher_matches(relation, std::pair<const decltype(each)&, const decltype(*other)&>(each, *other))) {
        return false;
      }
      ++other;
    }
    return true;
  }
  std::string describe() const {
    return "contains " + std::to_string(::testing::detail::size_of(expected)) + " values, where each value and its corresponding "
           "value in " + ::testing::detail::print(expected) + " " + relation.describe();
  }
  template <class V>
  std::string explain(const V& value) const {
    const std::size_t size = ::testing::detail::size_of(value);
    if (size != ::testing::detail::size_of(expected)) return "which contains " + std::to_string(size) + " values";
    std::size_t index = 0;
    auto other = std::begin(expected);
    // Walks both sequences again to find the first pair that fails. In the example of Lt() with
    // {5, 6} against {1, 9} it names the pair (9, 6) at index #1.
    for (const auto& each : value) {
      if (!::testing::detail::matcher_matches(relation, std::pair<const decltype(each)&, const decltype(*other)&>(each, *other))) {
        return "where the value pair (" + ::testing::detail::print(each) + ", " + ::testing::detail::print(*other) + ") at index #" +
               std::to_string(index) + " don't match";
      }
      ++other;
      ++index;
    }
    return {};
  }
};

// WhenSorted: the elements, sorted by <, match.
template <class M>
struct SortedMatcher {
  M inner;
  template <class V>
  bool matches(const V& value) const {
    // The inner matcher is given a sorted std::vector and not the original container, so the
    // tested value is left unchanged, and an inner matcher has to accept a vector of the element
    // type.
    return ::testing::detail::matcher_matches(inner, sorted(value));
  }
  std::string describe() const { return "(when sorted) " + inner.describe(); }
  template <class V>
  std::string explain(const V& value) const {
    const auto elements = sorted(value);
    // Any position in the inner explanation counts in the sorted order, which is why the sorted
    // elements are printed in front of it.
    const std::string why = ::testing::detail::matcher_explains(inner, elements);
    return "which is " + ::testing::detail::print(elements) + " when sorted" + (why.empty() ? "" : ", " + why);
  }
  // An insertion sort: this header keeps away from <algorithm>.
  template <class V>
  static auto sorted(const V& value) {
    std::vector<std::remove_cv_t<std::remove_reference_t<decltype(*std::begin(value))>>> elements;
    for (const auto& each : value) {
      elements.push_back(each);
      // What stands before the new element is already sorted, so the new one moves left until its
      // neighbour is not greater. For 3, 1, 2 the vector goes [3], [1, 3], then [1, 3, 2] to [1,
      // 2, 3]. The strict < leaves equal elements in their order, and i > 0 ends the walk at the
      // front. The time grows with the square of the size.
      for (std::size_t i = elements.size() - 1; i > 0 && elements[i] < elements[i - 1]; --i) {
        std::swap(elements[i], elements[i - 1]);
      }
    }
    return elements;
  }
};

// ResultOf: what `function` gives for the value matches.
template <class F, class M>
struct ResultOfMatcher {
  F function;
  M inner;
  // Used by the ResultOf that takes no description, whose braces leave this member out; the other
  // overload fills it in.
  std::string what = "the given callable";
  template <class V>
  bool matches(const V& value) const {
    // The held callable is const here, so it must be callable as const. A failure calls it again
    // for the explanation, and a function that gives a different result the second time would make
    // the report disagree with the verdict.
    return ::testing::detail::matcher_matches(inner, function(value));
  }
  std::string describe() const { return "is mapped by " + what + " to a value that " + inner.describe(); }
  template <class V>
  std::string explain(const V& value) const {
    return "which is mapped by " + what + " to " + ::testing::detail::print(function(value));
  }
};

// Ref: the value is the very object given.
template <class T>
struct RefMatcher {
  // Points at the caller's object and keeps no copy, since identity is what is tested. The object
  // must outlive the matcher, and describe() prints its contents as they are at that moment.
  const T* object;
  template <class V>
  bool matches(const V& value) const {
    // Addresses are compared as const void*, so the two static types need not be the same.
    // __builtin_addressof gives the real address even where a class overloads the & operator.
    return static_cast<const void*>(__builtin_addressof(value)) == static_cast<const void*>(object);
  }
  std::string describe() const { return "references the variable " + ::testing::detail::print(*object); }
};

// BeginEndDistanceIs: the distance from begin() to end() matches.
template <class M>
struct DistanceMatcher {
  M distance;
  template <class V>
  bool matches(const V& value) const {
    // Passed as a signed std::ptrdiff_t, the usual type of an iterator distance, whereas SizeIs
    // passes std::size_t. A Matcher<T> used inside should have a T to suit.
    return ::testing::detail::matcher_matches(distance, static_cast<std::ptrdiff_t>(::testing::detail::size_of(value)));
  }
  std::string describe() const { return "distance between begin() and end() " + distance.describe(); }
  template <class V>
  std::string explain(const V& value) const {
    return "whose distance between begin() and end() " + std::to_string(::testing::detail::size_of(value)) +
           (matches(value) ? " matches" : " doesn't match");
  }
};

struct NanMatcher {
  template <class V>
  bool matches(const V& value) const {
    // In IEEE arithmetic NaN is the one value that differs from itself. No <cmath> is needed, and
    // it works for any floating-point type.
    return value != value;
  }
  std::string describe() const { return "is NaN"; }
};

// Throws<E>() and ThrowsMessage<E>(m): calling the value throws an E (whose what() matches).
template <class E, class M>
struct ThrowsMatcher {
  M message;
  // False for Throws<E>() without an argument; `message` is then an unused AnythingMatcher that
  // merely fills the type.
  bool check_message;
  template <class V>
  bool matches(const V& value) const {
    // The tested value is itself called, so EXPECT_THAT is given a lambda or another callable that
    // is const and takes no arguments; what it returns is dropped. Returning normally leads past
    // the handlers to the last return, which is a mismatch.
    try {
      (void)value();
    } catch (const E& error) {
      // The text is put into a std::string so that a plain expected message is compared by its
      // characters and not by address. The expression is compiled in both modes, so E needs a
      // what() even when no message is checked.
      return !check_message || ::testing::detail::matcher_matches(message, std::string(error.what()));
    } catch (...) {
      // An exception of an unrelated type counts as a mismatch and does not leave the matcher, so
      // the assertion can still report the failure.
      return false;
    }
    return false;
  }
  std::string describe() const {
    std::string text = "throws an exception of type " + std::string(::harness::type_name<E>());
    if (check_message) text += " which has a message that " + message.describe();
    return text;
  }
};

// Conditional: the first matcher when `condition` holds, else the second.
template <class A, class B>
struct ConditionalMatcher {
  bool condition;
  A when_true;
  B when_false;
  template <class V>
  bool matches(const V& value) const {
    // Only the chosen matcher runs, but both are compiled against the value, so both must accept
    // its type.
    return condition ? ::testing::detail::matcher_matches(when_true, value) : ::testing::detail::matcher_matches(when_false, value);
  }
  std::string describe() const { return condition ? when_true.describe() : when_false.describe(); }
  template <class V>
  std::string explain(const V& value) const {
    return condition ? ::testing::detail::matcher_explains(when_true, value) : ::testing::detail::matcher_explains(when_false, value);
  }
};

// The fields of an aggregate of N members as a tuple of references (FieldsAre), up to eight.
template <std::size_t N, class T>
auto fields_of(const T& value) {
  if constexpr (N == 1) {
    const auto& [a] = value;
    // std::tie gathers references into `value` and copies no fields, so the tuple may be used only
    // while the value lives.
    return std::tie(a);
  } else if constexpr (N == 2) {
    const auto& [a, b] = value;
    return std::tie(a, b);
  } else if constexpr (N == 3) {
    const auto& [a, b, c] = value;
    return std::tie(a, b, c);
  } else if constexpr (N == 4) {
    const auto& [a, b, c, d] = value;
    return std::tie(a, b, c, d);
  } else if constexpr (N == 5) {
    const auto& [a, b, c, d, e] = value;
    return std::tie(a, b, c, d, e);
  } else if constexpr (N == 6) {
    const auto& [a, b, c, d, e, f] = value;
    return std::tie(a, b, c, d, e, f);
  } else if constexpr (N == 7) {
    const auto& [a, b, c, d, e, f, g] = value;
    return std::tie(a, b, c, d, e, f, g);
  } else {
    // Anything outside one to eight ends up here, zero included, and stops the build with this
    // message.
    static_assert(N == 8, "FieldsAre takes one to eight fields here");
    const auto& [a, b, c, d, e, f, g, h] = value;
    return std::tie(a, b, c, d, e, f, g, h);
  }
}

// FieldsAre: each field, in order, matches its matcher.
template <class... Ms>
struct FieldsMatcher {
  std::tuple<Ms...> each;
  template <class V>
  bool matches(const V& value) const {
    // first_mismatch returns the number of matchers when all of them match, an index that no field
    // can have.
    return first_mismatch(value) == sizeof...(Ms);
  }
  template <class V>
  std::size_t first_mismatch(const V& value) const {
    const auto fields = fields_of<sizeof...(Ms)>(value);
    std::size_t index = 0;
    bool all = true;
    // A fold over the field indexes. Once `all` turns false the && skips the remaining matchers,
    // so `index` keeps the first failure. FieldsAre(1, 2, 3) on the fields 1, 5, 9 matches field
    // 0, sets index = 1 at field 1 and does not look at field 2.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((all = all && (::testing::detail::matcher_matches(std::get<I>(each), std::get<I>(fields)) || (index = I, false))), ...);
    }(std::index_sequence_for<Ms...>());
    // `index` is 0 both when nothing failed and when field 0 did, so `all` is what tells the two
    // apart.
    return all ? sizeof...(Ms) : index;
  }
  std::string describe() const {
    std::string text = "has field ";
    std::size_t index = 0;
    std::apply(
        [&](const auto&... matcher) {
          ((text += (index == 0 ? "#" : ", and has field #") + std::to_string(index++) + " that " +
                    std::string(matcher.describe())),
           ...);
        },
        each);
    return text;
  }
  template <class V>
  std::string explain(const V& value) const {
    const std::size_t index = first_mismatch(value);
    return index == sizeof...(Ms) ? std::string() : "whose field #" + std::to_string(index) + " does not match";
  }
};

// WhenDynamicCastTo<To>: the value cast to To (a pointer, which may be null, or a reference, which
// fails to match when the cast does) matches.
template <class To, class M>
struct DynamicCastMatcher {
  M inner;
  template <class V>
  bool matches(const V& value) const {
    // The form of To picks the failure behaviour, as dynamic_cast itself does for pointers and
    // references.
    if constexpr (std::is_reference_v<To>) {
      using Target = std::remove_reference_t<To>;
      // The cast is done on the address so that a failure shows up as a null pointer; casting to a
      // reference would throw std::bad_cast out of the matcher.
      const Target* cast = dynamic_cast<const Target*>(__builtin_addressof(value));
      return cast != nullptr && ::testing::detail::matcher_matches(inner, *cast);
    } else {
      // A failed pointer cast hands null to the inner matcher, which decides what that means:
      // IsNull() accepts it, and Pointee(...) rejects it.
      return ::testing::detail::matcher_matches(inner, dynamic_cast<To>(value));
    }
  }
  std::string describe() const {
    return "when dynamic_cast to " + std::string(::harness::type_name<To>()) + ", " + inner.describe();
  }
};

// Pointer: the pointer itself (a smart pointer's get()) matches; Address: the value's address does.
template <class M>
struct PointerMatcher {
  M inner;
  template <class V>
  bool matches(const V& value) const {
    // Raw pointers are passed on as they are; any other type must have a get(), as std::unique_ptr
    // and std::shared_ptr do.
    if constexpr (std::is_pointer_v<V>) {
      return ::testing::detail::matcher_matches(inner, value);
    } else {
      return ::testing::detail::matcher_matches(inner, value.get());
    }
  }
  std::string describe() const { return "is a pointer that " + inner.describe(); }
};
template <class M>
struct AddressMatcher {
  M inner;
  template <class V>
  bool matches(const V& value) const {
    // The inner matcher receives a const V*, the address of the tested object itself and not of a
    // copy, because values are passed by reference all the way from match_that.
    return ::testing::detail::matcher_matches(inner, __builtin_addressof(value));
  }
  std::string describe() const { return "has address that " + inner.describe(); }
};

// WhenSortedBy: the elements, sorted by `less`, match.
template <class Less, class M>
struct SortedByMatcher {
  Less less;
  M inner;
  template <class V>
  auto sorted(const V& value) const {
    std::vector<std::remove_cv_t<std::remove_reference_t<decltype(*std::begin(value))>>> elements;
    for (const auto& each : value) {
      elements.push_back(each);
      // The same insertion sort as in SortedMatcher, with `less` in place of <. It should be a
      // strict ordering; if it held for equal elements, they would be moved past each other and
      // end up in reverse order.
      for (std::size_t i = elements.size() - 1; i > 0 && less(elements[i], elements[i - 1]); --i) {
        std::swap(elements[i], elements[i - 1]);
      }
    }
    return elements;
  }
  template <class V>
  bool matches(const V& value) const {
    return ::testing::detail::matcher_matches(inner, sorted(value));
  }
  std::string describe() const { return "(when sorted) " + inner.describe(); }
  template <class V>
  std::string explain(const V& value) const {
    // Shows the sorted elements only. The inner matcher's explanation is not added here, unlike in
    // WhenSorted.
    return "which is " + ::testing::detail::print(sorted(value)) + " when sorted";
  }
};

// AllOfArray and AnyOfArray: every matcher of a list, or one of them.
template <class M, bool All>
struct EachOfArray {
  std::vector<M> each;
  // Builds the list by converting each element with as_matcher, so a list of plain values becomes
  // a list of equality matchers.
  template <class Container>
  static EachOfArray of(const Container& container) {
    EachOfArray matcher;
    for (const auto& element : container) matcher.each.push_back(as_matcher(element));
    return matcher;
  }
  template <class V>
  bool matches(const V& value) const {
    for (const M& matcher : each) {
      // Stops at the first matcher whose answer settles the result. With All = true that is a
      // mismatch, and !All gives false; with All = false it is a match, and !All gives true.
      if (::testing::detail::matcher_matches(matcher, value) != All) return !All;
    }
    // Nothing settled the result earlier, so AllOfArray matches and AnyOfArray does not. An empty
    // list comes straight here, which is why describe() words it as "is anything" or "never
    // matches".
    return All;
  }
  std::string describe() const {
    std::string text;
    for (const M& matcher : each) text += (text.empty() ? "(" : All ? ") and (" : ") or (") + matcher.describe();
    return text.empty() ? std::string(All ? "is anything" : "never matches") : text + ")";
  }
};

// A matcher class written for gmock (`using is_gtest_matcher = void;`, MatchAndExplain(value,
// std::ostream*) and DescribeTo(std::ostream*)), spoken as the protocol.
template <class G>
struct GtestStyleMatcher {
  G held;
  template <class V>
  bool matches(const V& value) const {
    // The class answers and explains in one call, and streamed_text returns only the text. The
    // answer is therefore carried out through a pointer to this local, and the text is dropped.
    bool matched = false;
    struct Call {
      const G* held;
      const V* value;
      bool* matched;
    } call{&held, &value, &matched};
    (void)::harness::detail::streamed_text(
        [](std::ostream& out, const void* given) {
          // The lambda captures nothing and gets its data through the untyped pointer, which must
          // point at a Call of this very function; the two structs named Call in this type are
          // different.
          const Call& c = *static_cast<const Call*>(given);
          *c.matched = static_cast<bool>(c.held->MatchAndExplain(*c.value, &out));
        },
        &call);
    return matched;
  }
  template <class V>
  std::string explain(const V& value) const {
    struct Call {
      const G* held;
      const V* value;
    } call{&held, &value};
    // Runs MatchAndExplain a second time, now for its text and without regard to its answer.
    return ::harness::detail::streamed_text(
        [](std::ostream& out, const void* given) {
          const Call& c = *static_cast<const Call*>(given);
          (void)c.held->MatchAndExplain(*c.value, &out);
        },
        &call);
  }
  std::string describe() const {
    return ::harness::detail::streamed_text(
        [](std::ostream& out, const void* given) { static_cast<const G*>(given)->DescribeTo(&out); }, &held);
  }
};

template <class Predicate>
struct TrulyMatcher {
  Predicate predicate;
  template <class V>
  bool matches(const V& value) const {
    // The predicate is called as const, and its result may be anything that converts to bool.
    return static_cast<bool>(predicate(value));
  }
  std::string describe() const { return "satisfies the given predicate"; }
};

// The whole of an EXPECT_THAT apart from the reporting. The value is taken by reference and not
// copied, which Ref and Address depend on.
template <class T, class M>
AssertionResult match_that(const char* expression, const T& value, const M& given) {
  const auto matcher = as_matcher(given);
  // On success nothing is printed or described. The words are built only below, so the cost of
  // formatting falls on failures alone, although the value's type must still compile with print.
  if (::testing::detail::matcher_matches(matcher, value)) return AssertionSuccess();
  return match_failure(expression, ::testing::detail::print(value), matcher.describe(), ::testing::detail::matcher_explains(matcher, value));
}

}  // namespace detail

// What a MATCHER body writes its explanation to (`*result_listener << ...`).
class MatchResultListener {
 public:
  // Passing null makes a listener that drops what is written to it. matches uses such a listener,
  // so code that explains itself can write without testing the pointer.
  explicit MatchResultListener(std::string* text) : text_(text) {}
  template <class T>
  MatchResultListener& operator<<(const T& value) {
    if (text_ != nullptr) detail::append_value(*text_, value);
    return *this;
  }
  // Whether what is written is kept (only when the failure is explained).
  bool IsInterested() const { return text_ != nullptr; }

 private:
  // Not owned: the string must outlive the listener.
  std::string* text_;
};

namespace detail {
// Holds the text as a base class. Bases are built in the order they are listed and before any
// member, so the string already exists when MatchResultListener is given its address.
struct ListenerText {
  std::string text;
};
}  // namespace detail

// A listener that keeps what is written to it, for ExplainMatchResult.
class StringMatchResultListener : private detail::ListenerText, public MatchResultListener {
 public:
  // `&text` names the string in the first base, so str() reads exactly what operator<< has
  // written.
  StringMatchResultListener() : MatchResultListener(&text) {}
  std::string str() const { return text; }
  void Clear() { text.clear(); }
};

// The anything matcher, `_`.
inline constexpr detail::AnythingMatcher _{};
// T has to be written out at the call but is not checked: A<int>() accepts a value of another type
// too.
template <class T>
detail::AnythingMatcher A() {
  return {};
}
template <class T>
detail::AnythingMatcher An() {
  return {};
}

// Keeps a copy of the value as it is, without as_matcher, so its own type takes part in the
// comparison. The Eq() without arguments further down is a different thing: a relation between two
// values for Pointwise.
template <class T>
detail::EqMatcher<T> Eq(const T& value) {
  return {value};
}
template <class T>
detail::NeMatcher<T> Ne(const T& value) {
  return {value};
}
template <class T>
detail::LtMatcher<T> Lt(const T& value) {
  return {value};
}
template <class T>
detail::LeMatcher<T> Le(const T& value) {
  return {value};
}
template <class T>
detail::GtMatcher<T> Gt(const T& value) {
  return {value};
}
template <class T>
detail::GeMatcher<T> Ge(const T& value) {
  return {value};
}
inline detail::NullMatcher IsNull() { return {true}; }
inline detail::NullMatcher NotNull() { return {false}; }
inline detail::TruthMatcher IsTrue() { return {true}; }
inline detail::TruthMatcher IsFalse() { return {false}; }

inline detail::TextMatcher HasSubstr(std::string text) { return {detail::TextMatcher::How::substring, std::move(text)}; }
inline detail::TextMatcher StartsWith(std::string text) { return {detail::TextMatcher::How::prefix, std::move(text)}; }
inline detail::TextMatcher EndsWith(std::string text) { return {detail::TextMatcher::How::suffix, std::move(text)}; }
inline detail::TextMatcher StrEq(std::string text) { return {detail::TextMatcher::How::equal, std::move(text)}; }
inline detail::TextMatcher StrNe(std::string text) { return {detail::TextMatcher::How::not_equal, std::move(text)}; }
inline detail::TextMatcher StrCaseEq(std::string text) {
  return {detail::TextMatcher::How::equal_case, std::move(text)};
}
inline detail::TextMatcher StrCaseNe(std::string text) {
  return {detail::TextMatcher::How::not_equal_case, std::move(text)};
}
inline detail::RegexMatcher ContainsRegex(std::string regex) { return {std::move(regex), false}; }
inline detail::RegexMatcher MatchesRegex(std::string regex) { return {std::move(regex), true}; }

inline detail::EmptyMatcher IsEmpty() { return {}; }
template <class M>
detail::SizeMatcher<detail::MatcherOf<M>> SizeIs(const M& size) {
  return {detail::as_matcher(size)};
}
// The relations of Pointwise, on a pair's or 2-tuple's two values.
namespace detail {
// In these relations `a` is the tested element and `b` the expected one, as PointwiseMatcher pairs
// them. Their types may differ, since the call operator is a template.
struct PairEq {
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return static_cast<bool>(a == b);
  }
};
struct PairNe {
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return static_cast<bool>(a != b);
  }
};
struct PairLt {
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return static_cast<bool>(a < b);
  }
};
struct PairLe {
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return static_cast<bool>(a <= b);
  }
};
struct PairGt {
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return static_cast<bool>(a > b);
  }
};
struct PairGe {
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return static_cast<bool>(a >= b);
  }
};
template <class F>
struct PairNear {
  F error;  // < 0: within 4 units in the last place
  bool nan_equal;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    // Borrows FloatingMatcher with `b` as the expected value, so both forms share one rule for
    // tolerance and NaN. FloatNear(0.5f) on the pair (1.25, 1.0) finds a difference of 0.25 and
    // accepts it.
    return FloatingMatcher<F>{static_cast<F>(b), error, nan_equal}.matches(a);
  }
};
}  // namespace detail
inline detail::PairRelation<detail::PairEq> Eq() { return {{}, "are an equal pair"}; }
inline detail::PairRelation<detail::PairNe> Ne() { return {{}, "are an unequal pair"}; }
inline detail::PairRelation<detail::PairLt> Lt() { return {{}, "are a pair where the first < the second"}; }
inline detail::PairRelation<detail::PairLe> Le() { return {{}, "are a pair where the first <= the second"}; }
inline detail::PairRelation<detail::PairGt> Gt() { return {{}, "are a pair where the first > the second"}; }
inline detail::PairRelation<detail::PairGe> Ge() { return {{}, "are a pair where the first >= the second"}; }
// The -1 is the negative marker that selects the comparison by units in the last place; the false
// leaves two NaNs unequal.
inline detail::PairRelation<detail::PairNear<double>> DoubleEq() { return {{-1, false}, "are an almost-equal pair"}; }
inline detail::PairRelation<detail::PairNear<float>> FloatEq() { return {{-1, false}, "are an almost-equal pair"}; }
inline detail::PairRelation<detail::PairNear<double>> DoubleNear(double error) {
  return {{error, false}, "are an almost-equal pair"};
}
inline detail::PairRelation<detail::PairNear<float>> FloatNear(float error) {
  return {{error, false}, "are an almost-equal pair"};
}

// Copies `expected` into the matcher, so a temporary container may be passed.
template <class M, class Container>
auto Pointwise(const M& relation, const Container& expected) {
  return detail::PointwiseMatcher<detail::MatcherOf<M>, Container>{detail::as_matcher(relation), expected};
}
// A braced list does not let the compiler deduce Container, hence this overload. The elements are
// copied into a vector because the storage behind an initializer_list does not last as long as the
// matcher may. The other overloads for braced lists do the same.
template <class M, class T>
auto Pointwise(const M& relation, std::initializer_list<T> expected) {
  return Pointwise(relation, std::vector<T>(expected));
}
template <class M>
detail::SortedMatcher<detail::MatcherOf<M>> WhenSorted(const M& inner) {
  return {detail::as_matcher(inner)};
}
// Told apart from the overload with a description by the number of arguments.
template <class F, class M>
detail::ResultOfMatcher<F, detail::MatcherOf<M>> ResultOf(F function, const M& inner) {
  return {function, detail::as_matcher(inner)};
}
// The same, with words for what `function` gives ("whose length").
template <class F, class M>
detail::ResultOfMatcher<F, detail::MatcherOf<M>> ResultOf(const std::string& description, F function,
                                                          const M& inner) {
  return {function, detail::as_matcher(inner), description};
}
template <class A, class B>
detail::ConditionalMatcher<detail::MatcherOf<A>, detail::MatcherOf<B>> Conditional(bool condition, const A& when_true,
                                                                                   const B& when_false) {
  return {condition, detail::as_matcher(when_true), detail::as_matcher(when_false)};
}
template <class... Ms>
detail::FieldsMatcher<detail::MatcherOf<Ms>...> FieldsAre(const Ms&... fields) {
  return {std::tuple<detail::MatcherOf<Ms>...>(detail::as_matcher(fields)...)};
}
// To cannot be deduced and is written at the call, as a pointer or a reference:
// WhenDynamicCastTo<const Derived*>(m). Tested pointers to const need a To that keeps the const.
template <class To, class M>
detail::DynamicCastMatcher<To, detail::MatcherOf<M>> WhenDynamicCastTo(const M& inner) {
  return {detail::as_matcher(inner)};
}
template <class M>
detail::PointerMatcher<detail::MatcherOf<M>> Pointer(const M& inner) {
  return {detail::as_matcher(inner)};
}
template <class M>
detail::AddressMatcher<detail::MatcherOf<M>> Address(const M& inner) {
  return {detail::as_matcher(inner)};
}
template <class Less, class M>
detail::SortedByMatcher<Less, detail::MatcherOf<M>> WhenSortedBy(const Less& less, const M& inner) {
  return {less, detail::as_matcher(inner)};
}
template <class T>
detail::RefMatcher<T> Ref(const T& object) {
  return {__builtin_addressof(object)};
}
// Converts the value to T once, when the matcher is made, and then compares by the == of T. That
// helps where the type of the literal would choose a different comparison.
template <class T, class V>
detail::EqMatcher<T> TypedEq(const V& value) {
  return {static_cast<T>(value)};
}
template <class M>
detail::DistanceMatcher<detail::MatcherOf<M>> BeginEndDistanceIs(const M& distance) {
  return {detail::as_matcher(distance)};
}
inline detail::NanMatcher IsNan() { return {}; }
template <class E>
detail::ThrowsMatcher<E, detail::AnythingMatcher> Throws() {
  return {{}, false};
}
// `message` is matched against the text of what(), just as in ThrowsMessage.
template <class E, class M>
detail::ThrowsMatcher<E, detail::MatcherOf<M>> Throws(const M& message) {
  return {detail::as_matcher(message), true};
}
template <class E, class M>
detail::ThrowsMatcher<E, detail::MatcherOf<M>> ThrowsMessage(const M& message) {
  return {detail::as_matcher(message), true};
}

template <class Container>
auto UnorderedElementsAreArray(const Container& container) {
  using Element = std::remove_cv_t<std::remove_reference_t<decltype(*std::begin(container))>>;
  // The element type alone decides the matcher type, so one matcher type serves the whole list and
  // no OneOf is needed.
  detail::UnorderedMatcher<detail::MatcherOf<Element>> matcher;
  for (const auto& element : container) matcher.elements.push_back(detail::as_matcher(element));
  return matcher;
}
template <class T>
auto UnorderedElementsAreArray(std::initializer_list<T> elements) {
  return UnorderedElementsAreArray(std::vector<T>(elements));
}
// Two arguments of the same type are taken as a range, while a pointer followed by a number goes
// to the overload below, which turns it into such a range.
template <class Iterator>
auto UnorderedElementsAreArray(Iterator first, Iterator last) {
  return UnorderedElementsAreArray(
      std::vector<std::remove_cv_t<std::remove_reference_t<decltype(*first)>>>(first, last));
}
template <class T>
auto UnorderedElementsAreArray(const T* first, std::size_t count) {
  return UnorderedElementsAreArray(first, first + count);
}
template <class Container>
auto IsSupersetOf(const Container& container) {
  using Element = std::remove_cv_t<std::remove_reference_t<decltype(*std::begin(container))>>;
  detail::SetMatcher<detail::MatcherOf<Element>> matcher{{}, true};
  for (const auto& element : container) matcher.elements.push_back(detail::as_matcher(element));
  return matcher;
}
template <class T>
auto IsSupersetOf(std::initializer_list<T> elements) {
  return IsSupersetOf(std::vector<T>(elements));
}
// Both set matchers have the same type and differ in one flag, so the list is built once by
// IsSupersetOf and the flag then turned.
template <class Container>
auto IsSubsetOf(const Container& container) {
  auto matcher = IsSupersetOf(container);
  matcher.superset = false;
  return matcher;
}
template <class T>
auto IsSubsetOf(std::initializer_list<T> elements) {
  return IsSubsetOf(std::vector<T>(elements));
}
template <class Container>
auto AllOfArray(const Container& container) {
  using Element = std::remove_cv_t<std::remove_reference_t<decltype(*std::begin(container))>>;
  return detail::EachOfArray<detail::MatcherOf<Element>, true>::of(container);
}
template <class Container>
auto AnyOfArray(const Container& container) {
  using Element = std::remove_cv_t<std::remove_reference_t<decltype(*std::begin(container))>>;
  return detail::EachOfArray<detail::MatcherOf<Element>, false>::of(container);
}
template <class T>
auto AllOfArray(std::initializer_list<T> elements) {
  return AllOfArray(std::vector<T>(elements));
}
template <class T>
auto AnyOfArray(std::initializer_list<T> elements) {
  return AnyOfArray(std::vector<T>(elements));
}

template <class Container>
detail::ContainerEqMatcher<Container> ContainerEq(const Container& expected) {
  return {expected};
}
template <class T, class M>
detail::VariantMatcher<T, detail::MatcherOf<M>> VariantWith(const M& inner) {
  return {detail::as_matcher(inner)};
}
template <class M>
detail::ContainsMatcher<detail::MatcherOf<M>> Contains(const M& element) {
  return {detail::as_matcher(element)};
}
template <class M>
detail::EachMatcher<detail::MatcherOf<M>> Each(const M& element) {
  return {detail::as_matcher(element)};
}

template <class... Ts>
auto ElementsAre(const Ts&... elements) {
  // With no arguments there is no type to build a OneOf from, so AnythingMatcher stands in as the
  // element type. The list stays empty, and the size check then accepts only an empty container.
  if constexpr (sizeof...(Ts) == 0) {
    return detail::ElementsMatcher<detail::AnythingMatcher>{};
  } else {
    return detail::ElementsMatcher<detail::OneOf<detail::MatcherOf<Ts>...>>{
        detail::each_of(std::index_sequence_for<Ts...>(), elements...)};
  }
}
// Each element goes through as_matcher, so the container may hold plain values or matchers of a
// single type. It is read once, here, and is not needed afterwards.
template <class Container>
auto ElementsAreArray(const Container& container) {
  using Element = std::remove_cv_t<std::remove_reference_t<decltype(*std::begin(container))>>;
  detail::ElementsMatcher<detail::MatcherOf<Element>> matcher;
  for (const auto& element : container) matcher.elements.push_back(detail::as_matcher(element));
  return matcher;
}
template <class T>
auto ElementsAreArray(std::initializer_list<T> elements) {
  return ElementsAreArray(std::vector<T>(elements));
}
// The elements of an iterator range, or `count` of them from `first`.
template <class Iterator>
auto ElementsAreArray(Iterator first, Iterator last) {
  return ElementsAreArray(std::vector<std::remove_cv_t<std::remove_reference_t<decltype(*first)>>>(first, last));
}
template <class T>
auto ElementsAreArray(const T* first, std::size_t count) {
  return ElementsAreArray(first, first + count);
}
template <class... Ts>
auto UnorderedElementsAre(const Ts&... elements) {
  if constexpr (sizeof...(Ts) == 0) {
    return detail::UnorderedMatcher<detail::AnythingMatcher>{};
  } else {
    return detail::UnorderedMatcher<detail::OneOf<detail::MatcherOf<Ts>...>>{
        detail::each_of(std::index_sequence_for<Ts...>(), elements...)};
  }
}

template <class First, class Second>
detail::PairMatcher<detail::MatcherOf<First>, detail::MatcherOf<Second>> Pair(const First& first,
                                                                               const Second& second) {
  return {detail::as_matcher(first), detail::as_matcher(second)};
}
template <class M>
detail::KeyMatcher<detail::MatcherOf<M>> Key(const M& key) {
  return {detail::as_matcher(key)};
}
template <class Class, class Type, class M>
auto Field(Type Class::*field, const M& matcher) {
  return detail::FieldMatcher<Type Class::*, detail::MatcherOf<M>>{field, detail::as_matcher(matcher), false};
}
// Accepts only const member functions without parameters, since matches calls the property on a
// const object.
template <class Class, class Type, class M>
auto Property(Type (Class::*property)() const, const M& matcher) {
  return detail::FieldMatcher<Type (Class::*)() const, detail::MatcherOf<M>>{property, detail::as_matcher(matcher),
                                                                             true};
}
// The same with the field's or property's name, which the description gives.
template <class Class, class Type, class M>
auto Field(const char* name, Type Class::*field, const M& matcher) {
  // The inner braces fill the FieldMatcher, and `name` follows as the second member of Named. The
  // pointer to the name is stored without copying the text.
  return detail::Named<detail::FieldMatcher<Type Class::*, detail::MatcherOf<M>>>{
      {field, detail::as_matcher(matcher), false}, name};
}
template <class Class, class Type, class M>
auto Property(const char* name, Type (Class::*property)() const, const M& matcher) {
  return detail::Named<detail::FieldMatcher<Type (Class::*)() const, detail::MatcherOf<M>>>{
      {property, detail::as_matcher(matcher), true}, name};
}
template <class M>
detail::PointeeMatcher<detail::MatcherOf<M>> Pointee(const M& pointee) {
  return {detail::as_matcher(pointee)};
}
template <class M>
detail::OptionalMatcher<detail::MatcherOf<M>> Optional(const M& inner) {
  return {detail::as_matcher(inner)};
}
template <class... Ms>
detail::CombinedMatcher<true, detail::MatcherOf<Ms>...> AllOf(const Ms&... matchers) {
  return {std::tuple<detail::MatcherOf<Ms>...>(detail::as_matcher(matchers)...)};
}
template <class... Ms>
detail::CombinedMatcher<false, detail::MatcherOf<Ms>...> AnyOf(const Ms&... matchers) {
  return {std::tuple<detail::MatcherOf<Ms>...>(detail::as_matcher(matchers)...)};
}
template <class M>
detail::NotMatcher<detail::MatcherOf<M>> Not(const M& inner) {
  return {detail::as_matcher(inner)};
}

// An error of -1 selects the comparison by units in the last place, and the last member says
// whether two NaNs count as equal. The Near forms pass the caller's error on, so it must not be
// negative, or it would select that same comparison.
inline detail::FloatingMatcher<double> DoubleEq(double value) { return {value, -1, false}; }
inline detail::FloatingMatcher<float> FloatEq(float value) { return {value, -1, false}; }
inline detail::FloatingMatcher<double> NanSensitiveDoubleEq(double value) { return {value, -1, true}; }
inline detail::FloatingMatcher<float> NanSensitiveFloatEq(float value) { return {value, -1, true}; }
inline detail::FloatingMatcher<double> DoubleNear(double value, double error) { return {value, error, false}; }
inline detail::FloatingMatcher<float> FloatNear(float value, float error) { return {value, error, false}; }

template <class Predicate>
detail::TrulyMatcher<Predicate> Truly(Predicate predicate) {
  return {predicate};
}

// A matcher of T values held by value whatever its type: `Matcher<int> small = Lt(10);`. Made
// from any matcher of the protocol, or from a T (which it must equal).
template <class T>
class Matcher {
 public:
  // The constraint leaves Matcher itself out, so copying uses the ordinary copy constructor and
  // does not wrap one Matcher inside another. The constructor is implicit, which allows
  // `Matcher<int> m = 5;`, where as_matcher makes an equality matcher.
  template <class M>
    requires(!std::is_same_v<std::remove_cvref_t<M>, Matcher>)
  Matcher(const M& matcher) : held_(std::make_shared<Held<detail::MatcherOf<M>>>(detail::as_matcher(matcher))) {}
  bool matches(const T& value) const { return held_->matches(value); }
  std::string describe() const { return held_->describe(); }
  std::string explain(const T& value) const { return held_->explain(value); }
  // GoogleTest's names for the same.
  bool Matches(const T& value) const { return matches(value); }

 private:
  // Virtual functions cannot be templates, so the open value type of the protocol is fixed to T
  // here. This is what lets matchers of different types share the one type Matcher<T>.
  struct Base {
    virtual ~Base() = default;
    virtual bool matches(const T& value) const = 0;
    virtual std::string describe() const = 0;
    virtual std::string explain(const T& value) const = 0;
  };
  template <class M>
  struct Held final : Base {
    explicit Held(M held) : matcher(std::move(held)) {}
    // The matcher's own matches is instantiated for T here, so a matcher that does not fit T fails
    // when the Matcher<T> is made and not when it is first used.
    bool matches(const T& value) const override { return detail::matcher_matches(matcher, value); }
    std::string describe() const override { return matcher.describe(); }
    std::string explain(const T& value) const override { return detail::matcher_explains(matcher, value); }
    M matcher;
  };
  // Copies of a Matcher share one held object. It is const and never replaced through this class,
  // so sharing cannot let one copy change another.
  std::shared_ptr<const Base> held_;
};

// gmock's older way to write a matcher: a class deriving from MatcherInterface<T>, made a
// Matcher<T> by MakeMatcher (which owns it from then on).
template <class T>
class MatcherInterface {
 public:
  virtual ~MatcherInterface() = default;
  // `value` is passed as T, so a T that is not a reference is copied on each call. Through
  // InterfaceMatcher the listener is never null, but it may be one that drops its text.
  virtual bool MatchAndExplain(T value, MatchResultListener* listener) const = 0;
  virtual void DescribeTo(std::ostream* out) const = 0;
  // Optional to override: Not and DescribeMatcher word a negation as "not (...)" around the plain
  // description and do not call this.
  virtual void DescribeNegationTo(std::ostream*) const {}
};

namespace detail {
template <class T>
struct InterfaceMatcher {
  // Shared because matchers are copied freely by the factories; the object is deleted with the
  // last copy, through the virtual destructor of the interface.
  std::shared_ptr<const MatcherInterface<T>> impl;
  template <class V>
  bool matches(const V& value) const {
    // The interface answers and explains in one call, so a listener without a string is passed to
    // throw the explanation away. IsInterested() is false for it, which lets an implementation
    // skip costly wording.
    MatchResultListener quiet(nullptr);
    return impl->MatchAndExplain(value, &quiet);
  }
  template <class V>
  std::string explain(const V& value) const {
    std::string text;
    MatchResultListener listener(&text);
    (void)impl->MatchAndExplain(value, &listener);
    return text;
  }
  std::string describe() const {
    return ::harness::detail::streamed_text(
        [](std::ostream& out, const void* given) {
          // The pointer handed over below has this same type, const MatcherInterface<T>*, so
          // casting it back from const void* is valid.
          static_cast<const MatcherInterface<T>*>(given)->DescribeTo(&out);
        },
        impl.get());
  }
};
}  // namespace detail

// `impl` must come from new and must not be deleted by the caller or passed in twice, since each
// call makes a new, independent owner.
template <class T>
Matcher<T> MakeMatcher(const MatcherInterface<T>* impl) {
  return Matcher<T>(detail::InterfaceMatcher<T>{std::shared_ptr<const MatcherInterface<T>>(impl)});
}

// `matcher` as a predicate: Matches(Gt(3))(4) is true.
template <class M>
auto Matches(const M& matcher) {
  // The lambda holds its own copy of the matcher, so the predicate may outlive the argument and be
  // passed to an algorithm. It takes values of any type the matcher accepts.
  return [held = detail::as_matcher(matcher)](const auto& value) { return detail::matcher_matches(held, value); };
}

// Whether `value` matches `matcher`, its explanation written to `listener`.
template <class M, class T>
bool ExplainMatchResult(const M& matcher, const T& value, MatchResultListener* listener) {
  const auto held = detail::as_matcher(matcher);
  const bool matched = detail::matcher_matches(held, value);
  // The explanation is written whether or not the value matched, and a null listener is allowed.
  // Matching and explaining are two separate runs of the matcher.
  if (listener != nullptr) *listener << detail::matcher_explains(held, value);
  return matched;
}

// What `matcher` expects, in words, or what its negation does. gmock names the matched type
// (DescribeMatcher<int>(m)); here it may be left out.
template <class T = void, class M>
std::string DescribeMatcher(const M& matcher, bool negation = false) {
  // Only the description is needed, so no value is matched, and T, when given, has no influence on
  // the text.
  const std::string described = detail::as_matcher(matcher).describe();
  return negation ? "not (" + described + ")" : described;
}

// Whether `value` matches `matcher` (or equals it, for a plain value).
template <class T, class M>
bool Value(const T& value, const M& matcher) {
  return detail::matcher_matches(detail::as_matcher(matcher), value);
}

}  // namespace testing

// #value gives match_that the expression as written, and the expression itself is evaluated once.
// Commas inside parentheses, as in ElementsAre(1, 2), stay within one macro argument; a comma
// between template arguments does not and needs parentheses around the expression.
#define EXPECT_THAT(value, matcher) \
  GTEST_DETAIL_ASSERT_(::testing::detail::match_that(#value, value, matcher), GTEST_DETAIL_NONFATAL_)
#define ASSERT_THAT(value, matcher) \
  GTEST_DETAIL_ASSERT_(::testing::detail::match_that(#value, value, matcher), GTEST_DETAIL_FATAL_)

// MATCHER(Name, description) { return ...arg...; } defines Name(), a matcher whose body sees the
// value as `arg` (of type `arg_type`) and may explain itself to `*result_listener`; an empty
// description reads the name in words ("IsEven" is "is even").
#define GTEST_DETAIL_MATCHER_MEMBERS_(name, description, parameters)                                  \
  template <class arg_type>                                                                           \
  bool matches(const arg_type& arg) const {                                                           \
    ::testing::MatchResultListener quiet(nullptr);                                                    \
    return match(arg, &quiet);                                                                        \
  }                                                                                                   \
  template <class arg_type>                                                                           \
  std::string explain(const arg_type& arg) const {                                                    \
    std::string text;                                                                                 \
    ::testing::MatchResultListener listener(&text);                                                   \
    (void)match(arg, &listener);                                                                      \
    return text;                                                                                      \
  }                                                                                                   \
  std::string describe() const {                                                                      \
    [[maybe_unused]] const bool negation = false;                                                     \
    const std::string given = (description);                                                          \
    return given.empty() ? ::testing::detail::words_of(#name) + (parameters) : given;                 \
  }                                                                                                   \
  template <class arg_type>                                                                           \
  bool match(const arg_type& arg, ::testing::MatchResultListener* result_listener) const;

// Ends in the head of the member function match, so the braces that follow in the user's code
// become its body. matches runs that body with a listener that drops its text and explain runs it
// again with one that keeps it, so `result_listener` is never null and a failing check runs the
// body twice. The description is evaluated inside describe(), where `negation` is a constant
// false, so one that chooses its words by `negation` compiles and gives the positive form.
#define MATCHER(name, description)                                            \
  struct name##Matcher {                                                      \
    GTEST_DETAIL_MATCHER_MEMBERS_(name, description, std::string())           \
  };                                                                          \
  [[maybe_unused]] inline name##Matcher name() { return {}; }                 \
  template <class arg_type>                                                   \
  bool name##Matcher::match([[maybe_unused]] const arg_type& arg,             \
                            [[maybe_unused]] ::testing::MatchResultListener* result_listener) const

// The parameter is stored by value under the name the user chose, so both the body and the
// description can use it. Its type is deduced, and a string literal becomes a const char* that is
// kept as a pointer. With an empty description the printed parameter follows the name's words: a
// parameter of 3 adds " 3". The two template heads at the end belong to the struct and to its
// member match, in that order.
#define MATCHER_P(name, p, description)                                                              \
  template <class p##_type>                                                                          \
  struct name##MatcherP {                                                                            \
    p##_type p;                                                                                      \
    GTEST_DETAIL_MATCHER_MEMBERS_(name, description, " " + ::testing::PrintToString(p))              \
  };                                                                                                 \
  template <class p##_type>                                                                          \
  name##MatcherP<p##_type> name(p##_type p) {                                                        \
    return {p};                                                                                      \
  }                                                                                                  \
  template <class p##_type>                                                                          \
  template <class arg_type>                                                                          \
  bool name##MatcherP<p##_type>::match([[maybe_unused]] const arg_type& arg,                         \
                                       [[maybe_unused]] ::testing::MatchResultListener* result_listener) const

// MATCHER_P2 and MATCHER_P3: the same with two and three parameters.
#define MATCHER_P2(name, p0, p1, description)                                                          \
  template <class p0##_type, class p1##_type>                                                          \
  struct name##MatcherP2 {                                                                             \
    p0##_type p0;                                                                                      \
    p1##_type p1;                                                                                      \
    GTEST_DETAIL_MATCHER_MEMBERS_(name, description,                                                   \
                                  " (" + ::testing::PrintToString(p0) + ", " + ::testing::PrintToString(p1) + ")") \
  };                                                                                                   \
  template <class p0##_type, class p1##_type>                                                          \
  name##MatcherP2<p0##_type, p1##_type> name(p0##_type p0, p1##_type p1) {                             \
    return {p0, p1};                                                                                   \
  }                                                                                                    \
  template <class p0##_type, class p1##_type>                                                          \
  template <class arg_type>                                                                            \
  bool name##MatcherP2<p0##_type, p1##_type>::match([[maybe_unused]] const arg_type& arg,              \
                                                    [[maybe_unused]] ::testing::MatchResultListener* result_listener) const

// Each parameter has its own deduced type. With an empty description the three are printed
// together after the name's words, so 1, 2 and 3 add " (1, 2, 3)".
#define MATCHER_P3(name, p0, p1, p2, description)                                                      \
  template <class p0##_type, class p1##_type, class p2##_type>                                         \
  struct name##MatcherP3 {                                                                             \
    p0##_type p0;                                                                                      \
    p1##_type p1;                                                                                      \
    p2##_type p2;                                                                                      \
    GTEST_DETAIL_MATCHER_MEMBERS_(name, description,                                                   \
                                  " (" + ::testing::PrintToString(p0) + ", " + ::testing::PrintToString(p1) + ", " + \
                                      ::testing::PrintToString(p2) + ")")                              \
  };                                                                                                   \
  template <class p0##_type, class p1##_type, class p2##_type>                                         \
  name##MatcherP3<p0##_type, p1##_type, p2##_type> name(p0##_type p0, p1##_type p1, p2##_type p2) {    \
    return {p0, p1, p2};                                                                               \
  }                                                                                                    \
  template <class p0##_type, class p1##_type, class p2##_type>                                         \
  template <class arg_type>                                                                            \
  bool name##MatcherP3<p0##_type, p1##_type, p2##_type>::match(                                        \
      [[maybe_unused]] const arg_type& arg, [[maybe_unused]] ::testing::MatchResultListener* result_listener) const
