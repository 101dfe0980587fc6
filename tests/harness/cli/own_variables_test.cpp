// The values the harness's own variables take: one rule for the numbers in them, read the same
// by each variable, and a TOOLCHAIN_BOOTSTRAP that counts as set whatever its bytes.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "harness/core/number.hpp"
#include "tests/support/program_run.hpp"

namespace {

using harness::Fraction;
using harness::parse_variable_number;
using test_support::ProgramRun;

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

ProgramRun run(std::vector<std::string> args, const test_support::EnvList& env) {
  args.insert(args.begin(), {"--color", "never"});
  return test_support::run_program(ISOLATION_FIXTURE_EXE, args, env);
}

TEST(VariableNumber, OneRuleForEveryValue) {
  const struct {
    const char* text;
    std::optional<double> whole;     // read where a fraction is refused
    std::optional<double> fraction;  // read where a fraction is allowed
  } cases[] = {
      {"3", 3, 3},
      {"0", 0, 0},
      {"007", 7, 7},
      {" 3", 3, 3},
      {"3 ", 3, 3},
      {"  3  ", 3, 3},
      {"1.5", std::nullopt, 1.5},
      {" 0.25 ", std::nullopt, 0.25},
      {"", std::nullopt, std::nullopt},
      {"   ", std::nullopt, std::nullopt},
      {"+3", std::nullopt, std::nullopt},
      {"-1", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"1e3", std::nullopt, std::nullopt},
      {"inf", std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
      {".5", std::nullopt, std::nullopt},
      {"3.", std::nullopt, std::nullopt},
      {"1.2.3", std::nullopt, std::nullopt},
      {"3 4", std::nullopt, std::nullopt},
      {"\t3", std::nullopt, std::nullopt},
      {"3\n", std::nullopt, std::nullopt},
      {"1s", std::nullopt, std::nullopt},
      {"1,5", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("`") + c.text + "`");
    EXPECT_EQ(parse_variable_number(c.text, Fraction::refused), c.whole);
    EXPECT_EQ(parse_variable_number(c.text, Fraction::allowed), c.fraction);
  }
}

// The rule as each variable applies it, end to end: values it takes run the test, values it
// refuses end the run before any test with the variable's reason.
TEST(VariableNumber, EachVariableReadsItsNumberByTheRule) {
  const struct {
    const char* variable;
    const char* value;
    const char* should;  // nullptr: the value is taken
  } cases[] = {
      {"HARNESS_TEST_TIMEOUT", "30", nullptr},
      {"HARNESS_TEST_TIMEOUT", " 30", nullptr},
      {"HARNESS_TEST_TIMEOUT", "30 ", nullptr},
      {"HARNESS_TEST_TIMEOUT", "2.5", nullptr},
      {"HARNESS_TEST_TIMEOUT", "0x10", "should be a positive number of seconds."},
      {"HARNESS_TEST_TIMEOUT", "1e3", "should be a positive number of seconds."},
      {"HARNESS_TEST_TIMEOUT", "+3", "should be a positive number of seconds."},
      {"HARNESS_TEST_TIMEOUT", "infinity", "should be a positive number of seconds."},
      {"HARNESS_TEST_TIMEOUT", "0.0", "should be a positive number of seconds."},
      {"HARNESS_RETRIES", " 2 ", nullptr},
      {"HARNESS_RETRIES", "1000", nullptr},
      {"HARNESS_RETRIES", "+2", "should be a whole number from 0 to 1000."},
      {"HARNESS_RETRIES", "2.0", "should be a whole number from 0 to 1000."},
      {"HARNESS_RETRIES", "1e1", "should be a whole number from 0 to 1000."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=`" + c.value + "`");
    const ProgramRun r = run({"--exact", "passes"}, {{c.variable, c.value}});
    if (c.should == nullptr) {
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_TRUE(contains(r.out, "test passes ... ok\n")) << r.out;
    } else {
      EXPECT_EQ(r.status, 101);
      EXPECT_FALSE(contains(r.out, "running")) << r.out;
      EXPECT_TRUE(contains(r.err, std::string(c.variable) + " is `" + c.value + "`, " + c.should)) << r.err;
    }
  }
}

// The gate's variable counts when set, with any value: one that is not valid UTF-8 opens it as
// "1" does, where an unset one keeps -Z refused. (Windows keeps its environment as UTF-16, so no
// such value reaches a process there.)
TEST(ToolchainBootstrap, AnyValueOpensTheGate) {
  std::vector<const char*> values = {"1", "", "0"};
#ifndef _WIN32
  values.push_back("\xff\xfe");
  values.push_back("caf\xc3");
#endif
  for (const char* value : values) {
    SCOPED_TRACE(testing::PrintToString(std::string(value)));
    const ProgramRun r = run({"-Z", "unstable-options", "--exact", "passes"}, {{"TOOLCHAIN_BOOTSTRAP", value}});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "test passes ... ok\n")) << r.out << r.err;
  }
  const ProgramRun closed = run({"-Z", "unstable-options", "--exact", "passes"}, {});
  EXPECT_NE(closed.status, 0);
  EXPECT_TRUE(contains(closed.err, "the option `Z` is only accepted on the unstable channel")) << closed.err;
}

}  // namespace
