// The checks suite: what a test may ask of the run, and the flags.
#include <string>

#include "gtest/gtest.h"

namespace {

// Checks what a running test can learn from GoogleTest about itself, its suite, the whole run and
// the flags. The fixture stores the current TestInfo in SetUp, before the body runs, while other
// tests ask the UnitTest singleton directly. The expected names are literals, so renaming a test
// or its suite means changing them too.
class RunInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { info_ = ::testing::UnitTest::GetInstance()->current_test_info(); }
  const ::testing::TestInfo* info_ = nullptr;
};

TEST_F(RunInfoTest, NamesTheRunningTest) {
  ASSERT_NE(info_, nullptr);
  EXPECT_EQ(std::string(info_->test_suite_name()) + "." + info_->name(), "RunInfoTest.NamesTheRunningTest");
}

TEST_F(RunInfoTest, NamesTheRunningSuite) {
  const ::testing::TestSuite* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
  ASSERT_NE(suite, nullptr);
  EXPECT_STREQ(suite->name(), "RunInfoTest");
}

TEST_F(RunInfoTest, CountsTheRun) {
  const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
  EXPECT_GE(run.total_test_count(), run.test_to_run_count());
  // The test now running was itself selected, so the count is at least 1.
  EXPECT_GE(run.test_to_run_count(), 1);
  EXPECT_GE(run.total_test_suite_count(), 1);
  EXPECT_NE(run.original_working_dir(), nullptr);
}

TEST(FlagsTest, FilterFlagReadable) {
  const std::string filter = GTEST_FLAG_GET(filter);
  EXPECT_FALSE(filter.empty());
  const bool also_disabled = GTEST_FLAG_GET(also_run_disabled_tests);
  // Holds only for a run without --gtest_also_run_disabled_tests; the repeat check below likewise
  // needs the default of 1.
  EXPECT_FALSE(also_disabled);
  EXPECT_EQ(::testing::GTEST_FLAG(repeat), 1);
}

class ParamInfoTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ParamInfoTest, ValueParamIsPrinted) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  ASSERT_NE(info->value_param(), nullptr);
  // The printed form of a string includes its quotes, so the expected value goes through
  // PrintToString too.
  EXPECT_EQ(std::string(info->value_param()), ::testing::PrintToString(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Words, ParamInfoTest, ::testing::Values("alpha", "beta gamma"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             // Parameter names may hold only letters, digits and underscores, so
                             // "beta gamma" becomes beta_gamma.
                             if (c == ' ') c = '_';
                           }
                           return name;
                         });

}  // namespace
