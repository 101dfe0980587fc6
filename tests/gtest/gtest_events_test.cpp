// GoogleTest's event listeners and RecordProperty on the harness, through the events fixture
// (tests/fixtures/gtest_events_fixture.cpp): the listener's calls in the run's order, the run's
// counts, properties in the JUnit document through threads, processes and retries, and the
// failure reports of gtest-spi.h's checks and of gmock's further matchers.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/temp_dir.hpp"
#include "tests/support/files.hpp"
#include "tests/support/golden.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/report_checks.hpp"

namespace {

using test_support::EnvList;
using test_support::ProgramRun;

ProgramRun run(std::vector<std::string> args, EnvList env = {}) {
  env.insert(env.begin(), {{"BACKTRACE", "0"}, {"NO_COLOR", "1"}});
  return test_support::run_program(GTEST_EVENTS_FIXTURE_EXE, args, env);
}

// The listener's lines ("event: ..."), in the order written.
std::vector<std::string> events(const std::string& err) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    if (end == std::string::npos) end = err.size();
    std::string line = err.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("event: ")) lines.push_back(line.substr(7));
    start = end + 1;
  }
  return lines;
}

// One thread: every call in GoogleTest's order, a disabled test heard as disabled only, each
// suite ended after the run's last test, the counts of the round at its end.
TEST(GtestEvents, ListenerHearsTheRunInOrder) {
  const ProgramRun ran = run({"--test-threads", "1", "--gtest_filter=Events.*:Other.*"});
  EXPECT_EQ(ran.status, 101) << ran.out << ran.err;
  const std::vector<std::string> expected{
      "program start",
      "iteration start 0",
      "environments set up start",
      "environments set up end",
      "test disabled Events.DISABLED_Off",
      "suite start Events",
      "test start Events.Fails",
      "test end Events.Fails failed",
      "test start Events.Passes",
      "test end Events.Passes passed",
      "test start Events.Skips",
      "test end Events.Skips skipped",
      "suite start Other",
      "test start Other.Passes",
      "test end Other.Passes passed",
      "suite end Events 1/1/1",
      "suite end Other 1/0/0",
      "environments tear down start",
      "environments tear down end",
      "iteration end 0: 2 passed, 1 failed, 1 skipped of 4",
      "program end",
  };
  EXPECT_EQ(events(ran.err), expected) << ran.err;
  // The harness's report is whole beside the listener, the default printer's Release tolerated.
  EXPECT_NE(ran.out.find("test result: FAILED. 2 passed; 1 failed; 2 ignored;"), std::string::npos) << ran.out;

  // Run as any other test when asked to, as GoogleTest does.
  const ProgramRun all = run({"--test-threads", "1", "--gtest_filter=Events.*", "--gtest_also_run_disabled_tests"});
  const std::vector<std::string> heard = events(all.err);
  EXPECT_NE(std::find(heard.begin(), heard.end(), "test end Events.DISABLED_Off passed"), heard.end()) << all.err;
  EXPECT_EQ(std::find(heard.begin(), heard.end(), "test disabled Events.DISABLED_Off"), heard.end()) << all.err;
}

// Rounds of --gtest_repeat: the program starts and ends once, each round is an iteration of its
// own with its own counts; on parallel threads every test is heard once a round.
TEST(GtestEvents, RepeatedRoundsAreIterations) {
  const ProgramRun ran = run({"--test-threads", "4", "--gtest_filter=Other.*:Events.Passes", "--gtest_repeat=2"});
  EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
  const std::vector<std::string> heard = events(ran.err);
  ASSERT_FALSE(heard.empty()) << ran.err;
  EXPECT_EQ(heard.front(), "program start");
  EXPECT_EQ(heard.back(), "program end");
  int program_starts = 0;
  int test_ends = 0;
  std::vector<std::string> iteration_ends;
  for (const std::string& line : heard) {
    program_starts += line == "program start" ? 1 : 0;
    test_ends += line.starts_with("test end ") ? 1 : 0;
    if (line.starts_with("iteration end")) iteration_ends.push_back(line);
  }
  EXPECT_EQ(program_starts, 1);
  EXPECT_EQ(test_ends, 4);
  EXPECT_EQ(iteration_ends, (std::vector<std::string>{"iteration end 0: 2 passed, 0 failed, 0 skipped of 2",
                                                      "iteration end 1: 2 passed, 0 failed, 0 skipped of 2"}));
}

// Under a suite's own main, options neither GoogleTest's nor the harness's are the suite's and the
// run leaves them alone, the harness's own (with their values, joined or not) still taking effect;
// under the front's main, which reads none, such an option is a usage error.
TEST(GtestEvents, SuiteOptionsAreLeftToItsMain) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> ran;
    bool terse;  // -q kept: the harness's one character per test
  } cases[] = {
      {{"--suite_flag", "--gtest_filter=Other.*"}, {"Other.Passes"}, false},
      {{"--data=dir", "--test-threads", "2", "-s", "--gtest_filter=Other.*:Events.Passes"},
       {"Events.Passes", "Other.Passes"},
       false},
      {{"--exact", "Other.Passes", "--verbose", "--test-threads=1"}, {"Other.Passes"}, false},
      {{"-x", "Events.Passes", "--exact", "-q"}, {"Events.Passes"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProgramRun ran = run(c.args);
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    std::vector<std::string> names;
    for (const std::string& line : events(ran.err)) {
      if (line.starts_with("test end ")) names.push_back(line.substr(9, line.rfind(' ') - 9));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.ran) << ran.err;
    EXPECT_EQ(ran.out.find(" ... ok") == std::string::npos, c.terse) << ran.out;
  }
  const ProgramRun refused = test_support::run_program(GTEST_FIXTURE_EXE, {"--suite_flag"}, {{"NO_COLOR", "1"}});
  EXPECT_EQ(refused.status, 101) << refused.out;
  EXPECT_NE(refused.err.find("suite_flag"), std::string::npos) << refused.err;
}

// The JUnit document of a run, with the fixture's tests `filter`, under `env`.
std::string junit_of(const std::string& filter, EnvList env, const platform::TempDir& dir) {
  const std::string file = (dir.path() / "out.xml").string();
  env.emplace_back("FLAKY_FILE", (dir.path() / "flaky").string());
  const ProgramRun ran = run({"--gtest_filter=" + filter, "--gtest_output=xml:" + file}, env);
  EXPECT_NE(ran.status, 0) << "Events.Fails fails: " << ran.out << ran.err;
  return test_support::read_file(file);
}

// A test's properties, in the order first recorded and with their last values, in a testsuite of
// its own valid for both Jenkins schemas; tests without properties stay in the run's suite, whose
// counts leave the others out; the same through processes of their own and through retries (the
// last try's).
TEST(GtestEvents, PropertiesInTheJunitDocument) {
#ifdef _WIN32
  // Under Wine the fixture's run now and then (1 in 3) ends with status 5 after its last result and
  // before its report, leaving no document: not yet understood, so not asserted there.
  GTEST_SKIP() << "the fixture's run under Wine now and then ends before its report";
#endif
  struct Case {
    const char* how;
    EnvList env;
  };
  const std::vector<Case> cases{
      {"threads", {}},
      {"processes", {{"HARNESS_ISOLATION", "process"}}},
      {"retries", {{"HARNESS_RETRIES", "1"}}},
      {"retries in processes", {{"HARNESS_RETRIES", "1"}, {"HARNESS_ISOLATION", "process"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const platform::TempDir dir = platform::TempDir::create(".gtest-properties");
    const std::string document = junit_of("Events.Passes:Events.Fails:Other.*:Flaky.*:Threads.*", c.env, dir);
    EXPECT_NE(document.find(R"(<properties><property name="rows" value="4"/>)"
                            R"(<property name="table" value="a&lt;b &amp; &quot;c&quot;"/></properties>)"
                            R"(<testcase classname="unknown" name="Events.Passes")"),
              std::string::npos)
        << document;
    // xmllint is a host program: under Wine the document is checked by its content only.
    if (!report_checks::host_validators_available()) continue;
    const auto xpath = [&](const std::string& expr) { return report_checks::xpath_string(document, expr); };
    EXPECT_EQ(xpath("count(/testsuites/testsuite)"), "5") << document;
    EXPECT_EQ(xpath("count(/testsuites/testsuite[1]/testcase)"), "1") << document;
    EXPECT_EQ(xpath("string(/testsuites/testsuite[1]/testcase/@name)"), "Other.Passes");
    EXPECT_EQ(xpath("string(/testsuites/testsuite[1]/@tests)"), "1");
    const std::string passes = "/testsuites/testsuite[testcase/@name='Events.Passes']";
    EXPECT_EQ(xpath("count(" + passes + "/properties/property)"), "2") << document;
    EXPECT_EQ(xpath("string(" + passes + "/properties/property[1]/@name)"), "rows");
    EXPECT_EQ(xpath("string(" + passes + "/properties/property[1]/@value)"), "4");
    EXPECT_EQ(xpath("string(" + passes + "/properties/property[2]/@value)"), "a<b & \"c\"");
    const std::string fails = "/testsuites/testsuite[testcase/@name='Events.Fails']";
    EXPECT_EQ(xpath("string(" + fails + "/properties/property[@name='why']/@value)"), "on purpose");
    EXPECT_EQ(xpath("string(" + fails + "/@failures)"), "1");
    EXPECT_EQ(xpath("count(" + fails + "/testcase/failure)"), "1");
    EXPECT_EQ(xpath("string(/testsuites/testsuite[testcase/@name='Threads.PropertyFromAHarnessThread']/properties/"
                    "property[@name='from']/@value)"),
              "helper thread");
    const std::string flaky = "/testsuites/testsuite[testcase/@name='Flaky.PassesOnItsSecondTry']";
    const bool retried = !c.env.empty() && c.env.front().first == "HARNESS_RETRIES";
    EXPECT_EQ(xpath("string(" + flaky + "/properties/property[@name='try']/@value)"), retried ? "second" : "first");
    if (report_checks::host_validators_available() && report_checks::junit_schemas_present()) {
      EXPECT_TRUE(report_checks::valid_junit(document)) << document;
    } else {
      EXPECT_FALSE(report_checks::under_ci()) << "no JUnit schemas in " << report_checks::junit_schema_dir();
    }
  }
}

// The JSON events carry a test's properties on its result, valid for the event schema; a test
// without properties has none.
TEST(GtestEvents, PropertiesInTheJsonEvents) {
  const ProgramRun ran =
      run({"-Z", "unstable-options", "--format", "json", "--test-threads", "1", "--gtest_filter=Events.Passes:Other.*"},
          {{"TOOLCHAIN_BOOTSTRAP", "1"}});
  EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
  EXPECT_NE(ran.out.find(R"({ "type": "test", "name": "Events.Passes", "event": "ok", )"
                         R"("properties": { "rows": "4", "table": "a<b & \"c\"" } })"
                         "\n"),
            std::string::npos)
      << ran.out;
  EXPECT_NE(ran.out.find("{ \"type\": \"test\", \"name\": \"Other.Passes\", \"event\": \"ok\" }\n"), std::string::npos)
      << ran.out;
  if (report_checks::host_validators_available()) {
    EXPECT_TRUE(report_checks::valid_json_events(ran.out));
  }
}

// A run without properties writes the document as it always has: one suite.
TEST(GtestEvents, NoPropertiesNoSuitesOfTheirOwn) {
  const platform::TempDir dir = platform::TempDir::create(".gtest-properties");
  const std::string document = junit_of("Other.*:Checks.ContainersDiffer", {}, dir);
  EXPECT_EQ(document.find("<properties>"), std::string::npos) << document;
  if (!report_checks::host_validators_available()) GTEST_SKIP() << report_checks::NO_HOST_VALIDATORS;
  EXPECT_EQ(report_checks::xpath_string(document, "count(/testsuites/testsuite)"), "1") << document;
  EXPECT_EQ(report_checks::xpath_string(document, "count(//properties)"), "0") << document;
}

// The failing checks of gtest-spi.h (none caught, the wrong kind, the text not found) and of
// gmock's further matchers, read whole.
TEST(GtestEvents, FailureReportsReadWhole) {
  const ProgramRun failing = run({"--test-threads", "1", "--gtest_filter=Checks.*"});
  EXPECT_EQ(failing.status, 101) << failing.err;
  EXPECT_TRUE(golden::matches("gtest/checks_failures.txt", golden::mask(failing.out, golden::variable_parts())));
}

}  // namespace
