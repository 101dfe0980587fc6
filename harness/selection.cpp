/*
 * Each table entry passes a chain of rejections and the survivors are copied out in their original
 * order, leaving the caller's table unchanged; separately, the default parallelism comes from the
 * environment before the hardware is asked.
 */
#include "harness/selection.hpp"

#include <algorithm>
#include <string_view>

#include "harness/check.hpp"
#include "harness/number.hpp"
#include "platform/system.hpp"

namespace harness {
namespace {

bool matches(std::string_view name, std::string_view pattern, bool exact) {
  // Without `exact`, "io" matches both "io::read" and "ratio", and an empty pattern matches every
  // name.
  return exact ? name == pattern : name.find(pattern) != std::string_view::npos;
}

bool matches_any(std::string_view name, const std::vector<std::string>& patterns, bool exact) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return matches(name, p, exact); });
}

}  // namespace

std::vector<TestEntry> select_tests(const RunOptions& options, std::span<const TestEntry> entries) {
  std::vector<TestEntry> selected;
  selected.reserve(entries.size());
  for (const TestEntry& entry : entries) {
    // Matching against no patterns gives false, so without the emptiness test an unfiltered run
    // would select nothing.
    if (!options.filters.empty() && !matches_any(entry.name, options.filters, options.exact)) continue;
    if (!options.skip.empty() && matches_any(entry.name, options.skip, options.exact)) continue;
    if (options.exclude_should_panic && entry.should_panic != ShouldPanicMode::no) continue;
    if (options.ignored_mode == IgnoredMode::only && !entry.ignore) continue;
    TestEntry copy = entry;
    // A set flag would make run_test report the test as ignored instead of running it.
    if (options.ignored_mode != IgnoredMode::normal) copy.ignore = false;
    selected.push_back(copy);
  }
  return selected;
}

std::uint64_t thread_count() {
  static constexpr const char* variable = "TEST_THREADS";
  if (auto value = platform::get_env(variable)) {
    auto parsed = parse_u64(*value);
    if (!parsed || *parsed == 0) {
      fatal_error(std::string(variable) + " is `" + *value + "`, should be a positive integer.");
    }
    return *parsed;
  }
  const unsigned n = platform::processor_count();
  // A processor count of 0 becomes one test at a time.
  return n == 0 ? 1 : n;
}

}  // namespace harness
