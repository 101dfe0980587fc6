#pragma once
// Which tests a run or a listing covers, in which order, and how many run at once.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "harness/core/run_options.hpp"
#include "harness/test_entry.hpp"
#include "harness/test_table.hpp"

namespace harness {

// The entries that `options` selects, in table order: name filters (and the test runner's name
// filter, which must match too), then skip patterns, then the should-panic exclusion, then the
// ignored mode (which may clear the ignore flag of the copies it returns).
std::vector<TestEntry> select_tests(const RunOptions& options, TestTable entries);

// Keeps the tests of `shard`: those at positions index, index + total, ... of `tests`, which is
// the selection in name order. Run before any shuffle, so that the shards together run each test
// exactly once whatever seed each of them shuffles with.
void keep_shard(const Shard& shard, std::vector<TestEntry>& tests);

// The shuffle seed of a run: `shuffle_seed` when present; else, with `shuffle` set, the system
// time as nanoseconds since the Unix epoch (lowest 64 bits); else none. A clock before the epoch
// is fatal.
std::optional<std::uint64_t> choose_seed(const RunOptions& options);
// choose_seed with `now` standing for the system time.
std::optional<std::uint64_t> choose_seed(const RunOptions& options,
                                         std::chrono::system_clock::time_point now);

// Permutes `tests` in place, determined by `seed` and by the tests' names in their current
// order (SipHash-1-3 with a zero key drives a Fisher-Yates pass from the front).
void shuffle_selection(std::uint64_t seed, std::span<TestEntry> tests);

// How many tests may run at once when --test-threads is absent: TEST_THREADS when set (a
// malformed value is fatal), else the number of logical processors, else 1.
std::uint64_t thread_count();

}  // namespace harness
