// Tests tried again after a failure, end to end in the retries fixture: a test that fails and
// then passes is flaky and counts as passed, one that fails every try shows each try, and every
// report says how many tries a test took, only when retries are on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/temp_dir.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/report_checks.hpp"

namespace {

using test_support::EnvList;
using test_support::ProgramRun;

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Runs the fixture with `args`, one test at a time, its try counters in a directory of its own.
ProgramRun run(std::vector<std::string> args, EnvList env = {}) {
  const platform::TempDir counters = platform::TempDir::create(".retries");
  args.insert(args.begin(), {"-Z", "unstable-options", "--color", "never", "--test-threads", "1"});
  env.insert(env.begin(), {{"BACKTRACE", "0"}, {"RETRIES_FIXTURE_DIR", counters.path().string()}});
  return test_support::run_program(RETRIES_FIXTURE_EXE, args, env);
}

TEST(Retries, ConsoleSaysWhichTestsWereFlakyAndHowManyTriesTheyTook) {
  const ProgramRun pretty = run({});
  EXPECT_EQ(pretty.status, 101) << pretty.out;
  for (const char* line : {"test flaky_on_a_thread ... ok (flaky: passed on try 2)\n",
                           "test flaky_in_a_process ... ok (flaky: passed on try 3)\n",
                           "test fails_every_try ... FAILED (failed on each of 3 tries)\n",
                           "test passes_at_once ... ok\n", "test fails_once ... FAILED\n",
                           "\nflaky:\n    flaky_in_a_process (passed on try 3)\n    flaky_on_a_thread (passed on try 2)\n",
                           "test result: FAILED. 3 passed; 2 failed; 0 ignored;"}) {
    EXPECT_TRUE(contains(pretty.out, line)) << line << "\n" << pretty.out;
  }
  // Each try's output and failure, in order, under the line that names the try.
  const std::size_t first = pretty.out.find("try 1 of 3:\nfails_every_try try 1\n");
  const std::size_t second = pretty.out.find("try 2 of 3:\nfails_every_try try 2\n");
  const std::size_t third = pretty.out.find("try 3 of 3:\nfails_every_try try 3\n");
  ASSERT_NE(first, std::string::npos) << pretty.out;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_NE(second, std::string::npos);
  EXPECT_TRUE(contains(pretty.out.substr(third), "failure of try 3\n")) << pretty.out;

  const ProgramRun terse = run({"--format", "terse"});
  EXPECT_TRUE(contains(terse.out, "fails_every_try --- FAILED (failed on each of 3 tries)\n")) << terse.out;
  EXPECT_TRUE(contains(terse.out, "\nflaky:\n    flaky_in_a_process (passed on try 3)\n")) << terse.out;
}

// HARNESS_RETRIES retries the tests that give no number of their own; a bad value ends the run
// before any test.
TEST(Retries, TheVariableRetriesEveryTest) {
  const ProgramRun retried = run({"--exact", "fails_once", "fails_every_try"}, {{"HARNESS_RETRIES", "1"}});
  EXPECT_EQ(retried.status, 101) << retried.out;
  EXPECT_TRUE(contains(retried.out, "test fails_once ... ok (flaky: passed on try 2)\n")) << retried.out;
  EXPECT_TRUE(contains(retried.out, "test fails_every_try ... FAILED (failed on each of 3 tries)\n")) << retried.out;

  for (const char* value : {"-1", "two", "1001", "1.5"}) {
    SCOPED_TRACE(value);
    const ProgramRun bad = run({"passes_at_once"}, {{"HARNESS_RETRIES", value}});
    EXPECT_EQ(bad.status, 101);
    EXPECT_FALSE(contains(bad.out, "running")) << bad.out;
    EXPECT_TRUE(contains(bad.err, "HARNESS_RETRIES is `" + std::string(value) +
                                      "`, should be a whole number from 0 to 1000.")) << bad.err;
  }
}

// The JSON events carry the tries of a test that retries are on for, and flaky for one that
// passed after failing; the JUnit document says it in the test's output. Both stay valid.
TEST(Retries, MachineReadableReportsSayItToo) {
  const ProgramRun json = run({"--format", "json"});
  for (const char* event :
       {R"({ "type": "test", "name": "flaky_on_a_thread", "event": "ok", "tries": 2, "flaky": true })",
        R"({ "type": "test", "name": "passes_at_once", "event": "ok", "tries": 1 })",
        R"({ "type": "test", "name": "fails_every_try", "event": "failed", "stdout": "try 1 of 3:\nfails_every_try try 1\n)",
        R"("tries": 3 })"}) {
    EXPECT_TRUE(contains(json.out, event)) << event << "\n" << json.out;
  }
  // A test without retries is reported as it always was: no tries.
  const std::size_t plain = json.out.find(R"({ "type": "test", "name": "fails_once", "event": "failed", )");
  ASSERT_NE(plain, std::string::npos) << json.out;
  EXPECT_FALSE(contains(json.out.substr(plain, json.out.find('\n', plain) - plain), R"("tries":)")) << json.out;

  const ProgramRun junit = run({"--format", "junit"});
  // A flaky test's tries are shown without --show-output; an isolated try's output is in the order
  // written, its standard output before the failure report on its standard error.
  EXPECT_TRUE(contains(junit.out, R"(<testcase classname="unknown" name="flaky_in_a_process" time="0"><system-out>)"
                                  R"(<![CDATA[flaky: passed on try 3]]>&#xA;<![CDATA[try 1 of 3:]]>&#xA;)"
                                  R"(<![CDATA[flaky_in_a_process try 1]]>&#xA;&#xA;<![CDATA[thread 'flaky_in_a_process' )"))
      << junit.out;
  EXPECT_TRUE(contains(junit.out, R"(<testcase classname="unknown" name="passes_at_once" time="0"/>)")) << junit.out;
  EXPECT_TRUE(contains(junit.out, R"(<failure type="assert"/><system-out><![CDATA[failed on each of 3 tries]]>&#xA;)"
                                  R"(<![CDATA[try 1 of 3:]]>&#xA;)")) << junit.out;

  if (!report_checks::host_validators_available()) GTEST_SKIP() << report_checks::NO_HOST_VALIDATORS;
  EXPECT_TRUE(report_checks::valid_json_events(json.out));
  REQUIRE_JUNIT_SCHEMAS();
  EXPECT_TRUE(report_checks::valid_junit(junit.out));
}

}  // namespace
