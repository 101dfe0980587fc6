// The matchers: per family, values that match and values that do not, with the descriptions and
// explanations a failed check_that shows; their composition; the pairing of
// unordered_elements_are where a greedy one fails; ULP edges; the report of check_that and
// expect_that.

// <windows.h> defines `near` as nothing; the header must compile after it.
#define near
#include "harness/matchers.hpp"
#undef near

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "harness/core/capture.hpp"

namespace {

using namespace harness;

// What a check_that would see of `matcher` on `value`: the explanation only when it fails.
struct Seen {
  // The row's label; it takes no part in the comparison and is printed when one fails.
  std::string what;
  bool matched;
  std::string description;
  // Empty when the value matched, and also when the matcher has nothing to add to a mismatch.
  std::string explanation;
};

// The value is taken by reference, so a literal such as "abc" reaches the matcher as an array of
// four chars and not as a pointer. A row that needs a pointer has to make one itself.
template <class V, class M>
  requires matcher_for<M, V>
Seen seen(std::string what, const V& value, const M& matcher) {
  // Asked once and kept, because the result also decides whether an explanation is requested.
  const bool matched = matcher.matches(value);
  // The description is taken whether or not the value matched, so passing rows check their wording
  // too.
  return {std::move(what), matched, matcher.describe(), matched ? std::string() : explanation(matcher, value)};
}

// One observation beside what it should have been. The matcher has already run by the time a Row
// exists, so expect_rows only compares.
struct Row {
  Seen got;
  bool matched;
  const char* description;
  // Rows that match, or fail with nothing to add, leave this out and thereby require an empty
  // explanation.
  const char* explanation = "";
};

// Uses EXPECT throughout, so one wrong row does not hide the ones after it.
void expect_rows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    EXPECT_EQ(row.got.matched, row.matched) << row.got.what;
    EXPECT_EQ(row.got.description, row.description) << row.got.what;
    EXPECT_EQ(row.got.explanation, row.explanation) << row.got.what;
  }
}

// A test author's own matcher, with a negation and an explanation.
struct IsEven {
  // Holds for zero and negative even numbers too.
  bool matches(int value) const { return value % 2 == 0; }
  std::string describe() const { return "is even"; }
  // not_ uses this text as it stands: not_(IsEven{}) reads "is odd", not "not (is even)".
  std::string describe_negation() const { return "is odd"; }
  // For 3 this gives "which leaves 1". The leading "which" lets the text follow on from a value,
  // as in "whose element #1 is 3, which leaves 1".
  std::string explain(int value) const { return "which leaves " + std::to_string(value % 2); }
};

// The least a matcher has: no negation, no explanation.
struct IsPositive {
  // Zero does not match.
  bool matches(int value) const { return value > 0; }
  // With no negation to ask for, not_ wraps this text: "not (is positive)".
  std::string describe() const { return "is positive"; }
};

// Comparison goes by value, not by the language's conversions: with a 32-bit int, -1 ==
// 4294967295u is true after conversion, yet the row expects a mismatch. Two C strings compare as
// text, although their pointers differ in type and may differ in address. Negated relations have
// wording of their own ("is not less than 3"), and a double not_ returns to the original text.
TEST(Matchers, Relations) {
  expect_rows({
      {seen("eq", 3, eq(3)), true, "is equal to 3"},
      {seen("eq other", 4, eq(3)), false, "is equal to 3"},
      {seen("eq by value across signedness", -1, eq(4294967295u)), false, "is equal to 4294967295"},
      {seen("eq size_t and int", std::size_t{2}, eq(2)), true, "is equal to 2"},
      {seen("eq string and literal", std::string("abc"), eq("abc")), true, "is equal to \"abc\""},
      {seen("eq two C strings as text", "abc", eq(std::string_view("abc").data())), true, "is equal to \"abc\""},
      {seen("ne", 3, ne(3)), false, "is not equal to 3"},
      {seen("lt at equality", 3, lt(3)), false, "is less than 3"},
      {seen("le at equality", 3, le(3)), true, "is less than or equal to 3"},
      {seen("gt", 2.5, gt(2)), true, "is greater than 2"},
      {seen("ge", 1, ge(2)), false, "is greater than or equal to 2"},
      {seen("not_ eq", 3, not_(eq(3))), false, "is not equal to 3"},
      {seen("not_ lt", 2, not_(lt(3))), false, "is not less than 3"},
      {seen("not_ not_", 3, not_(not_(eq(3)))), true, "is equal to 3"},
  });
}

// Tolerances are inclusive: 2 is within 1 of 1. A relative tolerance is measured against the
// larger magnitude: 100 and 90 differ by 10, which is 0.1 of 100 but more than 0.1 of 90, so the
// row matches only by that rule. Against zero the relative difference is 1 whatever the other
// number, so 0.5 is not enough even for 1e-300.
TEST(Matchers, Nearness) {
  // inf - inf is NaN, so equal infinities cannot be accepted through their difference and need a
  // case of their own. Against a finite number the difference is infinite, and the relative
  // matcher then reports the difference alone, with no relative part.
  const double inf = std::numeric_limits<double>::infinity();
  // NaN matches nothing, not even itself under an infinite tolerance, and its mismatch carries no
  // explanation since there is no useful difference to show.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  expect_rows({
      {seen("near within", 1.5005, near(1.5, 0.001)), true, "is within 0.001 of 1.5"},
      {seen("near at the tolerance", 2, near(1, 1)), true, "is within 1 of 1"},
      {seen("near beyond", 1.502, near(1.5, 0.001)), false, "is within 0.001 of 1.5",
       "which differs by 0.0020000000000000018"},
      {seen("near equal infinities", inf, near(inf, 0.0)), true, "is within 0 of inf"},
      {seen("near infinity and a number", inf, near(1.0, 1e300)), false, "is within 1e+300 of 1",
       "which differs by inf"},
      {seen("near nan", nan, near(nan, inf)), false, "is within inf of nan"},
      {seen("near_rel within", 1.5 * (1 + 5e-7), near_rel(1.5, 1e-6)), true, "is within 1e-06 relative of 1.5"},
      {seen("near_rel to the larger", 100.0, near_rel(90.0, 0.1)), true, "is within 0.1 relative of 90"},
      {seen("near_rel beyond", 1.503, near_rel(1.5, 1e-3)), false, "is within 0.001 relative of 1.5",
       "which differs by 0.0029999999999998916, 0.001996007984031864 relative"},
      {seen("near_rel zero only itself", 0.0, near_rel(1e-300, 0.5)), false, "is within 0.5 relative of 1e-300",
       "which differs by 1e-300, 1 relative"},
      {seen("near_rel equal infinities", -inf, near_rel(-inf, 0.0)), true, "is within 0 relative of -inf"},
      {seen("near_rel infinity and a number", inf, near_rel(1.0, 1.0)), false, "is within 1 relative of 1",
       "which differs by inf"},
      {seen("near_rel nan", nan, near_rel(nan, 1.0)), false, "is within 1 relative of nan"},
      {seen("not_ near", 1.5, not_(near(1.5, 0.1))), false, "is not within 0.1 of 1.5"},
  });
}

// Distance is counted in representable values between the two numbers, so the rows sit where that
// count is easy to get wrong: zero, a change of sign, the step to infinity, and NaN, which fails
// even with the largest possible bound. From -1.0 to 1.0 the count is 9214364837600034816, twice
// the count from 0 to 1, and it exceeds a bound of 1000 without wrapping around.
TEST(Matchers, UlpsEdges) {
  // The closest double above 1. Applying nextafter to it once more gives the row that is 2 ULPs
  // away.
  const double one_up = std::nextafter(1.0, 2.0);
  // The largest finite double and infinity count as neighbours, one ULP apart.
  const double max = std::numeric_limits<double>::max();
  const double inf = std::numeric_limits<double>::infinity();
  // The smallest positive double. From -tiny to tiny is two steps, through a zero that counts once
  // although it has two signs: a bound of 2 matches and a bound of 1 does not.
  const double tiny = std::numeric_limits<double>::denorm_min();
  // One float step above 1 is 2^-23 and one double step is 2^-52. The same value is therefore 1
  // ULP from 1.0f but 2^29 = 536870912 ULPs from 1.0, where the comparison is made in double.
  const float one_up_f = std::nextafter(1.0f, 2.0f);
  expect_rows({
      {seen("equal", 1.0, within_ulps(1.0, 0)), true, "is within 0 ULPs of 1"},
      {seen("next", one_up, within_ulps(1.0, 1)), true, "is within 1 ULP of 1"},
      {seen("two up", std::nextafter(one_up, 2.0), within_ulps(1.0, 1)), false, "is within 1 ULP of 1",
       "which is 2 ULPs away"},
      {seen("below one", std::nextafter(1.0, 0.0), within_ulps(1.0, 1)), true, "is within 1 ULP of 1"},
      {seen("zeros are one value", -0.0, within_ulps(0.0, 0)), true, "is within 0 ULPs of 0"},
      {seen("across zero", -tiny, within_ulps(tiny, 2)), true, "is within 2 ULPs of 5e-324"},
      {seen("across zero, one short", -tiny, within_ulps(tiny, 1)), false, "is within 1 ULP of 5e-324",
       "which is 2 ULPs away"},
      {seen("largest and infinity", max, within_ulps(inf, 1)), true, "is within 1 ULP of inf"},
      {seen("opposite signs far apart", -1.0, within_ulps(1.0, 1000)), false, "is within 1000 ULPs of 1",
       "which is 9214364837600034816 ULPs away"},
      {seen("nan never", std::numeric_limits<double>::quiet_NaN(),
            within_ulps(std::numeric_limits<double>::quiet_NaN(), ~0ull)),
       false, "is within 18446744073709551615 ULPs of nan"},
      {seen("float counted in float", one_up_f, within_ulps(1.0f, 1)), true, "is within 1 ULP of 1"},
      {seen("float against a double, counted in double", one_up_f, within_ulps(1.0, 1)), false,
       "is within 1 ULP of 1", "which is 536870912 ULPs away"},
  });
}

// A regular expression has to match the whole text: "a+b" accepts "aab" but neither "aabc" nor
// "caab". Descriptions show texts quoted and escaped, so the pattern's \d appears with two
// backslashes, which this source has to write as four. A bare number given to size_is means
// equality, and a text's size is reported in characters where a range's is in elements.
TEST(Matchers, Texts) {
  // A null pointer holds no text at all, which differs from an empty text: it fails even
  // contains("") and matches(".*"), both of which an empty string would satisfy.
  static const char* const null_text = nullptr;
  static const char array[] = "xxabcx";
  expect_rows({
      {seen("contains in a string", std::string("xxabcx"), contains("abc")), true, "contains \"abc\""},
      {seen("contains in a string_view", std::string_view("xyz"), contains("abc")), false, "contains \"abc\""},
      {seen("contains in a char pointer", static_cast<const char*>("xabc"), contains(std::string("abc"))), true,
       "contains \"abc\""},
      {seen("contains in a char array", array, contains(std::string_view("abc"))), true, "contains \"abc\""},
      {seen("contains in a null pointer", null_text, contains("")), false, "contains \"\""},
      {seen("contains a char", std::string("a\nb"), contains('\n')), true, "contains '\\n'"},
      {seen("not_ contains", std::string("abc"), not_(contains("b"))), false, "does not contain \"b\""},
      {seen("starts_with", "abc", starts_with("ab")), true, "starts with \"ab\""},
      {seen("starts_with longer", std::string("a"), starts_with("ab")), false, "starts with \"ab\""},
      {seen("not_ starts_with", "abc", not_(starts_with("ab"))), false, "does not start with \"ab\""},
      {seen("ends_with", std::string_view("abc"), ends_with("bc")), true, "ends with \"bc\""},
      {seen("ends_with other", "abc", ends_with("b")), false, "ends with \"b\""},
      {seen("matches the whole", "aab", matches("a+b")), true, "matches the regular expression \"a+b\""},
      {seen("matches a part only", std::string("aabc"), matches("a+b")), false,
       "matches the regular expression \"a+b\""},
      {seen("matches not at the start", std::string_view("caab"), matches("a+b")), false,
       "matches the regular expression \"a+b\""},
      {seen("matches ECMAScript", "2027-01-03", matches(R"(\d{4}-\d\d-\d\d)")), true,
       "matches the regular expression \"\\\\d{4}-\\\\d\\\\d-\\\\d\\\\d\""},
      {seen("matches null", null_text, matches(".*")), false, "matches the regular expression \".*\""},
      {seen("not_ matches", "ab", not_(matches("a+b"))), false, "does not match the regular expression \"a+b\""},
      {seen("is_empty text", std::string(), is_empty()), true, "is empty"},
      {seen("is_empty text with one", "x", is_empty()), false, "is empty"},
      {seen("size_is of a text", "abc", size_is(gt(2))), true, "has a size that is greater than 2"},
      {seen("size_is of a text other", std::string_view("ab"), size_is(3)), false, "has a size that is equal to 3",
       "which has 2 characters"},
  });
}

TEST(Matchers, InvalidRegularExpressionIsRefusedWhenMade) {
  // The expression is compiled when the matcher is made, so the exception arises here with no
  // value to match yet.
  try {
    (void)matches("(a");
    // Reached only if nothing was thrown. An exception of another type is not caught below and
    // fails the test as it leaves the body.
    ADD_FAILURE() << "an invalid expression was accepted";
  } catch (const std::invalid_argument& error) {
    // Only the beginning is compared. What follows the colon is left open, as the wording of a
    // regex error differs between standard libraries.
    EXPECT_TRUE(std::string_view(error.what()).starts_with("invalid regular expression \"(a\": ")) << error.what();
  }
}

// A copy shares the compiled expression; the copies outlive the first, and one assigned to
// itself keeps it.
TEST(Matchers, RegularExpressionCopiesShareTheirExpression) {
  // Held in an optional so that it can be destroyed in the middle of the test, before its copies
  // are used.
  std::optional<RegexMatcher> first(matches("x+"));
  RegexMatcher copy = *first;
  // Starts with an expression of its own, so the assignment below has to replace one and not
  // merely fill an empty matcher.
  RegexMatcher assigned = matches("y");
  assigned = copy;
  // A second name for the same object, which makes the next statement a self-assignment. An
  // assignment that let go of its old expression before taking the new one would lose it there.
  const RegexMatcher& itself = assigned;
  assigned = itself;
  // From here on the copies alone keep the expression alive; the matches below would fail if they
  // had merely referred to the first matcher's.
  first.reset();
  EXPECT_TRUE(copy.matches("xx"));
  EXPECT_TRUE(assigned.matches("x"));
  // Shows that the "y" expression is really gone and was not kept beside the new one.
  EXPECT_FALSE(assigned.matches("y"));
}

// The check for an exception's text takes its matchers on a std::string_view.
static_assert(matcher_for<decltype(contains("a")), std::string_view>);
static_assert(matcher_for<StartsWithMatcher, std::string_view>);
static_assert(matcher_for<EndsWithMatcher, std::string_view>);
static_assert(matcher_for<RegexMatcher, std::string_view>);
// Composites nest without losing the ability to take a std::string_view, even under not_.
static_assert(matcher_for<decltype(not_(all_of(contains("a"), any_of(starts_with("b"), matches("c"))))),
                          std::string_view>);
static_assert(matcher_for<IsEmptyMatcher, std::string_view>);
static_assert(matcher_for<decltype(size_is(3)), std::string_view>);
// Text matchers take texts only; range matchers ranges only.
static_assert(!matcher_for<StartsWithMatcher, int>);
// A vector of chars is a range of characters but does not count as a text.
static_assert(!matcher_for<RegexMatcher, std::vector<char>>);
static_assert(!matcher_for<decltype(each(1)), int>);
static_assert(!matcher_for<decltype(near(1.0, 0.1)), std::string>);
// Float and double are accepted, as the ULP rows show, but long double is refused at compile time.
static_assert(!matcher_for<decltype(within_ulps(1.0, 1)), long double>);

// Elements are numbered from zero, and each reports the first one that fails: for {1, 2, -1} with
// gt(0) that is "element #2 is -1". When the inner matcher has an explanation, it follows the
// element's value.
TEST(Matchers, Ranges) {
  // An empty range satisfies each, as there is no element to fail it, but never contains, which
  // needs one that matches.
  const std::vector<int> none;
  const std::vector<int> two = {1, 2};
  // A built-in array counts as a range of its three elements, so size_is and each need no
  // container.
  const int array[] = {4, 5, 6};
  const std::set<std::string> names = {"ada", "grace"};
  // Pairs are compared member by member, so a literal and a long can be looked up against a
  // std::string and an int. Both members must belong to the same entry: ("grace", 1815) is not
  // found, although the key and the year each occur in the map.
  const std::map<std::string, int> years = {{"ada", 1815}, {"grace", 1906}};
  // Neither sorted nor indexable, so contains and size_is have to work by iteration: gt(2) finds
  // the 3.
  const std::list<int> list = {3, 1};
  expect_rows({
      {seen("contains an element", two, contains(2)), true, "contains 2"},
      {seen("contains no such element", two, contains(3)), false, "contains 3"},
      {seen("contains in an array", array, contains(6)), true, "contains 6"},
      {seen("contains a text in a set", names, contains("ada")), true, "contains \"ada\""},
      {seen("contains a pair in a map", years, contains(std::map<std::string, int>::value_type("grace", 1906))), true,
       "contains (\"grace\", 1906)"},
      {seen("contains a pair of other types", years, contains(std::pair("grace", 1906L))), true,
       "contains (\"grace\", 1906)"},
      {seen("contains a pair, member by member", years, contains(std::pair("grace", 1815))), false,
       "contains (\"grace\", 1815)"},
      {seen("contains by a matcher", list, contains(gt(2))), true, "contains an element that is greater than 2"},
      {seen("contains by a matcher, none", two, contains(gt(2))), false,
       "contains an element that is greater than 2"},
      {seen("contains in an empty range", none, contains(0)), false, "contains 0"},
      {seen("is_empty", none, is_empty()), true, "is empty"},
      {seen("is_empty with two", two, is_empty()), false, "is empty", "which has 2 elements"},
      {seen("is_empty with one", std::vector<int>{7}, is_empty()), false, "is empty", "which has 1 element"},
      {seen("not_ is_empty", none, not_(is_empty())), false, "is not empty"},
      {seen("size_is", two, size_is(2)), true, "has a size that is equal to 2"},
      {seen("size_is other", two, size_is(3)), false, "has a size that is equal to 3", "which has 2 elements"},
      {seen("size_is of an array", array, size_is(3)), true, "has a size that is equal to 3"},
      {seen("size_is of a list", list, size_is(lt(2))), false, "has a size that is less than 2",
       "which has 2 elements"},
      {seen("not_ size_is", two, not_(size_is(2))), false, "has a size that is not equal to 2"},
      {seen("each", two, each(gt(0))), true, "each element is greater than 0"},
      {seen("each fails on one", std::vector<int>{1, 2, -1}, each(gt(0))), false, "each element is greater than 0",
       "whose element #2 is -1"},
      {seen("each of none", none, each(gt(0))), true, "each element is greater than 0"},
      {seen("each with a value", array, each(4)), false, "each element is equal to 4", "whose element #1 is 5"},
      {seen("each explains the element", std::vector<std::string>{"ab", "abc"}, each(size_is(2))), false,
       "each element has a size that is equal to 2", "whose element #1 is \"abc\", which has 3 characters"},
  });
}

// Position decides: {1, 2} against (2, 1) fails, and the explanation names the first wrong
// element, #0, though #1 is wrong as well. When the counts differ, the explanation gives just the
// size, even where the elements that can be compared agree, as with {1, 2} against (1). No
// matchers at all means an empty range, described as "has no elements".
TEST(Matchers, ElementsInOrder) {
  const std::vector<int> two = {1, 2};
  // A map iterates in key order, so "ada" has to be listed before "grace".
  const std::map<std::string, int> years = {{"ada", 1815}, {"grace", 1906}};
  const int pair_of_ints[] = {7, 8};
  using Year = std::map<std::string, int>::value_type;
  expect_rows({
      {seen("values", two, elements_are(1, 2)), true, "has elements that: is equal to 1, is equal to 2"},
      {seen("values and matchers", two, elements_are(1, gt(1))), true,
       "has elements that: is equal to 1, is greater than 1"},
      {seen("order matters", two, elements_are(2, 1)), false, "has elements that: is equal to 2, is equal to 1",
       "whose element #0 is 1"},
      {seen("the second differs", two, elements_are(1, 5)), false, "has elements that: is equal to 1, is equal to 5",
       "whose element #1 is 2"},
      {seen("fewer elements", two, elements_are(1, 2, 3)), false,
       "has elements that: is equal to 1, is equal to 2, is equal to 3", "which has 2 elements"},
      {seen("more elements", two, elements_are(1)), false, "has elements that: is equal to 1",
       "which has 2 elements"},
      {seen("none", std::vector<int>(), elements_are()), true, "has no elements"},
      {seen("an array", pair_of_ints, elements_are(7, 8)), true,
       "has elements that: is equal to 7, is equal to 8"},
      {seen("a map's pairs of literals", years, elements_are(std::pair("ada", 1815), std::pair("grace", 1906))), true,
       "has elements that: is equal to (\"ada\", 1815), is equal to (\"grace\", 1906)"},
      {seen("a map's pairs", years, elements_are(Year("ada", 1815), Year("grace", 1907))), false,
       "has elements that: is equal to (\"ada\", 1815), is equal to (\"grace\", 1907)",
       "whose element #1 is (\"grace\", 1906)"},
      {seen("a user's matcher explains the element", two, elements_are(1, IsEven{})), true,
       "has elements that: is equal to 1, is even"},
      {seen("a user's matcher explains the element", std::vector<int>{1, 3}, elements_are(1, IsEven{})), false,
       "has elements that: is equal to 1, is even", "whose element #1 is 3, which leaves 1"},
  });
}

// Elements {1, 2} against (ge(1), eq(1)): taking the first match for each element, or for each
// matcher, pairs 1 with ge(1) and leaves eq(1) nothing; only a real matching finds 1-eq(1), 2-ge(1).
TEST(Matchers, UnorderedPairingFindsWhatGreedyMisses) {
  // In the row of three, 1 fits only ge(1), which leaves ge(2) for the 2 and the equality for the
  // 3; pairing in the order given puts 3 with ge(1) first and has to undo it. In {5, 9} against
  // (lt(6), 5), the 5 suits both matchers and the 9 neither, so one matcher stays unpaired and is
  // named by its index from zero. When the counts differ, the size is reported and no pairing is
  // mentioned.
  expect_rows({
      {seen("greedy by element fails", std::vector<int>{1, 2}, unordered_elements_are(ge(1), 1)), true,
       "has elements in any order that: is greater than or equal to 1, is equal to 1"},
      {seen("augmenting twice", std::vector<int>{3, 2, 1}, unordered_elements_are(ge(1), ge(2), 3)), true,
       "has elements in any order that: is greater than or equal to 1, is greater than or equal to 2, "
       "is equal to 3"},
      {seen("in any order", std::set<std::string>{"ada", "grace"}, unordered_elements_are("grace", "ada")), true,
       "has elements in any order that: is equal to \"grace\", is equal to \"ada\""},
      {seen("no pairing", std::vector<int>{1, 1}, unordered_elements_are(1, 2)), false,
       "has elements in any order that: is equal to 1, is equal to 2",
       "whose best pairing leaves matcher #1 (is equal to 2) without an element"},
      {seen("two want the same element", std::vector<int>{5, 9}, unordered_elements_are(lt(6), 5)), false,
       "has elements in any order that: is less than 6, is equal to 5",
       "whose best pairing leaves matcher #1 (is equal to 5) without an element"},
      {seen("counts differ", std::vector<int>{1}, unordered_elements_are(1, 1)), false,
       "has elements in any order that: is equal to 1, is equal to 1", "which has 1 element"},
      {seen("none", std::vector<int>(), unordered_elements_are()), true, "has no elements"},
  });
}

// Bare values stand for equality, and the last part is joined by "and" or "or" with commas before
// it. all_of explains through the part that failed: for {1, 2}, contains(1) holds, so the text
// comes from size_is(3). any_of explains nothing when all its parts fail, even if one of them
// could, as IsEven could for 3. not_ around a composite puts the whole description in brackets
// instead of negating its parts.
TEST(Matchers, Composition) {
  expect_rows({
      {seen("all_of", 3, all_of(gt(1), lt(5))), true, "all of (is greater than 1) and (is less than 5)"},
      {seen("all_of fails one", 7, all_of(gt(1), lt(5))), false, "all of (is greater than 1) and (is less than 5)"},
      {seen("all_of of three", 3, all_of(gt(1), lt(5), ne(4))), true,
       "all of (is greater than 1), (is less than 5) and (is not equal to 4)"},
      {seen("all_of of one", 3, all_of(3)), true, "all of (is equal to 3)"},
      {seen("all_of explains by the one that fails", std::vector<int>{1, 2}, all_of(contains(1), size_is(3))), false,
       "all of (contains 1) and (has a size that is equal to 3)", "which has 2 elements"},
      {seen("any_of", 4, any_of(1, IsEven{})), true, "any of (is equal to 1) or (is even)"},
      {seen("any_of none", 3, any_of(1, 2, IsEven{})), false,
       "any of (is equal to 1), (is equal to 2) or (is even)"},
      {seen("not_ with a negation of its own", 3, not_(IsEven{})), true, "is odd"},
      {seen("not_ without one", 3, not_(IsPositive{})), false, "not (is positive)"},
      {seen("not_ of a composite", 3, not_(any_of(1, 3))), false, "not (any of (is equal to 1) or (is equal to 3))"},
      {seen("predicate", 9, predicate([](int n) { return n % 3 == 0; }, "is a multiple of 3")), true,
       "is a multiple of 3"},
      {seen("predicate fails", 10, predicate([](int n) { return n % 3 == 0; }, "is a multiple of 3")), false,
       "is a multiple of 3"},
      {seen("nested", std::vector<std::string>{"ab", "b"}, each(any_of(starts_with("a"), size_is(1)))), true,
       "each element any of (starts with \"a\") or (has a size that is equal to 1)"},
      {seen("a user's matcher alone", 3, IsEven{}), false, "is even", "which leaves 1"},
  });
}

// Copied out of the exception, so it can be examined after the handler has ended.
struct Failure {
  std::string message;
  unsigned line;
};

// Runs `body` as a test body would, its standard error captured; the failure it ended with.
template <class Body>
std::optional<Failure> failure_of(Body body) {
  // Declared outside the try block, so the capture covers the body and the handling of its
  // failure, and ends on either return.
  CaptureScope capture;
  try {
    body();
  } catch (const TestFailure& failure) {
    // Only a failed check is turned into a result; another exception passes through and fails the
    // calling test. The expect_that case below relies on its failure arriving here as well.
    return Failure{failure.message(), failure.location().line};
  }
  // No value means that the body ended without a failed check.
  return std::nullopt;
}

// The report's lines come in a fixed order: the failed call with the description, the value, the
// description again, the explanation if there is one, then the caller's note. The explanation's
// own first word becomes the label, so "which has 2 elements" is shown as "which: has 2 elements"
// and "whose element #1 is 2" as "whose: element #1 is 2".
TEST(CheckThat, ReportShowsValueDescriptionAndExplanation) {
  const std::vector<int> two = {1, 2};
  struct Case {
    std::optional<Failure> failure;
    const char* message;
  };
  // The checks run while this array is being initialised; the loop below only compares what they
  // left.
  const Case cases[] = {
      {failure_of([] { check_that(std::string("xyz"), contains("abc")); }),
       "check_that failed: value contains \"abc\"\n   value: \"xyz\"\nexpected: contains \"abc\""},
      {failure_of([&] { check_that(two, size_is(3), "rows read"); }),
       "check_that failed: value has a size that is equal to 3\n   value: [1, 2]\n"
       "expected: has a size that is equal to 3\n   which: has 2 elements\nrows read"},
      {failure_of([&] { check_that(two, elements_are(1, 5)); }),
       "check_that failed: value has elements that: is equal to 1, is equal to 5\n   value: [1, 2]\n"
       "expected: has elements that: is equal to 1, is equal to 5\n   whose: element #1 is 2"},
      {failure_of([] { expect_that(1.502, near(1.5, 0.001)); }),
       "expect_that failed: value is within 0.001 of 1.5\n   value: 1.502\nexpected: is within 0.001 of 1.5\n"
       "   which: differs by 0.0020000000000000018"},
      {failure_of([] {
         // An empty note adds nothing, not even a line break at the end of the report.
         check_that(3, predicate([](int) { return false; }, "is never"), "");
       }),
       "check_that failed: value is never\n   value: 3\nexpected: is never"},
  };
  for (const Case& c : cases) {
    // Stops before an empty optional is dereferenced, and prints the expected report to tell which
    // case produced no failure.
    ASSERT_TRUE(c.failure) << c.message;
    EXPECT_EQ(c.failure->message, c.message);
  }
}

// An explanation that begins with neither "which" nor "whose" is shown after "which:".
struct Unlabelled {
  // Refuses every value, so a check with it always has a report to build.
  bool matches(int) const { return false; }
  std::string describe() const { return "is nothing"; }
  // The label is added and the whole text kept, giving "which: nothing is".
  std::string explain(int) const { return "nothing is"; }
};

TEST(CheckThat, ExplanationWithoutItsOwnLabel) {
  const auto failure = failure_of([] { check_that(1, Unlabelled{}); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message,
            "check_that failed: value is nothing\n   value: 1\nexpected: is nothing\n   which: nothing is");
}

TEST(CheckThat, ReportsTheLineOfItsCall) {
  // The check must stay on the line directly below this one, lambda included. Anything put between
  // them, even a comment, makes the expected number wrong.
  const unsigned line = __LINE__ + 1;
  const auto failure = failure_of([] { check_that(1, eq(2)); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->line, line);
}

// Counts what a check asks of it: a passing check asks only matches().
struct Counting {
  // The counters are mutable because describe() and explain() are const and the matcher itself is
  // a const object.
  mutable int described = 0;
  mutable int explained = 0;
  bool matches(int value) const { return value == 1; }
  std::string describe() const {
    ++described;
    return "is 1";
  }
  std::string explain(int) const {
    ++explained;
    // Empty, as this matcher serves to count the calls and not to test the report's text.
    return "";
  }
};

TEST(CheckThat, PassingCheckBuildsNoText) {
  // One object serves all the checks, and its counters add up across them. The counts below come
  // out right only if a check works on this object and not on a copy.
  const Counting counting;
  check_that(1, counting);
  expect_that(1, counting, "never shown");
  // Has to come before the failing check, which raises both counters. Neither counter can go down,
  // so a sum of zero means both are zero.
  EXPECT_EQ(counting.described + counting.explained, 0);
  EXPECT_TRUE(failure_of([&] { check_that(2, counting); }));
  // Exactly one call, although the description appears twice in a report: the text is built once
  // and used again.
  EXPECT_EQ(counting.described, 1);
  EXPECT_EQ(counting.explained, 1);
}

}  // namespace
