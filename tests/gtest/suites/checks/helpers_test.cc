// The checks suite: the project's assertion helpers report what they should, read through
// gtest-spi.h.
#include <string>
#include <utility>
#include <vector>

#include "checks.h"
#include "gtest/gtest-spi.h"
#include "gtest/gtest.h"

namespace {

// Drives each helper down its passing and failing paths, catching the expected failures so that
// they don't fail the test itself. The gtest-spi macros run a statement, collect its failures and
// require exactly one of the right kind whose message contains the given text. Later tests turn
// the same macros on themselves, then check the result, printing and message classes that the
// helpers build their reports with.
TEST(HelpersTest, PredicateOnPalindromes) {
  EXPECT_PRED1(checks::IsPalindrome, "Level");
  // With no characters i and j both start at 0, so the loop never runs and the answer is true.
  EXPECT_PRED1(checks::IsPalindrome, std::string());
  EXPECT_FALSE(checks::IsPalindrome("ab"));
}

TEST(HelpersTest, VectorsNearPasses) {
  const std::vector<double> a{1.0, 2.0};
  const std::vector<double> b{1.0, 2.0 + 1e-9};
  EXPECT_PRED_FORMAT3(checks::VectorsNear, a, b, 1e-6);
}

TEST(HelpersTest, VectorsNearReportsTheElement) {
  const std::vector<double> a{1.0, 2.0};
  const std::vector<double> b{1.0, 2.5};
  // Element 0 matches, so the loop reaches index 1, where the gap of 0.5 exceeds 0.1. The expected
  // text holds the variable names because the formatter receives the argument expressions, so
  // renaming a or b breaks this.
  EXPECT_NONFATAL_FAILURE(EXPECT_PRED_FORMAT3(checks::VectorsNear, a, b, 0.1), "a[1] = 2 and b[1] = 2.5");
  const std::vector<double> c{1.0};
  EXPECT_NONFATAL_FAILURE(EXPECT_PRED_FORMAT3(checks::VectorsNear, a, c, 0.1), "differ in size: 2 vs 1");
}

TEST(HelpersTest, KeyValuePasses) { ASSERT_NO_FATAL_FAILURE(checks::ExpectKeyValue("name=ada", "name", "ada")); }

TEST(HelpersTest, KeyValueWithoutEqualsIsFatal) {
  // The statement of EXPECT_FATAL_FAILURE can't use the test's local variables, hence the
  // literals. The ASSERT leaves only the helper, before substr is reached.
  EXPECT_FATAL_FAILURE(checks::ExpectKeyValue("nothing here", "a", "b"), "no '=' in the line");
}

TEST(HelpersTest, KeyValueMismatchIsNonfatalAndTraced) {
  // The key matches and only the value differs, which keeps it to the single failure the macro
  // demands. The expected text comes from the helper's SCOPED_TRACE, not from the comparison.
  EXPECT_NONFATAL_FAILURE(checks::ExpectKeyValue("name=bob", "name", "ada"), "line \"name=bob\"");
}

void FailsTwice() {
  ADD_FAILURE() << "first";
  ADD_FAILURE() << "second";
}

TEST(HelpersTest, FailureCountsAreChecked) {
  int side_effect = 0;
  EXPECT_NONFATAL_FAILURE(
      {
        ++side_effect;
        EXPECT_EQ(1, 2) << "one is not two";
      },
      "one is not two");
  // Shows that the macro ran its statement exactly once.
  EXPECT_EQ(side_effect, 1);
  EXPECT_FATAL_FAILURE(FAIL() << "stop here", "stop here");
  EXPECT_NONFATAL_FAILURE(ADD_FAILURE() << "", "");
  EXPECT_FALSE(HasFailure());
}

TEST(HelpersTest, TwoFailuresAreNotOne) {
  // The inner check fails (two failures, not one), and the outer one catches that failure.
  EXPECT_NONFATAL_FAILURE(EXPECT_NONFATAL_FAILURE(FailsTwice(), "first"), "2 failures");
}

TEST(HelpersTest, SpiCatchesOnlyWhatItIsGiven) {
  // The failures caught above are not the test's: it passes.
  EXPECT_NONFATAL_FAILURE(ADD_FAILURE() << "caught", "caught");
  EXPECT_FALSE(::testing::Test::HasNonfatalFailure());
  EXPECT_FALSE(::testing::Test::HasFailure());
}

TEST(HelpersTest, AssertionResultNegates) {
  const ::testing::AssertionResult failed = ::testing::AssertionFailure() << "because";
  EXPECT_FALSE(failed);
  EXPECT_TRUE(!failed);
  EXPECT_STREQ(failed.message(), "because");
  EXPECT_TRUE(::testing::AssertionSuccess());
}

TEST(HelpersTest, PrintToStringAsGoogleTestPrints) {
  EXPECT_EQ(::testing::PrintToString(std::vector<int>{1, 2}), "{ 1, 2 }");
  EXPECT_EQ(::testing::PrintToString(std::pair<int, std::string>(1, "a")), "(1, \"a\")");
  EXPECT_EQ(::testing::PrintToString(std::string("abc")), "\"abc\"");
  EXPECT_EQ(::testing::PrintToString(3), "3");
  EXPECT_EQ(::testing::PrintToString(true), "true");
}

TEST(HelpersTest, MessageBuildsText) {
  ::testing::Message message;
  message << "n=" << 42 << ", ok=" << true << ", pi~" << 3.5;
  EXPECT_EQ(message.GetString(), "n=42, ok=true, pi~3.5");
}

}  // namespace
