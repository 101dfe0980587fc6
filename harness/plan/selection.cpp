/*
 * Turns a test table into the list that a run or listing works on. Selection copies the matching
 * entries, sharding thins that list in place and shuffling swaps its elements, so the table itself
 * is left as it was. A shuffle depends on the names and their order as well as on the seed: the
 * same seed repeats an order only for the same list.
 */
#include "harness/plan/selection.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <string_view>

#include "harness/core/failure_report.hpp"
#include "harness/core/number.hpp"
#include "harness/plan/siphash.hpp"
#include "platform/system.hpp"

namespace harness {
namespace {

bool matches(std::string_view name, std::string_view pattern, bool exact) {
  return exact ? name == pattern : name.find(pattern) != std::string_view::npos;
}

bool matches_any(std::string_view name, const std::vector<std::string>& patterns, bool exact) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return matches(name, p, exact); });
}

}  // namespace

std::vector<TestEntry> select_tests(const RunOptions& options, TestTable entries) {
  std::vector<TestEntry> selected;
  selected.reserve(entries.size());
  for (const TestEntry& entry : entries) {
    // An empty filter list lets every test through; otherwise one matching pattern is enough.
    if (!options.filters.empty() && !matches_any(entry.name, options.filters, options.exact)) continue;
    if (options.runner.name_filter && !matches(entry.name, *options.runner.name_filter, options.exact)) continue;
    if (!options.skip.empty() && matches_any(entry.name, options.skip, options.exact)) continue;
    if (options.exclude_should_panic && entry.should_panic != ShouldPanicMode::no) continue;
    if (options.ignored_mode == IgnoredMode::only && !entry.ignore) continue;
    TestEntry copy = entry;
    // Cleared on the copy only, after the check above has read the table's flag. Any mode but
    // normal thus hands on ignored tests as ordinary ones.
    if (options.ignored_mode != IgnoredMode::normal) copy.ignore = false;
    selected.push_back(copy);
  }
  return selected;
}

void keep_shard(const Shard& shard, std::vector<TestEntry>& tests) {
  // Compacts in place: with a total of at least 1, kept never passes i, so no unread entry is
  // overwritten. With 8 tests, index 1 and total 3, positions 1, 4 and 7 move to 0, 1 and 2. An
  // index past the end keeps nothing.
  std::size_t kept = 0;
  // Steps are checked against what is left, so that a huge total cannot wrap the position around.
  for (std::uint64_t i = shard.index; i < tests.size(); i += shard.total) {
    tests[kept++] = tests[i];
    if (tests.size() - i <= shard.total) break;
  }
  tests.resize(kept);
}

std::optional<std::uint64_t> choose_seed(const RunOptions& options) {
  return choose_seed(options, std::chrono::system_clock::now());
}

std::optional<std::uint64_t> choose_seed(const RunOptions& options,
                                         std::chrono::system_clock::time_point now) {
  if (options.shuffle_seed) return options.shuffle_seed;
  if (!options.shuffle) return std::nullopt;
  const auto since_epoch = now.time_since_epoch();
  if (since_epoch < std::chrono::system_clock::duration::zero()) {
    fatal_error("Failed to get system time: the clock is " +
                std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(-since_epoch).count()) +
                " ns before 1970-01-01 00:00:00 UTC");
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  // Just the part below one second, so nothing is counted twice: 5.25 s gives 5 and 250,000,000,
  // together 5,250,000,000.
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
  // Wrapping arithmetic keeps the lowest 64 bits whatever the date.
  return static_cast<std::uint64_t>(seconds.count()) * 1'000'000'000ULL +
         static_cast<std::uint64_t>(nanos.count());
}

void shuffle_selection(std::uint64_t seed, std::span<TestEntry> tests) {
  const std::size_t n = tests.size();
  SipHasher13 names;
  names.write_u64(n);
  for (const TestEntry& test : tests) {
    names.write_u64(2);
    names.write(test.name);
    // 0xFF occurs in no valid UTF-8 text, so it marks where a name ends: the names ab and c feed
    // the hash other bytes than a and bc.
    names.write(std::string_view("\xFF", 1));
    names.write_u64(0);
  }
  const std::uint64_t names_hash = names.finish();

  std::uint64_t state = seed;
  for (std::size_t i = 0; i < n; ++i) {
    SipHasher13 step;
    step.write_u64(state);
    step.write_u64(names_hash);
    state = step.finish();
    // n - i is at least 1 here, so the modulo is defined and j lies between i and n - 1. With n =
    // 5 and i = 3, a state of 7 gives j = 4.
    const std::size_t j = i + static_cast<std::size_t>(state % (n - i));
    if (j != i) std::swap(tests[i], tests[j]);
  }
}

std::uint64_t thread_count() {
  static constexpr const char* THREADS_VARIABLE = "TEST_THREADS";
  if (auto value = platform::get_env(THREADS_VARIABLE)) {
    auto parsed = parse_u64(*value);
    if (!parsed || *parsed == 0) {
      fatal_error(std::string(THREADS_VARIABLE) + " is `" + *value +
                  "`, should be a positive integer.");
    }
    return *parsed;
  }
  const unsigned n = platform::processor_count();
  return n == 0 ? 1 : n;
}

}  // namespace harness
