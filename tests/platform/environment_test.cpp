/*
 * Checks how a child's environment is put together: overrides laid over the process's own
 * variables, and pending values set on a command before it runs. In both, replacing a name keeps
 * its position, so the tests compare order as well as values.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "platform/system.hpp"
#include "tests/support/env_guard.hpp"

namespace {

using Vars = std::vector<std::pair<std::string, std::string>>;

TEST(MergedEnvironment, OverridesReplaceInPlaceAndNewOnesAreAppended) {
  test_support::EnvGuard env;
  env.set("PLATFORM_TEST_MERGE", "old");
  const Vars before = platform::environment();
  const Vars merged = platform::merged_environment(
      {{"PLATFORM_TEST_MERGE", "new"}, {"PLATFORM_TEST_FRESH", "x"}});

  // Just one entry is added, which holds only while PLATFORM_TEST_FRESH is not already set in the
  // test process.
  ASSERT_EQ(merged.size(), before.size() + 1);
  for (std::size_t i = 0; i < before.size(); ++i) {
    const std::string expected =
        before[i].first == "PLATFORM_TEST_MERGE" ? "new" : before[i].second;
    EXPECT_EQ(merged[i].first, before[i].first);
    EXPECT_EQ(merged[i].second, expected);
  }
  EXPECT_EQ(merged.back(), (std::pair<std::string, std::string>{"PLATFORM_TEST_FRESH", "x"}));
}

TEST(MergedEnvironment, EnvironmentListsSetVariablesWithTheirValues) {
  test_support::EnvGuard env;
  // The value contains an equals sign, so splitting an entry at its last one would fail here.
  env.set("PLATFORM_TEST_LISTED", "a=b");
  const Vars vars = platform::environment();
  int found = 0;
  for (const auto& [name, value] : vars) {
    if (name == "PLATFORM_TEST_LISTED") {
      ++found;
      EXPECT_EQ(value, "a=b");
    }
  }
  EXPECT_EQ(found, 1);
}

TEST(CommandEnv, SameNameReplacesThePendingValue) {
  platform::Command command("prog");
  command.env("A", "1").env("B", "2").env("A", "3");
  // A keeps its first place with the later value.
  EXPECT_EQ(command.env_overrides(), (Vars{{"A", "3"}, {"B", "2"}}));
}

}  // namespace
