// The shapes of test that real suites have, one of each: checks that show their expression,
// exceptions and their messages, matchers (the harness's and one of the project's own), typed
// tests, tables of any range with labels of the project's own, a table with a fixture, sections,
// a test named by free text, and labels.
#include <harness/harness.hpp>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace shapes {

// The code under test: splits "a,b" into {"a", "b"}; an empty separator is refused.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
  if (separator.empty()) throw std::invalid_argument("bad separator: empty");
  std::vector<std::string> parts(1);
  for (std::size_t at = 0; at < text.size();) {
    if (text.compare(at, separator.size(), separator) == 0) {
      parts.emplace_back();
      at += separator.size();
    } else {
      parts.back() += text[at++];
    }
  }
  return parts;
}

// A failed HARNESS_EXPECT shows the expression as written and both values; a message streams
// after it and is only built when the check fails.
HARNESS_TEST(splits_in_two, harness::labels("split", "fast")) {
  const std::vector<std::string> parts = split("a,b", ",");
  HARNESS_CHECK(parts.size() == 2u);
  HARNESS_EXPECT(parts.front() == "a") << "first of " << parts.size();
}

// The exception checks: a type and its message, or anything; and a call that must not throw.
HARNESS_TEST(refuses_an_empty_separator) {
  harness::check_throws<std::invalid_argument>([] { split("a", ""); }, harness::contains("separator"));
  harness::expect_throws([] { split("a", ""); });
  harness::check_nothrow([] { split("", ","); });
}

// A matcher of the project's own: a small type with matches() and describe().
struct IsTrimmed {
  bool matches(const std::string& text) const {
    return text.empty() || (text.front() != ' ' && text.back() != ' ');
  }
  std::string describe() const { return "has no space at either end"; }
};

HARNESS_TEST(parts_match) {
  const std::vector<std::string> parts = split("ab, cd,ef", ",");
  harness::check_that(parts, harness::size_is(3));
  harness::expect_that(parts, harness::contains(harness::starts_with(" c")));
  harness::expect_that(parts.front(), harness::all_of(harness::matches("[a-z]+"), IsTrimmed{}));
}

// One test per type: default_is_empty::std::string and default_is_empty::std::vector<int>.
HARNESS_TEST_TYPES(default_is_empty, harness::types<std::string, std::vector<int>>) {
  HARNESS_CHECK(T{}.empty());
}

// Rows from a std::map, labelled by their key: splits_counted::one, splits_counted::three.
const std::map<std::string, std::size_t> counts{{"one", 1}, {"three", 3}};
const std::map<std::string, std::string> texts{{"one", "x"}, {"three", "x,y,z"}};

HARNESS_TEST_EACH(splits_counted, counts, row) { HARNESS_EXPECT(split(texts.at(row.first), ",").size() == row.second); }

// Rows made by a function, once, labelled by the project's own label_of (found by
// argument-dependent lookup in the row's namespace): "splits_with::by ::", "splits_with::by --".
struct Separator {
  std::string text;
};
std::string label_of(const Separator& separator) { return "by " + separator.text; }
std::vector<Separator> separators() { return {{"::"}, {"--"}}; }

// A fresh fixture for each row.
struct Words {
  std::vector<std::string> words = {"x", "y"};
};

HARNESS_TEST_EACH_F(Words, splits_with, separators(), separator) {
  const std::string joined = words[0] + separator.text + words[1];
  harness::check_that(split(joined, separator.text), harness::elements_are("x", "y"));
}

// The body runs once per leaf section, the shared set-up before each; a failure names its
// section.
HARNESS_TEST(splits_edges) {
  const std::string separator = ",";
  HARNESS_SECTION("empty text") { HARNESS_CHECK(split("", separator) == std::vector<std::string>{""}); }
  HARNESS_SECTION("separators only") {
    const std::vector<std::string> parts = split(",,", separator);
    HARNESS_SECTION("count") { HARNESS_CHECK(parts.size() == 3u); }
    HARNESS_SECTION("all empty") { harness::check_that(parts, harness::each(harness::is_empty())); }
  }
}

// A name that is not an identifier, as another framework's suites name their tests.
HARNESS_TEST_NAMED(dotted_name, "split.keeps trailing parts", harness::labels("split")) {
  HARNESS_CHECK(split("a,", ",").back().empty());
}

}  // namespace shapes
