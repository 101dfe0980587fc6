// Tests with sections, run end to end in the sections fixture: the runs a body makes and their
// order, the failures of each run with its path, where the runs stop, and that a test with
// sections is one test in every report.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/golden.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/report_checks.hpp"

namespace {

using test_support::ProgramRun;

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Runs the fixture with `args`, the unstable options opened, no backtraces and no colour.
ProgramRun run(std::vector<std::string> args) {
  args.insert(args.begin(), {"-Z", "unstable-options", "--color", "never"});
  return test_support::run_program(SECTIONS_FIXTURE_EXE, args, {{"TOOLCHAIN_BOOTSTRAP", "1"}, {"BACKTRACE", "0"}});
}

// The paths that the runs of the test `name` wrote, in order, and its status line.
struct Runs {
  std::vector<std::string> paths;
  std::string status;
};

Runs runs_of(const std::string& name) {
  const ProgramRun ran = run({"--exact", name, "--nocapture"});
  Runs runs;
  std::size_t at = 0;
  while ((at = ran.out.find("path: ", at)) != std::string::npos) {
    const std::size_t end = ran.out.find('\n', at);
    runs.paths.push_back(ran.out.substr(at + 6, end - at - 6));
    at = end;
  }
  // The status is the last line before the blank one that ends the test's part.
  const std::size_t blank = ran.out.find("\n\n", ran.out.find("test " + name));
  const std::size_t line = ran.out.rfind('\n', blank - 1) + 1;
  runs.status = ran.out.substr(line, blank - line);
  return runs;
}

// Each run enters one leaf not run yet, with the sections around it and the shared code; the
// leaves come in the order written, at any depth; the sections after a failed one still run; a
// failure before any section ends the test at once; a skip ends the runs.
TEST(Sections, RunsEachLeafOnceInOrder) {
  struct Case {
    const char* test;
    std::vector<std::string> paths;
    const char* status;  // how the test's line ends
  };
  const Case cases[] = {
      {"nested_three_deep",
       {"setup/a/a1/x/end", "setup/a/a1/y/end", "setup/a/a2/end", "setup/b/end"},
       "ok"},
      // The last leaf fails: one more run passes through the set-up alone, finding nothing after it.
      {"fatal_leaf_then_siblings",
       {"setup", "first", "setup", "second", "setup", "third", "setup"},
       "FAILED"},
      {"setup_fails", {"setup"}, "FAILED"},
      // Sections of one name on two lines are two; met again in a loop, one is entered once.
      {"names_by_place_and_loops", {"setup/same@1", "setup/same@2", "setup/looped0"}, "ok"},
      {"fixture_fresh_per_run", {"fixture made 1", "fixture made 2"}, "ok"},
      {"skips_in_a_section", {"skip runs"}, "ignored, not today"},
      {"panics_in_a_section", {"panic calm"}, "ok"},
      {"retried_sections", {"retry steady", "retry flaky 1", "retry steady", "retry flaky 2"},
       "ok (flaky: passed on try 2)"},
      // In a process of its own: both runs in the one child.
      {"sections_isolated", {"isolated first 1", "isolated second 2"}, "ok"},
  };
  for (const Case& c : cases) {
    const Runs runs = runs_of(c.test);
    EXPECT_EQ(runs.paths, c.paths) << c.test;
    EXPECT_TRUE(runs.status.ends_with(c.status)) << c.test << ": " << runs.status;
  }
}

// Every failing run is reported, in run order, with its sections among the contexts, outermost
// first; an exception that escapes names the section it left; a section on a harness::thread
// fails its test; a skip after a failed run leaves the test failed.
TEST(Sections, FailureReportsReadWhole) {
  const ProgramRun failing = run({"--test-threads", "1", "expect_in_two_leaves", "fatal_leaf", "setup_fails",
                                  "skips_after", "section_on_a_helper", "plain_block"});
  EXPECT_EQ(failing.status, 101) << failing.err;
  EXPECT_TRUE(golden::matches("console/sections_failures.txt",
                              golden::mask(failing.out, golden::variable_parts())));
}

// However many runs its sections make, a test is one test: once in the summary line, one start
// and one end in JSON, one testcase in JUnit.
TEST(Sections, CountsOnceInEveryReport) {
  const ProgramRun pretty = run({"--test-threads", "1"});
  EXPECT_EQ(pretty.status, 101);
  EXPECT_TRUE(contains(pretty.out, "running 13 tests\n")) << pretty.out;
  EXPECT_TRUE(contains(pretty.out, "test result: FAILED. 7 passed; 5 failed; 1 ignored; 0 measured;"))
      << pretty.out;

  const ProgramRun json = run({"--format", "json"});
  std::map<std::string, int> started;
  std::map<std::string, int> ended;
  for (const auto& event : report_checks::parse_json_lines(json.out)) {
    if (event.value("type", "") != "test") continue;
    const std::string name = event.at("name").get<std::string>();
    ++(event.at("event") == "started" ? started : ended)[name];
  }
  EXPECT_EQ(started.size(), 13u);
  EXPECT_EQ(ended.size(), 13u);
  for (const auto& [name, count] : started) EXPECT_EQ(count, 1) << name;
  for (const auto& [name, count] : ended) EXPECT_EQ(count, 1) << name;

  const ProgramRun junit = run({"--format", "junit"});
  if (!report_checks::host_validators_available()) GTEST_SKIP() << report_checks::NO_HOST_VALIDATORS;
  EXPECT_EQ(report_checks::xpath_string(junit.out, "count(//testcase)"), "13") << junit.out;
  EXPECT_EQ(report_checks::xpath_string(junit.out, "count(//testcase[@name='nested_three_deep'])"), "1");
  EXPECT_EQ(report_checks::xpath_string(junit.out, "count(//testcase[@name='fatal_leaf_then_siblings']/failure)"),
            "1");
  EXPECT_EQ(report_checks::xpath_string(junit.out, "string(//testsuite/@tests)"), "13");
}

}  // namespace
