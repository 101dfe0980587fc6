#include "harness/core/test_registry.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/core/failure_report.hpp"
#include "platform/system.hpp"

namespace harness {
namespace {

// Head of the list of TestRegistration nodes; constant-initialised, so it is ready before any
// registration's constructor runs, whatever the order of initialisation between files.
constinit const TestRegistration* registrations = nullptr;

bool name_less(const TestEntry* a, const TestEntry* b) { return a->name < b->name; }

// Sorts `tests` by name. Tests come in runs already in order, one per translation unit, ascending
// or (as some compilers emit them) descending: each run is put in ascending order and the runs are
// merged, so the usual table costs one pass of comparisons.
void sort_by_name(std::vector<const TestEntry*>& tests) {
  std::vector<std::size_t> run_starts;
  std::size_t start = 0;
  while (start < tests.size()) {
    std::size_t end = start + 1;
    if (end < tests.size() && name_less(tests[end], tests[start])) {
      while (end < tests.size() && name_less(tests[end], tests[end - 1])) ++end;
      std::reverse(tests.begin() + static_cast<std::ptrdiff_t>(start), tests.begin() + static_cast<std::ptrdiff_t>(end));
    } else {
      while (end < tests.size() && !name_less(tests[end], tests[end - 1])) ++end;
    }
    run_starts.push_back(start);
    start = end;
  }
  while (run_starts.size() > 1) {
    std::vector<std::size_t> merged;
    for (std::size_t i = 0; i < run_starts.size(); i += 2) {
      merged.push_back(run_starts[i]);
      if (i + 1 == run_starts.size()) break;
      const std::size_t end = i + 2 < run_starts.size() ? run_starts[i + 2] : tests.size();
      // Files linked in name order give runs that already follow each other.
      if (!name_less(tests[run_starts[i + 1]], tests[run_starts[i + 1] - 1])) continue;
      std::inplace_merge(tests.begin() + static_cast<std::ptrdiff_t>(run_starts[i]),
                         tests.begin() + static_cast<std::ptrdiff_t>(run_starts[i + 1]),
                         tests.begin() + static_cast<std::ptrdiff_t>(end), name_less);
    }
    run_starts = std::move(merged);
  }
}

std::string place(const TestEntry& entry) {
  return std::string(entry.source_file) + ":" + std::to_string(entry.start_line) + ":" +
         std::to_string(entry.start_col);
}

[[noreturn]] void refuse_section(std::size_t bytes) {
  exit_with_error("the declared tests' section holds " + std::to_string(bytes) + " bytes, not a whole number of " +
                  std::to_string(sizeof(TestEntry)) + "-byte entries");
}

#if defined(__GNUC__) && defined(__ELF__)
// The linker defines these around the section that holds the declarations' entries; weak, so that
// an executable without declared tests links too. Every entry is aligned to alignof(TestEntry),
// which divides its size, and so is every file's part of the section: the parts follow each other
// without gaps and the section is one array. A size that is not a whole number of entries means
// that something else was placed there.
extern "C" {
extern const TestEntry __start_harness_tests[] __attribute__((weak, visibility("hidden")));
extern const TestEntry __stop_harness_tests[] __attribute__((weak, visibility("hidden")));
}
TestTable section_tests() {
  if (__start_harness_tests == nullptr) return {};
  const auto bytes = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(__stop_harness_tests) -
                                              reinterpret_cast<std::uintptr_t>(__start_harness_tests));
  if (bytes % sizeof(TestEntry) != 0) refuse_section(bytes);
  return std::span<const TestEntry>(__start_harness_tests, bytes / sizeof(TestEntry));
}
#elif defined(__GNUC__) && defined(_WIN32)
// The PE linker merges the sections "harness_tests$<suffix>" into one, ordered by suffix: these two
// markers bound the declarations' entries ("harness_tests$m"). The linker may pad a file's part of
// the section with zeros, so the entries are found by walking the section in steps of their
// alignment: an entry starts where eight bytes are not all zero (they belong to its name, which is
// never empty). Memory is read through addresses as numbers, since the markers and the entries are
// distinct objects.
alignas(TestEntry) __attribute__((used, section("harness_tests$a"))) const void* harness_tests_begin = nullptr;
alignas(TestEntry) __attribute__((used, section("harness_tests$z"))) const void* harness_tests_end = nullptr;
TestTable section_tests() {
  static const std::vector<const TestEntry*> tests = [] {
    std::vector<const TestEntry*> found;
    const auto first = reinterpret_cast<std::uintptr_t>(&harness_tests_begin) + sizeof(harness_tests_begin);
    const auto last = reinterpret_cast<std::uintptr_t>(&harness_tests_end);
    std::uintptr_t at = first;
    while (at < last) {
      if (*reinterpret_cast<const void* const volatile*>(at) == nullptr) {
        at += alignof(TestEntry);
        continue;
      }
      if (last - at < sizeof(TestEntry)) refuse_section(last - first);
      found.push_back(reinterpret_cast<const TestEntry*>(at));
      at += sizeof(TestEntry);
    }
    return found;
  }();
  return tests;
}
#else
TestTable section_tests() { return {}; }
#endif

}  // namespace

TestRegistration::TestRegistration(const TestEntry& entry) noexcept : entry_(&entry), next_(registrations) {
  registrations = this;
}

TestRegistration::TestRegistration(std::span<const TestEntry> (*rows)()) noexcept
    : rows_(rows), next_(registrations) {
  registrations = this;
}

// Reads the nodes of the registration list.
struct RegistrationList {
  // The entries of every node, in the order their files were linked (each node was put in front
  // of the list), the rows of a table test in row order.
  static void append_entries(std::vector<const TestEntry*>& found) {
    std::vector<const TestRegistration*> nodes;
    for (const TestRegistration* node = registrations; node != nullptr; node = node->next_) nodes.push_back(node);
    for (auto node = nodes.rbegin(); node != nodes.rend(); ++node) {
      if ((*node)->rows_ == nullptr) {
        found.push_back((*node)->entry_);
        continue;
      }
      for (const TestEntry& row : (*node)->rows_()) found.push_back(&row);
    }
  }
};

TestTable declared_tests() {
  if (registrations == nullptr) return section_tests();
  // Declarations without named sections and table tests: the section's entries, then the list's.
  static const std::vector<const TestEntry*> tests = [] {
    std::vector<const TestEntry*> found;
    for (const TestEntry& entry : section_tests()) found.push_back(&entry);
    RegistrationList::append_entries(found);
    return found;
  }();
  return tests;
}

namespace detail {

void refuse_label(std::string_view label) {
  throw std::invalid_argument("a test's label must be non-empty and hold no ';', not `" + std::string(label) + "`");
}

std::span<const TestEntry> table_rows(const TestEntry& declared, std::size_t count,
                                      std::string (*label)(std::size_t), void (*run)(std::size_t)) {
  std::vector<std::string> labels;
  labels.reserve(count);
  for (std::size_t i = 0; i < count; ++i) labels.push_back(label(i));
  return interned_rows(declared, std::move(labels), run);
}

std::span<const TestEntry> interned_rows(const TestEntry& declared, std::vector<std::string> labels,
                                         void (*run)(std::size_t)) {
  // Kept for the program's run, like the entries in the section: the table views them. Held from
  // a static, so that they are never taken for a leak.
  struct Table {
    std::vector<std::string> names;
    std::vector<TestEntry> rows;
  };
  static auto* const tables = new std::vector<Table*>();
  Table& table = *tables->emplace_back(new Table());
  table.names.reserve(labels.size());  // no reallocation: the entries view the names
  table.rows.reserve(labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    TestEntry& row = table.rows.emplace_back(declared);
    row.name = table.names.emplace_back(std::string(declared.name) + "::" + labels[i]);
    row.function = nullptr;
    row.row_function = run;
    row.row = i;
  }
  return table.rows;
}

}  // namespace detail

bool strictly_ordered(TestTable table) {
  for (std::size_t i = 1; i < table.size(); ++i) {
    if (!(table[i - 1].name < table[i].name)) return false;
  }
  return true;
}

std::pair<const TestEntry*, const TestEntry*> first_duplicate(std::span<const TestEntry* const> ordered) {
  for (std::size_t i = 1; i < ordered.size(); ++i) {
    if (ordered[i - 1]->name == ordered[i]->name) return {ordered[i - 1], ordered[i]};
  }
  return {nullptr, nullptr};
}

std::string duplicate_message(const TestEntry& first, const TestEntry& second) {
  return "two tests are named `" + std::string(first.name) + "`: " + place(first) + " and " + place(second);
}

void order_tests(std::vector<const TestEntry*>& tests) {
  sort_by_name(tests);
  const auto [first, second] = first_duplicate(tests);
  if (first != nullptr) {
    exit_with_error(duplicate_message(*first, *second));
  }
}

std::vector<const TestEntry*> ordered_tests(TestTable table) {
  std::vector<const TestEntry*> tests;
  tests.reserve(table.size());
  for (const TestEntry& entry : table) tests.push_back(&entry);
  order_tests(tests);
  return tests;
}

}  // namespace harness
