#pragma once
// The plan of a run or a listing, made once from the options and the table before either mode
// sees them: which tests, in which order, with which shuffle seed, on how many threads.

#include <cstdint>
#include <optional>
#include <vector>

#include "harness/core/run_options.hpp"
#include "harness/test_entry.hpp"
#include "harness/test_table.hpp"

namespace harness {

struct RunPlan {
  // The tests to list or run, in that order.
  std::vector<TestEntry> tests;
  // How many tests of the table are not in `tests`.
  std::uint64_t filtered_out = 0;
  // The seed the tests were shuffled with, when they were.
  std::optional<std::uint64_t> shuffle_seed;
  // How many tests may run at once (at least 1).
  std::uint64_t threads = 1;
};

// A listing: the tests that `options` selects from `table`, in table order (never sharded or
// shuffled).
RunPlan plan_listing(const RunOptions& options, TestTable table);

// A run: the selection, then of it only the runner's shard when one is asked for (`table` is then
// in name order), then the shuffle when a seed is given or asked for; on --test-threads threads,
// else on thread_count(). Ends the process, as the option and variable readers do, for a
// malformed TEST_THREADS or a clock before the epoch.
RunPlan plan_run(const RunOptions& options, TestTable table);

}  // namespace harness
