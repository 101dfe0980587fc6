// Tests declared with HARNESS_TEST: the entries the declarations build, the one table they form
// across files, and the order and uniqueness of names that every table is given.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "harness/core/test_registry.hpp"
#include "harness/harness.hpp"
#include "platform/process.hpp"

namespace {

// Declared here and in test_registry_other.cpp; never run by these tests, only looked at.
const unsigned PLAIN_LINE = __LINE__ + 1;
HARNESS_TEST(registry_plain) {}
// The constant holds the number of the line directly below it, so not even a comment or a blank
// line may come between it and the declaration. PLAIN_LINE and INDENTED_LINE depend on the same
// adjacency.
const unsigned OPTIONS_LINE = __LINE__ + 1;
HARNESS_TEST(registry_with_options, harness::kind::integration, harness::ignore("not here")) {}
HARNESS_TEST(registry_ignored, harness::ignore) {}
HARNESS_TEST(registry_panics, harness::kind::doc_example, harness::should_panic) {}
HARNESS_TEST(registry_panics_with, harness::should_panic("boom")) { harness::fail("boom"); }
// The kind stands between the other two options here but first in registry_with_options, so the
// expected entries also show that it need not lead.
HARNESS_TEST(registry_three_options, harness::should_panic, harness::kind::unit, harness::ignore("later")) {}
// clang-format off
const unsigned INDENTED_LINE = __LINE__ + 1;
    HARNESS_TEST(registry_indented, harness::kind::unit) {}
// clang-format on

const harness::TestEntry* declared(std::string_view name) {
  // A linear scan, because the raw table promises no order by name. The result points at the entry
  // itself, not at a copy, and is null for an unknown name, so callers assert on it before reading
  // a field.
  for (const harness::TestEntry& entry : harness::declared_tests()) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// Columns count from 1 and point at the name inside the parentheses, not at the macro.
// "HARNESS_TEST(" is 13 characters long, which puts an unindented name at column 14.
TEST(TestRegistry, ADeclarationIsPlacedAtItsName) {
  const harness::TestEntry* plain = declared("registry_plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->source_file, "tests/harness/core/test_registry_test.cpp");
  EXPECT_EQ(plain->start_line, PLAIN_LINE);
  EXPECT_EQ(plain->start_col, 14u);  // just after "HARNESS_TEST("
  EXPECT_EQ(plain->end_line, PLAIN_LINE);
  // The end column is exclusive: the 14 characters of registry_plain fill columns 14 to 27, so
  // end_col is 28.
  EXPECT_EQ(plain->end_col, 14u + std::string_view("registry_plain").size());
  EXPECT_EQ(plain->kind, harness::TestKind::unknown);
  EXPECT_FALSE(plain->ignore);
  EXPECT_EQ(plain->should_panic, harness::ShouldPanicMode::no);
  // A declaration stores its code in function and leaves body null; EveryDeclaredEntryIsReadWhole
  // holds the whole table to the same rule.
  EXPECT_EQ(plain->body, nullptr);
  ASSERT_NE(plain->function, nullptr);

  const harness::TestEntry* with_options = declared("registry_with_options");
  ASSERT_NE(with_options, nullptr);
  EXPECT_EQ(with_options->start_line, OPTIONS_LINE);
  EXPECT_EQ(with_options->start_col, 14u);

  const harness::TestEntry* indented = declared("registry_indented");
  ASSERT_NE(indented, nullptr);
  EXPECT_EQ(indented->start_line, INDENTED_LINE);
  EXPECT_EQ(indented->start_col, 18u);
}

TEST(TestRegistry, OptionsSetKindIgnoreAndShouldPanic) {
  struct Case {
    std::string_view name;
    harness::TestKind kind;
    bool ignore;
    // Kept apart from the text, so that a bare ignore (false, "") can be told from an ignore that
    // was given a message.
    bool has_ignore_message;
    std::string_view ignore_message;
    harness::ShouldPanicMode should_panic;
    std::string_view expected_panic_message;
  };
  using harness::ShouldPanicMode;
  using harness::TestKind;
  // A bare should_panic gives the mode yes with an empty expected message, while
  // should_panic("boom") gives yes_with_message and the text. Without a kind option the entry
  // stays at unknown.
  const Case cases[] = {
      {"registry_with_options", TestKind::integration, true, true, "not here", ShouldPanicMode::no, ""},
      {"registry_ignored", TestKind::unknown, true, false, "", ShouldPanicMode::no, ""},
      {"registry_panics", TestKind::doc_example, false, false, "", ShouldPanicMode::yes, ""},
      {"registry_panics_with", TestKind::unknown, false, false, "", ShouldPanicMode::yes_with_message, "boom"},
      {"registry_three_options", TestKind::unit, true, true, "later", ShouldPanicMode::yes, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const harness::TestEntry* entry = declared(c.name);
    // Ends the whole test, since the lines below dereference the pointer; the trace above tells
    // which name was missing.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind, c.kind);
    EXPECT_EQ(entry->ignore, c.ignore);
    EXPECT_EQ(entry->has_ignore_message, c.has_ignore_message);
    EXPECT_EQ(entry->ignore_message, c.ignore_message);
    EXPECT_EQ(entry->should_panic, c.should_panic);
    EXPECT_EQ(entry->expected_panic_message, c.expected_panic_message);
  }
}

// The entries are read back from where the linker put them: every one must be whole, with the
// fields only a declaration sets, and each declaration must be there exactly once.
TEST(TestRegistry, EveryDeclaredEntryIsReadWhole) {
  std::vector<std::string> registry_names;
  for (const harness::TestEntry& entry : harness::declared_tests()) {
    SCOPED_TRACE(std::string(entry.name));
    EXPECT_FALSE(entry.name.empty());
    EXPECT_TRUE(entry.source_file.starts_with("tests/")) << entry.source_file;
    EXPECT_GT(entry.start_line, 0u);
    // Start and end enclose only the name, which stands on one line, so the columns differ by
    // exactly its length.
    EXPECT_EQ(entry.end_line, entry.start_line);
    EXPECT_EQ(entry.end_col, entry.start_col + entry.name.size());
    EXPECT_EQ(entry.body, nullptr);
    EXPECT_NE(entry.function, nullptr);
    if (entry.name.starts_with("registry_")) registry_names.push_back(std::string(entry.name));
  }
  // adjacent_find sees only equal neighbours, so the names must be sorted before it can prove that
  // none was registered twice.
  std::sort(registry_names.begin(), registry_names.end());
  EXPECT_EQ(std::adjacent_find(registry_names.begin(), registry_names.end()), registry_names.end());
  // Seven declarations in this file and two in test_registry_other.cpp. A new registry_ test
  // changes this count and the expected list in the next test.
  EXPECT_EQ(registry_names.size(), 9u);
}

TEST(TestRegistry, DeclarationsOfEveryFileFormOneTable) {
  const std::vector<const harness::TestEntry*> ordered = harness::ordered_tests(harness::declared_tests());
  std::vector<std::string> names;
  for (const harness::TestEntry* entry : ordered) {
    // The prefix keeps declarations of other names in the same executable out of the comparison.
    if (entry->name.starts_with("registry_")) names.push_back(std::string(entry->name));
  }
  // The two names from the other file are declared there in reverse order and sort to opposite
  // ends of this list, so simply joining the tables file by file would not pass. A name that is a
  // prefix of another comes first: registry_panics before registry_panics_with.
  const std::vector<std::string> expected = {"registry_a_first_elsewhere", "registry_ignored",
                                             "registry_indented", "registry_panics", "registry_panics_with",
                                             "registry_plain", "registry_three_options",
                                             "registry_with_options", "registry_z_last_elsewhere"};
  EXPECT_EQ(names, expected);
  const harness::TestEntry* elsewhere = declared("registry_z_last_elsewhere");
  ASSERT_NE(elsewhere, nullptr);
  EXPECT_EQ(elsewhere->source_file, "tests/harness/core/test_registry_other.cpp");
}

harness::TestEntry named(std::string_view name) { return harness::TestEntry{.name = name}; }

std::vector<std::string> names_of(const std::vector<const harness::TestEntry*>& tests) {
  std::vector<std::string> names;
  for (const harness::TestEntry* entry : tests) names.push_back(std::string(entry->name));
  return names;
}

// Tables come as runs in order (one per file), ascending or descending; any order must sort.
TEST(TestRegistry, OrderedTestsSortEveryShapeOfTable) {
  // The last table pins plain byte order: "B", "_", "a", "a::a", "a::b", with capitals before the
  // underscore and the underscore before small letters. The fifth rises and then falls, and the
  // sixth is made of several ascending runs.
  const std::vector<std::vector<std::string_view>> tables = {
      {},
      {"only"},
      {"a", "b", "c", "d"},
      {"d", "c", "b", "a"},
      {"b", "d", "f", "e", "c", "a"},
      {"m", "n", "a", "b", "x", "y", "c"},
      {"c", "a", "d", "b", "z", "e", "y"},
      {"a::b", "a", "a::a", "B", "_"},
  };
  for (const auto& names : tables) {
    // ordered_tests returns pointers to entries, so the table has to stay alive until names_of has
    // copied the names out.
    std::vector<harness::TestEntry> table;
    for (std::string_view name : names) table.push_back(named(name));
    std::vector<std::string> expected(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_of(harness::ordered_tests(table)), expected);
  }
}

// A table in strictly ascending order is run as it is, so repeated names must not pass for ordered.
TEST(TestRegistry, OnlyStrictlyAscendingNamesAreOrdered) {
  // No pair of neighbours can break the order in an empty table or one with a single name, so both
  // count as ordered. In {"a", "b", "b"} the equal pair is enough to give false.
  const std::vector<std::pair<std::vector<std::string_view>, bool>> tables = {
      {{}, true},
      {{"only"}, true},
      {{"a", "a::b", "b"}, true},
      {{"a", "b", "b"}, false},
      {{"a", "a"}, false},
      {{"b", "a"}, false},
      {{"a", "c", "b"}, false},
  };
  for (const auto& [names, ordered] : tables) {
    std::vector<harness::TestEntry> table;
    for (std::string_view name : names) table.push_back(named(name));
    EXPECT_EQ(harness::strictly_ordered(table), ordered) << ::testing::PrintToString(names);
  }
}

TEST(TestRegistry, FirstDuplicateNamesBothPlaces) {
  harness::TestEntry first{.name = "twice", .source_file = "tests/a.cpp", .start_line = 3, .start_col = 14};
  harness::TestEntry second{.name = "twice", .source_file = "tests/b.cpp", .start_line = 9, .start_col = 14};
  const harness::TestEntry other = named("other");
  // Already sorted by name, so the two equal names are neighbours. The checks below compare
  // addresses, which also fixes that the earlier entry of the list is reported first.
  const std::vector<const harness::TestEntry*> ordered = {&other, &first, &second};
  const auto [a, b] = harness::first_duplicate(ordered);
  ASSERT_EQ(a, &first);
  ASSERT_EQ(b, &second);
  EXPECT_EQ(harness::duplicate_message(*a, *b),
            "two tests are named `twice`: tests/a.cpp:3:14 and tests/b.cpp:9:14");
  const std::vector<const harness::TestEntry*> unique = {&other, &first};
  // Without a duplicate the first pointer is null, which is what a caller has to test before
  // building a message.
  EXPECT_EQ(harness::first_duplicate(unique).first, nullptr);
}

// Two files of one executable declare the same name: it stops before running anything.
TEST(TestRegistry, AnExecutableWithTwoTestsOfOneNameRunsNothing) {
  const platform::ProcessResult result = platform::Command(DUPLICATE_FIXTURE_EXE).run();
  EXPECT_EQ(result.status.code, 101);
  const std::string err = result.err.str();
  EXPECT_NE(err.find("error: two tests are named `declared_twice`: "), std::string::npos) << err;
  // Only the path and the colon after it are compared, so the fixture can gain or lose lines
  // without breaking this test.
  EXPECT_NE(err.find("tests/fixtures/duplicate_fixture_a.cpp:"), std::string::npos) << err;
  EXPECT_NE(err.find("tests/fixtures/duplicate_fixture_b.cpp:"), std::string::npos) << err;
  EXPECT_EQ(err.find("BODY RAN"), std::string::npos) << err;
  EXPECT_EQ(result.out.str(), "");
}

}  // namespace
