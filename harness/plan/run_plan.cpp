/*
 * Builds a plan by selecting tests, then, for a run, keeping one shard and shuffling what is left.
 */
#include "harness/plan/run_plan.hpp"

#include <algorithm>

#include "harness/plan/selection.hpp"

namespace harness {

RunPlan plan_listing(const RunOptions& options, TestTable table) {
  RunPlan plan;
  plan.tests = select_tests(options, table);
  plan.filtered_out = table.size() - plan.tests.size();
  return plan;
}

RunPlan plan_run(const RunOptions& options, TestTable table) {
  RunPlan plan;
  plan.threads = std::max<std::uint64_t>(options.test_threads ? *options.test_threads : thread_count(), 1);
  plan.tests = select_tests(options, table);
  if (options.runner.shard) keep_shard(*options.runner.shard, plan.tests);
  // Counted after sharding, so tests of other shards are included: 10 in the table and 3 kept give
  // 7.
  plan.filtered_out = table.size() - plan.tests.size();
  plan.shuffle_seed = choose_seed(options);
  if (plan.shuffle_seed) shuffle_selection(*plan.shuffle_seed, plan.tests);
  return plan;
}

}  // namespace harness
