// The toolcli suite: how the tool ends when it must.
#include <csignal>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "tool.h"

namespace {

using ::testing::ExitedWithCode;
#if !defined(_WIN32)
using ::testing::KilledBySignal;
#endif

class ToolDeathTest : public ::testing::Test {
 protected:
  // In SetUp, so that the process a death statement runs in sets it as well.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ToolDeathTest, NoArgumentsExitsWithUsage) {
  EXPECT_EXIT(tool::check_arguments({}), ExitedWithCode(2), "usage: tool FILE");
}

TEST_F(ToolDeathTest, BrokenInvariantAborts) {
  EXPECT_DEATH(tool::require(false, "size >= 0"), "invariant broken: size >= 0");
  ASSERT_DEATH({ tool::require(1 > 2, "order"); }, "order");
}

// GoogleTest has no KilledBySignal on Windows.
#if !defined(_WIN32)
TEST_F(ToolDeathTest, SignalIsSeen) {
  EXPECT_EXIT(tool::crash_with(SIGTERM), KilledBySignal(SIGTERM), "");
  EXPECT_EXIT(tool::crash_with(SIGABRT), KilledBySignal(SIGABRT), "");
}
#endif

TEST_F(ToolDeathTest, MatcherOnStandardError) {
  EXPECT_EXIT(tool::check_arguments({}), ExitedWithCode(2), ::testing::HasSubstr("FILE..."));
}

TEST_F(ToolDeathTest, StatementsAroundDeathRunInThisProcess) {
  int before = 1;
  EXPECT_DEATH(tool::require(before == 0, "before"), "before");
  EXPECT_EQ(before, 1);
  EXPECT_EXIT(std::exit(0), ExitedWithCode(0), "");
  EXPECT_EQ(tool::check_arguments({"a", "b"}), 2);
}

// Dies in a debug build only, as EXPECT_DEBUG_DEATH expects.
void CheckedInDebugBuilds() {
#ifndef NDEBUG
  tool::require(false, "debug only");
#endif
}

TEST_F(ToolDeathTest, DebugDeathInBothBuilds) { EXPECT_DEBUG_DEATH(CheckedInDebugBuilds(), "debug only"); }

}  // namespace

namespace {

// Each bad invariant aborts with its own words, one death test per row.
class InvariantDeathTest : public ::testing::TestWithParam<const char*> {};

TEST_P(InvariantDeathTest, AbortsNamingIt) {
  const std::string what = GetParam();
  EXPECT_DEATH(tool::require(false, what.c_str()), "invariant broken: " + what);
}

INSTANTIATE_TEST_SUITE_P(Words, InvariantDeathTest, ::testing::Values("size", "order", "range"));

}  // namespace
