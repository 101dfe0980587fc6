// Which tests a Catch2 test pattern and doctest's filters select: names with wildcards, tags,
// exclusions, ',' for or, hidden tests, and the patterns that do not read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_selection.hpp"

namespace {

using harness::front::DoctestFilters;
using harness::front::SelectionSubject;
using harness::front::TestSelection;

// The tests every case chooses among; tags as Declared keeps them.
const SelectionSubject TESTS[] = {
    {"adds up", "math\n", "", "tests/math.cpp", false},
    {"Adds Many", "math\nslow\n", "", "tests/math.cpp", false},
    {"parses, quoted", "parse\n", "", "tests/parse.cpp", false},
    {"hidden slow one", ".\nslow\n", "", "tests/math.cpp", true},
    {"./hidden by name", "", "", "tests/parse.cpp", true},
};

// Runs patterns and filters over small tables of tests and compares the names they select with the
// names expected. This helper joins the selected names with '|' in the table's order, so the order
// of the arguments does not show in the result. The parser gives back either a selection or an
// error text, and the cases check which of the two it holds before reading it. The doctest cases
// at the end use a table of their own, because they also filter by suite and by file.
std::string selected(const TestSelection& selection) {
  std::string names;
  for (const SelectionSubject& test : TESTS) {
    if (selection.selects(test)) names.append(names.empty() ? "" : "|").append(test.name);
  }
  return names;
}

// The arguments as a command line would hold them, and the expected names in the form selected
// gives; an empty string means that nothing is selected.
struct PatternCase {
  std::vector<std::string> arguments;
  const char* selects;
};

// With no argument all five tests are selected, the hidden ones too, while "~[math]" leaves out
// "./hidden by name" although it has no math tag. "[.]" finds only the test that carries the "."
// tag: the other is marked hidden without having it.
TEST(TestSelection, SelectsAsCatch2Does) {
  const PatternCase cases[] = {
      {{}, "adds up|Adds Many|parses, quoted|hidden slow one|./hidden by name"},
      {{"adds up"}, "adds up"},
      {{"ADDS UP"}, "adds up"},            // names regardless of case
      {{"adds"}, ""},                      // a name is matched whole
      {{"adds*"}, "adds up|Adds Many"},
      {{"*up"}, "adds up"},
      {{"*d*"}, "adds up|Adds Many|parses, quoted|hidden slow one|./hidden by name"},
      {{"[math]"}, "adds up|Adds Many"},
      {{"[math][slow]"}, "Adds Many"},     // tags side by side: both
      {{"[math],[parse]"}, "adds up|Adds Many|parses, quoted"},
      {{"[math]", "[parse]"}, "adds up|Adds Many|parses, quoted"},  // arguments: either
      {{"~[math]"}, "parses, quoted"},     // exclusions alone never select a hidden test
      {{"[math]~[slow]"}, "adds up"},
      {{"exclude:[math]"}, "parses, quoted"},
      {{"~adds*"}, "parses, quoted"},
      {{"[slow]"}, "Adds Many|hidden slow one"},  // a hidden test named by its tag
      {{"[.]"}, "hidden slow one"},
      {{"[.slow]"}, "hidden slow one"},    // hidden and tagged slow
      {{"./hidden*"}, "./hidden by name"},
      {{"\"parses, quoted\""}, "parses, quoted"},
      {{"parses\\, quoted"}, "parses, quoted"},
      {{"parses, quoted"}, ""},            // ',' separates "parses" from "quoted"
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const auto selection = harness::front::parse_test_selection(c.arguments);
    // ASSERT leaves the test here if the parser refused the pattern; std::get on the next line
    // would throw.
    ASSERT_TRUE(std::holds_alternative<TestSelection>(selection));
    EXPECT_EQ(selected(std::get<TestSelection>(selection)), c.selects);
  }
}

// In "a,[b" the first half reads well, and the bad second half still refuses the whole argument.
// The message has to contain the argument as it was given.
TEST(TestSelection, RefusesWhatDoesNotRead) {
  for (const char* argument : {"\"unclosed", "[unclosed", "a,[b"}) {
    const auto selection = harness::front::parse_test_selection({argument});
    ASSERT_TRUE(std::holds_alternative<std::string>(selection)) << argument;
    EXPECT_NE(std::get<std::string>(selection).find(argument), std::string::npos) << std::get<std::string>(selection);
  }
}

// A pattern must cover the whole text: "a*c" does not match "abcd", since the 'd' is left over.
// Letter case is ignored, and a star may stand for nothing.
TEST(Wildcard, StarsAnywhereAndQuestionMarksForDoctest) {
  struct Case {
    const char* pattern;
    const char* text;
    // When false, '?' is an ordinary character: "a?c" then matches "a?c" but not "abc".
    bool question_marks;
    bool matches;
  };
  const Case cases[] = {
      {"", "", false, true},          {"", "a", false, false},      {"*", "", false, true},
      {"a*c", "abbc", false, true},   {"a*c", "abcd", false, false}, {"*b*", "abc", false, true},
      {"a?c", "abc", true, true},     {"a?c", "abc", false, false}, {"a?c", "a?c", false, true},
      {"*a*a", "banana", false, true}, {"A*", "abc", false, true},  {"**", "x", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(harness::front::wildcard_match(c.pattern, c.text, c.question_marks), c.matches)
        << c.pattern << " over " << c.text;
  }
}

// Patterns within one list are alternatives, while separate lists must all agree. Suite math gives
// "adds" and "subtracts", and excluding "sub*" beside it leaves "adds". An empty list narrows
// nothing, so the first case selects all four tests.
TEST(DoctestFilters, EachListNarrowsTheSelection) {
  // The third field is what the suite filters match. "free" has none, so it is what remains when
  // math and io are both excluded.
  const SelectionSubject tests[] = {
      {"adds", "math\n", "math", "tests/math.cpp", false},
      {"subtracts", "math\n", "math", "tests/math.cpp", false},
      {"reads", "io\n", "io", "tests/io.cpp", false},
      {"free", "", "", "tests/free.cpp", false},
  };
  struct Case {
    DoctestFilters filters;
    const char* selects;
  };
  const Case cases[] = {
      {{}, "adds|subtracts|reads|free"},
      {{.test_cases = {"adds", "re*"}}, "adds|reads"},
      {{.test_cases_excluded = {"*s"}}, "free"},
      {{.suites = {"MATH"}}, "adds|subtracts"},
      {{.test_cases_excluded = {"sub*"}, .suites = {"math"}}, "adds"},
      {{.test_cases = {"?dds"}, .suites = {"math"}}, "adds"},
      {{.suites_excluded = {"math", "io"}}, "free"},
      {{.files = {"*io.cpp"}}, "reads"},
      {{.files_excluded = {"tests/math.cpp"}}, "reads|free"},
  };
  for (const Case& c : cases) {
    std::string names;
    for (const SelectionSubject& test : tests) {
      // Joins the names as selected does, which reads only the other table.
      if (c.filters.selects(test)) names.append(names.empty() ? "" : "|").append(test.name);
    }
    EXPECT_EQ(names, c.selects) << c.selects;
  }
}

}  // namespace
