/*
 * Decides which declared tests a command line selects. parse_test_selection feeds every argument
 * to one SelectionReader, which collects lower-case patterns into filters, and
 * TestSelection::selects then looks for a filter whose patterns all agree with the test.
 * DoctestFilters::selects answers the same question from plain include and exclude lists. Names go
 * through wildcard_match, which the section filter shares; tags are compared whole.
 */
#include "test_selection.hpp"

#include <cctype>
#include <optional>

namespace harness::front {
namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Compares whole entries between line ends, so "math" is not found in "mathematics\n". For a last
// entry without '\n', substr cuts the oversized length at the end of the text.
bool has_tag(std::string_view tags, std::string_view tag) {
  std::size_t at = 0;
  while (at < tags.size()) {
    const std::size_t end = tags.find('\n', at);
    if (tags.substr(at, end - at) == tag) return true;
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return false;
}

bool pattern_matches(const TestSelection::Pattern& pattern, const SelectionSubject& test) {
  if (pattern.kind == TestSelection::Pattern::Kind::tag) return has_tag(test.tags, pattern.text);
  return wildcard_match(pattern.text, trimmed(test.name), false);
}

bool filter_matches(const TestSelection::Filter& filter, const SelectionSubject& test) {
  bool named = false;
  for (const TestSelection::Pattern& pattern : filter.patterns) {
    // A pattern disagrees when its match equals its exclusion: "~[slow]" on a test tagged slow
    // gives true == true and rejects the test, while on another test it gives false == true and
    // the loop goes on.
    if (pattern_matches(pattern, test) == pattern.excluded) return false;
    named = named || !pattern.excluded;
  }
  return !test.hidden || named;
}

bool any_matches(const std::vector<std::string>& patterns, std::string_view text) {
  for (const std::string& pattern : patterns) {
    if (wildcard_match(pattern, text, true)) return true;
  }
  return false;
}

// Reads one argument of a test pattern into `selection`, one filter per ','-separated part.
class SelectionReader {
 public:
  explicit SelectionReader(TestSelection& selection) : selection_(selection) {}

  std::optional<std::string> read(std::string_view argument) {
    for (std::size_t i = 0; i < argument.size(); ++i) {
      const char c = argument[i];
      if (c == '\\' && i + 1 < argument.size()) {
        name_.push_back(lower(argument[++i]));
      } else if (c == '"') {
        // The quoted text goes to add() whole, so a ',' or '[' inside it separates nothing.
        const std::size_t end = argument.find('"', i + 1);
        if (end == std::string_view::npos) return "the test pattern " + std::string(argument) + " has an unclosed quote";
        end_name();
        add(TestSelection::Pattern::Kind::name, argument.substr(i + 1, end - i - 1));
        i = end;
      } else if (c == '[') {
        const std::size_t end = argument.find(']', i + 1);
        if (end == std::string_view::npos) return "the test pattern " + std::string(argument) + " has an unclosed tag";
        end_name();
        std::string_view tag = argument.substr(i + 1, end - i - 1);
        if (tag.size() > 1 && tag.front() == '.') {
          // [.slow] is both the hidden tag and "slow".
          const bool excluded = excluded_;
          add(TestSelection::Pattern::Kind::tag, ".");
          // add() clears the flag, so it is put back for the second pattern: "~[.slow]" excludes
          // both "." and "slow".
          excluded_ = excluded;
          tag.remove_prefix(1);
        }
        add(TestSelection::Pattern::Kind::tag, tag);
        i = end;
      } else if (c == '~' && trimmed(name_).empty()) {
        // Only a '~' before any text of a name excludes; in "a~b" it is part of the name.
        excluded_ = true;
      } else if (c == ',') {
        end_filter();
      } else {
        name_.push_back(lower(c));
        if (trimmed(name_) == "exclude:") {
          name_.clear();
          excluded_ = true;
        }
      }
    }
    // The end of an argument ends its filter, as ',' does, so separate arguments are alternatives.
    end_filter();
    return std::nullopt;
  }

 private:
  void add(TestSelection::Pattern::Kind kind, std::string_view text) {
    TestSelection::Pattern pattern{kind, {}, excluded_};
    for (char c : text) pattern.text.push_back(lower(c));
    if (kind == TestSelection::Pattern::Kind::name) pattern.text = std::string(trimmed(pattern.text));
    filter_.patterns.push_back(std::move(pattern));
    excluded_ = false;
  }
  void end_name() {
    if (!trimmed(name_).empty()) add(TestSelection::Pattern::Kind::name, name_);
    name_.clear();
  }
  void end_filter() {
    end_name();
    if (!filter_.patterns.empty()) selection_.filters.push_back(std::move(filter_));
    filter_ = {};
    // A '~' with no pattern after it must not reach into the next filter.
    excluded_ = false;
  }

  TestSelection& selection_;
  TestSelection::Filter filter_;
  std::string name_;
  bool excluded_ = false;
};

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view text, bool question_marks) {
  // The classic two-pointer match: on a mismatch, the last '*' takes one more character.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() &&
               (lower(pattern[p]) == lower(text[t]) || (question_marks && pattern[p] == '?'))) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      // Matching "a*c" against "abcc": the '*' first takes nothing, then "b" when 'c' fails on it.
      // The first 'c' matches but ends the pattern too early, so the '*' takes that one as well
      // and the last 'c' completes the match.
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool TestSelection::selects(const SelectionSubject& test) const {
  // Without a selection a hidden test is in the run as an ignored one, which --ignored runs.
  if (filters.empty()) return true;
  for (const Filter& filter : filters) {
    if (filter_matches(filter, test)) return true;
  }
  return false;
}

std::variant<TestSelection, std::string> parse_test_selection(const std::vector<std::string>& arguments) {
  TestSelection selection;
  SelectionReader reader(selection);
  for (const std::string& argument : arguments) {
    if (std::optional<std::string> error = reader.read(argument)) return *std::move(error);
  }
  return selection;
}

bool DoctestFilters::selects(const SelectionSubject& test) const {
  const auto passes = [](const std::vector<std::string>& in, const std::vector<std::string>& out,
                         std::string_view text) {
    // An empty inclusive list lets everything in, and an exclusive match wins over an inclusive
    // one.
    return (in.empty() || any_matches(in, text)) && !any_matches(out, text);
  };
  return passes(test_cases, test_cases_excluded, test.name) && passes(suites, suites_excluded, test.group) &&
         passes(files, files_excluded, test.file);
}

}  // namespace harness::front
