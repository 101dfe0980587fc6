// The fronts' tests whose special tags and decorators change how their failures count, their
// template products and types in parentheses, section filters and benchmarks, run end to end.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.hpp"

namespace {

using test_support::ProgramRun;

constexpr const char* CATCH2 = CATCH2_OUTCOMES_FIXTURE_EXE;
constexpr const char* DOCTEST = DOCTEST_OUTCOMES_FIXTURE_EXE;

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

ProgramRun run(const char* fixture, std::vector<std::string> args) {
  args.insert(args.begin(), {"--color", "never", "--test-threads", "1"});
  return test_support::run_program(fixture, args, {{"BACKTRACE", "0"}});
}

// The lines of a --show-output run that its sections print: "run", then the sections entered.
std::vector<std::string> printed_runs(const ProgramRun& ran) {
  std::vector<std::string> runs;
  std::istringstream lines(ran.out);
  for (std::string line; std::getline(lines, line);) {
    if (line == "run" || line.starts_with("run ")) runs.push_back(line);
  }
  return runs;
}

struct Outcome {
  const char* fixture;
  const char* selection;
  const char* line;    // the test's line in the report
  int status;          // the run's
  const char* note;    // what the report says of it, when it failed
};

// [!mayfail] and may_fail: a failed check fails neither the test nor the run; [!shouldfail] and
// should_fail: the test passes only when a check failed; expected_failures(n): only when exactly n
// checks failed, REQUIRE counting once, over all the subcase runs.
TEST(FrontOutcomes, AllowancesDecideTheOutcome) {
  const Outcome cases[] = {
      {CATCH2, "may fail and fails", "test may fail and fails - may fail ... ok", 0, ""},
      {CATCH2, "may fail and passes", "test may fail and passes - may fail ... ok", 0, ""},
      {CATCH2, "may fail, required", "test may fail, required - may fail ... ok", 0, ""},
      {CATCH2, "should fail and fails", "test should fail and fails - should panic ... ok", 0, ""},
      {CATCH2, "should fail and passes", "test should fail and passes - should panic ... FAILED",
       101, "note: test did not panic as expected at tests/fixtures/catch2_outcomes_fixture.cpp:19:1\n"},
      {CATCH2, "a template may fail - int", "test a template may fail - int - may fail ... ok", 0, ""},
      {CATCH2, "a template should fail - int", "test a template should fail - int - should panic ... FAILED", 101,
       "note: test did not panic as expected at tests/fixtures/catch2_outcomes_fixture.cpp:22:1\n"},
      {DOCTEST, "-tc=may fail and fails", "test may fail and fails - may fail ... ok", 0, ""},
      {DOCTEST, "-tc=a suite's test may fail", "test a suite's test may fail - may fail ... ok", 0,
       ""},
      {DOCTEST, "-tc=should fail and passes",
       "test should fail and passes - should panic ... FAILED", 101, "note: test did not panic as expected"},
      {DOCTEST, "-tc=expects 2, fails 2", "test expects 2, fails 2 - should fail 2 times ... ok", 0,
       ""},
      {DOCTEST, "-tc=expects 2, fails 1",
       "test expects 2, fails 1 - should fail 2 times ... FAILED", 101,
       "note: expected to fail 2 times, failed 1 time at tests/fixtures/doctest_outcomes_fixture.cpp:16:1\n"},
      {DOCTEST, "-tc=expects 2, fails 3",
       "test expects 2, fails 3 - should fail 2 times ... FAILED", 101, "note: expected to fail 2 times, failed 3 times"},
      {DOCTEST, "-tc=expects 1, fails by REQUIRE",
       "test expects 1, fails by REQUIRE - should fail 1 time ... ok", 0, ""},
      {DOCTEST, "-tc=expects 2 over subcases",
       "test expects 2 over subcases - should fail 2 times ... ok", 0, ""},
      {DOCTEST, "-tc=expects 1, passes", "test expects 1, passes - should fail 1 time ... FAILED",
       101, "note: expected to fail 1 time, failed 0 times"},
  };
  for (const Outcome& c : cases) {
    // doctest's -tc takes a list: the commas of these names are matched by the wildcard.
    std::string selection = c.selection;
    if (selection.starts_with("-tc=")) {
      for (char& ch : selection) ch = ch == ',' ? '?' : ch;
    }
    std::vector<std::string> args = {selection};
    if (!selection.starts_with("-tc=")) args.insert(args.begin(), "--exact");
    const ProgramRun ran = run(c.fixture, args);
    SCOPED_TRACE(c.selection);
    EXPECT_TRUE(contains(ran.out, "running 1 test\n" + std::string(c.line) + "\n")) << ran.out << ran.err;
    EXPECT_EQ(ran.status, c.status) << ran.out;
    EXPECT_TRUE(contains(ran.out, c.note)) << ran.out;
  }
  // doctest's --no-exitcode: the run's status is 0, its report as it was.
  const ProgramRun no_exitcode = run(DOCTEST, {"-tc=expects 1? passes", "--no-exitcode"});
  EXPECT_EQ(no_exitcode.status, 0) << no_exitcode.out;
  EXPECT_TRUE(contains(no_exitcode.out, "test result: FAILED. 0 passed; 1 failed;")) << no_exitcode.out;
  // A run of every may-fail test passes, failures and all.
  const ProgramRun may_fail = run(CATCH2, {"may fail*"});
  EXPECT_EQ(may_fail.status, 0) << may_fail.out;
  EXPECT_TRUE(contains(may_fail.out, "test result: ok. 3 passed; 0 failed;")) << may_fail.out;
}

// Template products name each test "name - Template<types>", template by template, a type written
// in parentheses is named without them, and a _SIG test by its arguments, as Catch2 names them.
TEST(FrontOutcomes, TemplateProductsAndParenthesisedTypes) {
  const ProgramRun listing = run(CATCH2, {"--list", "[template]"});
  EXPECT_EQ(listing.status, 0) << listing.err;
  EXPECT_EQ(listing.out,
            "a product on a fixture - std::vector<char>: test\n"
            "a product on a fixture - std::vector<int>: test\n"
            "a signature - char, 6: test\n"
            "a signature - int, 5: test\n"
            "a signature on a fixture - int, 2: test\n"
            "a single template - std::tuple<int, char, float>: test\n"
            "holders of each type - std::tuple<int, float>: test\n"
            "holders of each type - std::tuple<int>: test\n"
            "holders of each type - std::variant<int, float>: test\n"
            "holders of each type - std::variant<int>: test\n"
            "types in parentheses - int: test\n"
            "types in parentheses - std::map<int, int>: test\n"
            "types in parentheses - std::tuple<char, int>: test\n"
            "values alone - 1: test\n"
            "values alone - 2: test\n"
            "\n15 tests, 0 benchmarks\n");
  const ProgramRun ran = run(CATCH2, {"[template]"});
  EXPECT_EQ(ran.status, 0) << ran.out;
  EXPECT_TRUE(contains(ran.out, "test result: ok. 15 passed;")) << ran.out;
}

// Catch2's -c names one section a level, outermost first, deeper levels all entered, its names
// matched regardless of case; doctest's -sc and -sce hold at every level, with wildcards. A section
// passed over takes its inner sections with it.
TEST(FrontOutcomes, SectionFiltersChooseTheRuns) {
  using Runs = std::vector<std::string>;
  struct Case {
    const char* fixture;
    std::vector<std::string> args;
    Runs runs;
  };
  const Case cases[] = {
      {CATCH2, {}, {"run push one", "run push Two", "run pop empty"}},
      {CATCH2, {"-c", "push"}, {"run push one", "run push Two"}},
      {CATCH2, {"-c", "PUSH", "--section", "two"}, {"run push Two"}},
      {CATCH2, {"-c", "pop", "-c", "one"}, {"run pop"}},
      {CATCH2, {"-c", "nothing"}, {"run"}},
      {DOCTEST, {"-sc=push"}, {"run push"}},
      {DOCTEST, {"-sc=push,one"}, {"run push one"}},
      {DOCTEST, {"--subcase=p*,empty"}, {"run push", "run pop empty"}},
      {DOCTEST, {"-sce=*o*"}, {"run push"}},
      {DOCTEST, {"--dt-subcase-exclude=push"}, {"run pop empty"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--show-output"};
    args.push_back(c.fixture == CATCH2 ? "a tree of sections" : "-tc=a tree of subcases");
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun ran = run(c.fixture, args);
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_EQ(printed_runs(ran), c.runs) << testing::PrintToString(c.args);
  }
}

// A generator of the project's own (IGenerator, GeneratorWrapper) gives its values from the first
// until it says none, or as many as take() asks; chunk() groups them, dropping a short last group.
TEST(FrontOutcomes, GeneratorsOfTheProjectsOwn) {
  const ProgramRun ran = run(CATCH2, {"--show-output", "generators of the project's own"});
  EXPECT_EQ(ran.status, 0) << ran.out;
  EXPECT_EQ(printed_runs(ran), (std::vector<std::string>{"run 4 2 1", "run 8 2 1", "run 16 2 1"}));
}

// BENCHMARK and BENCHMARK_ADVANCED each run their body once, as a section of the test; measure()
// runs its function once, with the index 0.
TEST(FrontOutcomes, BenchmarksRunOnce) {
  const ProgramRun ran = run(CATCH2, {"--show-output", "[benchmark]"});
  EXPECT_EQ(ran.status, 0) << ran.out;
  EXPECT_TRUE(contains(ran.out, "---- benchmarks run once stdout ----\ndoubling 42\nplain\n")) << ran.out;
}

}  // namespace
