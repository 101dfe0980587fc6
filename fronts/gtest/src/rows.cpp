// The entries of value-parameterised and typed tests, made when the test table is first read.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fronts/gtest/src/front_state.hpp"

namespace testing {
namespace detail {
namespace {

// Entries and their names, kept for the program's run as the declared entries are: the test
// table views them. Held from a static, so that they are never taken for a leak.
struct Rows {
  // A deque, because adding at its end never moves the strings already there. The entries and the
  // keys of parameters() view these strings, and a vector's growth could leave them dangling.
  std::deque<std::string> names;
  std::vector<::harness::TestEntry> entries;
};

// Each call makes a separate Rows, so filling one never disturbs spans already returned from
// another.
Rows& new_rows() {
  static auto* const kept = new std::vector<Rows*>();
  return *kept->emplace_back(new Rows());
}

::harness::TestEntry row_entry(std::string_view name, const char* file, int line, void (*run)(std::size_t),
                               std::size_t row) {
  // Views the text without copying it, so `file` must last as long as the entries; a __FILE__
  // literal does.
  const std::string_view file_text(file);
  return ::harness::TestEntry{.name = name,
                              .ignore = disabled(name),
                              .source_file = file_text,
                              .start_line = static_cast<unsigned>(line),
                              .start_col = 1,
                              .end_line = static_cast<unsigned>(line),
                              .end_col = 1,
                              .row_function = run,
                              .row = row};
}

// "A, B,\n    C" as {"A", "B", "C"}.
std::vector<std::string> listed_names(std::string_view list) {
  std::vector<std::string> names;
  std::string name;
  for (const char c : list) {
    if (c == ',') {
      names.push_back(name);
      name.clear();
    } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
      name += c;
    }
  }
  // The last name has no comma after it and is added here. An empty list thus gives one empty
  // name, not none.
  names.push_back(name);
  return names;
}

}  // namespace

std::unordered_map<std::string_view, Parameter>& parameters() {
  static auto* const kept = new std::unordered_map<std::string_view, Parameter>();
  return *kept;
}

const Parameter* parameter_of(std::string_view test) {
  const auto found = parameters().find(test);
  // The pointer survives later additions, since an unordered_map does not move its elements when
  // it grows.
  return found == parameters().end() ? nullptr : &found->second;
}

// The order of the calls matters: a pattern's position goes into the row numbers that
// instantiation_rows makes.
bool ParamSuite::add(ParamPattern pattern) {
  patterns_.push_back(pattern);
  return true;
}

// Makes one entry for each pair of pattern and label. `values` must be at least as long as
// `labels`, as both are read with the same index, and `prefix` may be empty but not null.
std::span<const ::harness::TestEntry> instantiation_rows(const char* prefix, const char* suite_name,
                                                         const ParamSuite& suite,
                                                         const std::vector<std::string>& labels,
                                                         const std::vector<std::string>& values,
                                                         void (*run)(std::size_t)) {
  Rows& rows = new_rows();
  const std::string head = *prefix == '\0' ? std::string(suite_name) : std::string(prefix) + "/" + suite_name;
  rows.entries.reserve(suite.patterns().size() * labels.size());
  for (std::size_t p = 0; p < suite.patterns().size(); ++p) {
    const ParamPattern& pattern = suite.patterns()[p];
    for (std::size_t i = 0; i < labels.size(); ++i) {
      // Prefix "Fast", suite "Queue", pattern "Pops" and label "0" give "Fast/Queue.Pops/0". The
      // reference is to the kept string, not to a temporary, so the entry and the parameter key
      // may view it.
      const std::string& name = rows.names.emplace_back(head + "." + pattern.name + "/" + labels[i]);
      // With 3 labels, pattern 1 and label 2 give row 1 * 3 + 2 = 5; `run` gets only this number
      // and has to split it the same way.
      rows.entries.push_back(row_entry(name, pattern.file, pattern.line, run, p * labels.size() + i));
      parameters().emplace(name, Parameter{false, values[i]});
    }
  }
  // The span views the vector's storage, so nothing may be added to these entries after this.
  return rows.entries;
}

// Here the label goes before the dot, so each type forms a suite of its own: "Fast/Queue/0.Pops".
// A null prefix counts as an empty one, and `types` must be at least as long as `labels`.
std::span<const ::harness::TestEntry> typed_rows(const char* prefix, const char* suite, const char* test_names,
                                                 const char* file, int line, std::span<const std::string> labels,
                                                 std::span<const std::string_view> types, std::size_t tests,
                                                 void (*run)(std::size_t)) {
  Rows& rows = new_rows();
  const std::vector<std::string> names = listed_names(test_names);
  const std::string head = prefix == nullptr || *prefix == '\0' ? std::string(suite) : std::string(prefix) + "/" + suite;
  rows.entries.reserve(tests * labels.size());
  // Stops at the shorter of `tests` and the parsed names, so names[t] stays in range.
  for (std::size_t t = 0; t < tests && t < names.size(); ++t) {
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const std::string& name = rows.names.emplace_back(head + "/" + labels[i] + "." + names[t]);
      // Tests are the outer step and types the inner: with 2 types, test 1 and type 0 give row 2.
      // All rows share the one file and line passed in.
      rows.entries.push_back(row_entry(name, file, line, run, t * labels.size() + i));
      parameters().emplace(name, Parameter{true, std::string(types[i])});
    }
  }
  return rows.entries;
}

}  // namespace detail
}  // namespace testing
