#pragma once
// Which declared tests a Catch2 test pattern or doctest's filters select.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace harness::front {

// What a selection looks at of one test.
struct SelectionSubject {
  std::string_view name;
  // The lower-case tags, each followed by '\n' (Declared::tags); a doctest suite is its tag.
  std::string_view tags;
  std::string_view group;
  std::string_view file;
  bool hidden = false;
};

// Whether `text` matches `pattern` regardless of case: '*' stands for any run of characters,
// and '?' for any one character when `question_marks` is set.
bool wildcard_match(std::string_view pattern, std::string_view text, bool question_marks);

// A Catch2 test pattern: tests that match any of its filters; a filter matches when all of its
// patterns do.
struct TestSelection {
  struct Pattern {
    enum class Kind { name, tag };
    Kind kind = Kind::name;
    std::string text;  // lower case; a name may hold '*'
    bool excluded = false;
  };
  struct Filter {
    std::vector<Pattern> patterns;
  };
  std::vector<Filter> filters;

  // Whether the patterns select `test`. Without filters every test (a hidden one stays ignored);
  // with filters, a hidden test only by a filter with a pattern it matches that is not an
  // exclusion (a filter of exclusions alone selects no hidden test).
  bool selects(const SelectionSubject& test) const;
};

// The grammar of Catch2's test-pattern arguments, each a list of filters separated by ',': names
// ("adds *", "\"quoted, name\""), tags ("[math]", "[.]"), '~' or "exclude:" before a pattern to
// exclude it, '\' to escape the next character. Returns the error text for a selection that does not
// read (an unclosed quote or tag).
std::variant<TestSelection, std::string> parse_test_selection(const std::vector<std::string>& arguments);

// doctest's filters, each a list of patterns: a test is selected when it matches one of each
// non-empty inclusive list and none of any exclusive one. Skipped tests stay skipped.
struct DoctestFilters {
  std::vector<std::string> test_cases{}, test_cases_excluded{};
  std::vector<std::string> suites{}, suites_excluded{};
  std::vector<std::string> files{}, files_excluded{};

  bool selects(const SelectionSubject& test) const;
};

// The sections a run enters: Catch2's -c names one section per level, outermost first (levels
// beyond the path enter every section); doctest's -sc and -sce patterns hold at every level. A
// section passed over never runs, nor do the sections inside it.
struct SectionFilter {
  std::vector<std::string> path{};                   // Catch2, matched regardless of case
  std::vector<std::string> included{}, excluded{};   // doctest, with wildcards

  bool empty() const { return path.empty() && included.empty() && excluded.empty(); }
  // Whether a section named `name`, `depth` sections deep (0 for one in the test's body), runs.
  bool enters(std::string_view name, std::size_t depth) const;
};

// The run's section filter, set before any test runs and read by every section.
void set_section_filter(SectionFilter filter);

}  // namespace harness::front
