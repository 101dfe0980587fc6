// Reading an execution-time threshold variable.

#include <gtest/gtest.h>

#include "harness/cli/time_thresholds_env.hpp"
#include "tests/support/env_guard.hpp"

namespace {

using std::chrono::milliseconds;

// Each row goes through parse_time_thresholds under one variable name and comes back as a variant
// holding either thresholds or a message. The failing rows also fix how the text is read. It
// splits at the first comma, so "1,2,3" complains about "2,3". The first number is checked before
// the second, so "x,abc" names x. Spaces are not trimmed, so " 1" is refused, while a leading plus
// sign is accepted.
TEST(TimeThresholdsEnv, ParsesWarnAndCriticalOrSaysWhy) {
  const struct {
    const char* value;
    // nullopt marks a row that must fail, and message is compared for those rows alone. A second
    // value of -1 stands for a critical time of milliseconds::max(), because 18446744073709551615
    // does not fit in the int used here.
    std::optional<std::pair<int, int>> thresholds;
    const char* message;
  } cases[] = {
      {"+300,400", std::pair{300, 400}, ""},
      {"500,500", std::pair{500, 500}, ""},
      {"0,18446744073709551615", std::pair{0, -1}, ""},
      {"300", std::nullopt,
       "Duration variable TEST_TIME_INTEGRATION expected to have 2 numbers separated by comma, but got 300"},
      {"300,abc", std::nullopt,
       "Duration value in variable TEST_TIME_INTEGRATION is expected to be a number, but got abc"},
      {"x,abc", std::nullopt,
       "Duration value in variable TEST_TIME_INTEGRATION is expected to be a number, but got x"},
      {"1,2,3", std::nullopt,
       "Duration value in variable TEST_TIME_INTEGRATION is expected to be a number, but got 2,3"},
      {" 1,2", std::nullopt,
       "Duration value in variable TEST_TIME_INTEGRATION is expected to be a number, but got  1"},
      {",5", std::nullopt,
       "Duration value in variable TEST_TIME_INTEGRATION is expected to be a number, but got "},
      {"300,200", std::nullopt, "Test execution warn time should be less or equal to the critical time"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto parsed = harness::parse_time_thresholds("TEST_TIME_INTEGRATION", c.value);
    if (!c.thresholds) {
      ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
      EXPECT_EQ(std::get<std::string>(parsed), c.message);
      continue;
    }
    // The streamed std::get is evaluated only if the assertion fails, when the variant holds the
    // string. Evaluated on success it would throw std::bad_variant_access.
    ASSERT_TRUE(std::holds_alternative<harness::TimeThresholds>(parsed)) << std::get<std::string>(parsed);
    const auto& t = std::get<harness::TimeThresholds>(parsed);
    EXPECT_EQ(t.warn, milliseconds(c.thresholds->first));
    if (c.thresholds->second >= 0) {
      EXPECT_EQ(t.critical, milliseconds(c.thresholds->second));
    } else {
      EXPECT_EQ(t.critical, milliseconds::max());  // beyond the range: held at the largest value
    }
  }
}

TEST(TimeThresholdsEnv, UnsetOrNonUnicodeVariablesKeepTheDefaults) {
  test_support::EnvGuard env;
  // A lone surrogate: invalid UTF-8 bytes on POSIX, an unpaired UTF-16 unit on Windows.
  env.unset("TEST_TIME_UNIT").set("TEST_TIME_INTEGRATION", "\xED\xA0\x80,1").set("TEST_TIME_DOCTEST", "7,8");
  // The environment must be set up before this call reads it. The integration value has a comma
  // and a valid second number, yet the defaults 500 and 1000 are expected, while TEST_TIME_DOCTEST
  // still takes effect as 7 and 8.
  const harness::TimeOptions options = harness::read_time_options(true);
  EXPECT_TRUE(options.ensure_time);
  EXPECT_EQ(options.unit.warn, milliseconds(50));
  EXPECT_EQ(options.unit.critical, milliseconds(100));
  EXPECT_EQ(options.integration.warn, milliseconds(500));
  EXPECT_EQ(options.integration.critical, milliseconds(1000));
  EXPECT_EQ(options.doc_example.warn, milliseconds(7));
  EXPECT_EQ(options.doc_example.critical, milliseconds(8));
}

}  // namespace
