#include "harness/core/test_registry.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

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

}  // namespace

#if defined(__GNUC__) && defined(__ELF__)
// The linker defines these around the section that holds the declarations' pointers; weak, so that
// an executable without declared tests links too.
extern "C" {
extern const TestEntry* const __start_harness_tests[] __attribute__((weak, visibility("hidden")));
extern const TestEntry* const __stop_harness_tests[] __attribute__((weak, visibility("hidden")));
}
static void add_section_tests(std::vector<const TestEntry*>& tests) {
  if (__start_harness_tests == nullptr) return;
  tests.reserve(tests.size() + static_cast<std::size_t>(__stop_harness_tests - __start_harness_tests));
  for (const TestEntry* const* p = __start_harness_tests; p != __stop_harness_tests; ++p) tests.push_back(*p);
}
#elif defined(__GNUC__) && defined(_WIN32)
// The PE linker merges the sections "harness_tests$<suffix>" into one, ordered by suffix: these two
// markers bound the declarations' pointers ("harness_tests$m"). Slots are read through their
// addresses as numbers, since the markers and the pointers are distinct objects.
__attribute__((used, section("harness_tests$a"))) const TestEntry* harness_tests_begin = nullptr;
__attribute__((used, section("harness_tests$z"))) const TestEntry* harness_tests_end = nullptr;
static void add_section_tests(std::vector<const TestEntry*>& tests) {
  const auto first = reinterpret_cast<std::uintptr_t>(&harness_tests_begin) + sizeof(const TestEntry*);
  const auto last = reinterpret_cast<std::uintptr_t>(&harness_tests_end);
  for (std::uintptr_t slot = first; slot < last; slot += sizeof(const TestEntry*)) {
    const TestEntry* entry = *reinterpret_cast<const TestEntry* const volatile*>(slot);
    if (entry != nullptr) tests.push_back(entry);
  }
}
#else
static void add_section_tests(std::vector<const TestEntry*>&) {}
#endif

TestRegistration::TestRegistration(const TestEntry& entry) noexcept : entry_(&entry), next_(registrations) {
  registrations = this;
}

std::vector<const TestEntry*> declared_tests() {
  std::vector<const TestEntry*> tests;
  add_section_tests(tests);
  for (const TestRegistration* node = registrations; node != nullptr; node = node->next_) {
    tests.push_back(node->entry_);
  }
  return tests;
}

std::pair<const TestEntry*, const TestEntry*> first_duplicate(std::span<const TestEntry* const> ordered) {
  for (std::size_t i = 1; i < ordered.size(); ++i) {
    if (ordered[i - 1]->name == ordered[i]->name) return {ordered[i - 1], ordered[i]};
  }
  return {nullptr, nullptr};
}

std::string duplicate_message(const TestEntry& first, const TestEntry& second) {
  return "error: two tests are named `" + std::string(first.name) + "`: " + place(first) + " and " +
         place(second) + "\n";
}

void order_tests(std::vector<const TestEntry*>& tests) {
  sort_by_name(tests);
  const auto [first, second] = first_duplicate(tests);
  if (first != nullptr) {
    (void)platform::write_stderr(duplicate_message(*first, *second));
    std::exit(101);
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
