// GoogleTest's interface on the harness, end to end through the GoogleTest fixture: its failure
// reports read whole, GoogleTest's semantics and names, and GoogleTest's flags and variables
// beside the harness's options.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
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

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Runs the fixture with `args` and no backtraces, colour or GoogleTest variables of the caller's.
ProgramRun run(std::vector<std::string> args, EnvList env = {}) {
  env.insert(env.begin(), {{"BACKTRACE", "0"}, {"NO_COLOR", "1"}});
  return test_support::run_program(GTEST_FIXTURE_EXE, args, env);
}

// The names GoogleTest's listing gives ("Suite.\n  Name\n" as "Suite.Name").
std::vector<std::string> listed(const std::string& listing) {
  std::vector<std::string> names;
  std::string suite;
  std::size_t start = 0;
  while (start < listing.size()) {
    const std::size_t end = listing.find('\n', start);
    std::string line = listing.substr(start, end - start);
    // Without the parameter's comment ("  # GetParam() = 1").
    if (const std::size_t comment = line.find("  #", 2); comment != std::string::npos) line.resize(comment);
    start = end == std::string::npos ? listing.size() : end + 1;
    if (line.starts_with("  ")) {
      names.push_back(suite + line.substr(2));
    } else {
      suite = line;
    }
  }
  return names;
}

// The tests a run reported as passed, failed or ignored ("test NAME ... ok").
std::vector<std::string> ran(const std::string& out) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while ((at = out.find("test ", at)) != std::string::npos) {
    const std::size_t end = out.find(" ... ", at);
    const std::size_t line_end = out.find('\n', at);
    if (end != std::string::npos && end < line_end && (at == 0 || out[at - 1] == '\n')) {
      names.push_back(out.substr(at + 5, end - at - 5));
    }
    at = line_end == std::string::npos ? out.size() : line_end;
  }
  return names;
}

// Every failing test's report, one test at a time so that the text is the same each run: the
// expressions and both values, the << messages, predicate arguments, trace lines, exceptions, a
// helper's ASSERT, a SetUp that throws (TearDown still runs, the body does not), death statements
// that do not die, die with another message, exit with another status or throw.
TEST(GtestFront, FailureReportsReadWhole) {
  const ProgramRun failing = run({"--test-threads", "1", "--color", "never", "--gtest_filter=Fails.*:ThrowsInSetUp.*"});
  EXPECT_EQ(failing.status, 101) << failing.err;
  EXPECT_TRUE(golden::matches("gtest/failures.txt", golden::mask(failing.out, golden::variable_parts())));
}

// What passes under GoogleTest passes here: fixture order, C strings compared as pointers by EQ,
// NO_FATAL_FAILURE, a skip, death statements (two in one test), a suite set up once for eight tests on parallel threads and torn down
// once after them, the global environment around everything.
TEST(GtestFront, GoogleTestsSemanticsPass) {
  const ProgramRun passing = run({"--test-threads", "8", "--gtest_filter=-Fails.*:ThrowsInSetUp.*"});
  EXPECT_EQ(passing.status, 0) << passing.out << passing.err;
  EXPECT_TRUE(contains(passing.out, "test Semantics.SkipInTheBodyStillTearsDown ... ignored, skipped on purpose\n"))
      << passing.out;
  const ProgramRun shown = run({"--gtest_filter=Semantics.EveryPassingAssertionPasses", "--show-output"});
  EXPECT_TRUE(contains(shown.out, "RecordProperty answer=42\n")) << shown.out;
  // Written to the process's standard error, outside any test's capture.
  EXPECT_TRUE(contains(passing.err, "SharedSuite torn down 1 time(s) after 1 set-up(s)\n")) << passing.err;
  const std::size_t set_up = passing.err.find("environment set up\n");
  const std::size_t torn_down = passing.err.find("environment torn down\n");
  EXPECT_NE(set_up, std::string::npos) << passing.err;
  EXPECT_LT(set_up, torn_down) << passing.err;
  EXPECT_EQ(passing.err.find("environment set up\n", set_up + 1), std::string::npos) << "set up twice";
}

// What CaptureStdout took stays out of the test's output; what was written before and after it,
// and what a capture left open took, are where they were.
TEST(GtestFront, CapturedStdoutIsTheTestsToRead) {
  const ProgramRun shown = run({"--gtest_filter=Capture.StdoutAndStderrApart", "--show-output"});
  EXPECT_EQ(shown.status, 0) << shown.out << shown.err;
  EXPECT_TRUE(contains(shown.out, "before\nafter\n")) << shown.out;
  EXPECT_FALSE(contains(shown.out + shown.err, "to std")) << shown.out << shown.err;
  EXPECT_FALSE(contains(shown.out + shown.err, "never read")) << shown.out << shown.err;
  const ProgramRun parallel = run({"--gtest_filter=Capture.Own*", "--test-threads", "4", "--gtest_repeat=20"});
  EXPECT_EQ(parallel.status, 0) << parallel.out;
}

// A flag set in a suite's own main before RUN_ALL_TESTS acts as the command-line flag would, and
// wins over it; what the command line gave is readable there.
TEST(GtestFront, FlagsSetInMainAct) {
  struct Case {
    const char* set;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> ran;
  };
  const Case cases[] = {
      {"", {"--gtest_filter=Flags.A"}, 0, {"Flags.A"}},
      {"filter=Flags.B", {}, 0, {"Flags.B"}},
      {"filter=Flags.B", {"--gtest_filter=Flags.A"}, 0, {"Flags.B"}},
      {"filter=-Flags.Fails", {}, 0, {"Flags.A", "Flags.B", "Flags.DISABLED_C"}},
      {"filter=Flags.*C;also_run_disabled_tests=1", {}, 0, {"Flags.DISABLED_C"}},
      {"filter=Flags.A;repeat=3", {"--test-threads", "1"}, 0, {"Flags.A", "Flags.A", "Flags.A"}},
      {"filter=Flags.A:Flags.Fails;fail_fast=1", {"--test-threads", "1"}, 101, {"Flags.A", "Flags.Fails"}},
      {"filter=Flags.A;shuffle=1;random_seed=7", {}, 0, {"Flags.A"}},
      {"filter=Flags.A;catch_exceptions=0;break_on_failure=1;print_time=0;death_test_style=fast;color=no", {}, 0,
       {"Flags.A"}},
  };
  for (const Case& c : cases) {
    const ProgramRun flagged = test_support::run_program(GTEST_FLAGS_FIXTURE_EXE, c.args,
                                                         {{"NO_COLOR", "1"}, {"FLAGS_FIXTURE_SET", c.set}});
    EXPECT_EQ(flagged.status, c.status) << c.set << "\n" << flagged.out << flagged.err;
    EXPECT_EQ(ran(flagged.out), c.ran) << c.set << "\n" << flagged.out;
  }
  const ProgramRun read = test_support::run_program(GTEST_FLAGS_FIXTURE_EXE, {"--gtest_filter=Flags.B"}, {});
  // The fixture prints it with printf, which ends a line with "\r\n" on Windows.
  std::string printed = read.out;
  std::erase(printed, '\r');
  EXPECT_TRUE(contains(printed, "filter before: Flags.B\n")) << read.out;
  const ProgramRun listing = test_support::run_program(GTEST_FLAGS_FIXTURE_EXE, {},
                                                       {{"FLAGS_FIXTURE_SET", "list_tests=1;filter=Flags.A"}});
  EXPECT_TRUE(contains(listing.out, "Flags.\n  A\n")) << listing.out;
  const ProgramRun brief = test_support::run_program(GTEST_FLAGS_FIXTURE_EXE, {},
                                                     {{"FLAGS_FIXTURE_SET", "filter=Flags.A;brief=1"}});
  EXPECT_FALSE(contains(brief.out, "test Flags.A ... ok")) << brief.out;
  const ProgramRun forever = test_support::run_program(GTEST_FLAGS_FIXTURE_EXE, {}, {{"FLAGS_FIXTURE_SET", "repeat=-1"}});
  EXPECT_TRUE(contains(forever.err, "--gtest_repeat=-1: a number of rounds from 1 to 100000")) << forever.err;
  EXPECT_NE(forever.status, 0);
}

// Value-parameterised and typed suites carry GoogleTest's names; DISABLED_ tests are listed and
// ignored unless asked for.
TEST(GtestFront, NamesAsGoogleTestGivesThem) {
  const ProgramRun listing = run({"--gtest_list_tests", "--gtest_filter=Names.*:DISABLED_*:*Param*:Pairs.*:Typed*:Of/*"});
  ASSERT_EQ(listing.status, 0) << listing.err;
  EXPECT_EQ(listing.out,
            "DISABLED_Names.\n  Off\n"
            "Named/Param.\n  Positive/v3  # GetParam() = 3\n  Positive/v4  # GetParam() = 4\n"
            "Names.\n  DISABLED_Off\n  Plain\n"
            "Of/Shaped/0.  # TypeParam = char\n  Copies\n  HasSize\n"
            "Pairs.\n  Combined/0  # GetParam() = (false, 7)\n  Combined/1  # GetParam() = (true, 7)\n"
            "Small/Param.\n  Positive/0  # GetParam() = 1\n  Positive/1  # GetParam() = 2\n"
            "Typed/0.  # TypeParam = int\n  ZeroIsFalse\n"
            "Typed/1.  # TypeParam = double\n  ZeroIsFalse\n");

  const ProgramRun disabled = run({"--gtest_filter=*Names.*"});
  EXPECT_EQ(disabled.status, 0) << disabled.out;
  EXPECT_TRUE(contains(disabled.out, "test Names.DISABLED_Off ... ignored\n")) << disabled.out;
  const ProgramRun also = run({"--gtest_filter=Names.*", "--gtest_also_run_disabled_tests"});
  EXPECT_EQ(also.status, 101) << also.out;
  EXPECT_TRUE(contains(also.out, "a disabled test runs only when asked")) << also.out;
}

// --gtest_filter and GTEST_FILTER: patterns with * and ?, several by ':', negative ones after '-'.
TEST(GtestFront, FilterPatterns) {
  struct Case {
    const char* filter;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"Names.Plain", {"Names.Plain"}},
      {"Small/*", {"Small/Param.Positive/0", "Small/Param.Positive/1"}},
      {"*Param.Positive/?", {"Small/Param.Positive/0", "Small/Param.Positive/1"}},
      {"Typed/?.*:Names.P*", {"Names.Plain", "Typed/0.ZeroIsFalse", "Typed/1.ZeroIsFalse"}},
      {"*Param*-*/1:*v4", {"Named/Param.Positive/v3", "Small/Param.Positive/0"}},
      {"-*", {}},
      {"Nothing*", {}},
  };
  for (const Case& c : cases) {
    const ProgramRun by_flag = run({"--gtest_list_tests", std::string("--gtest_filter=") + c.filter});
    EXPECT_EQ(listed(by_flag.out), c.names) << c.filter;
    const ProgramRun by_variable = run({"--gtest_list_tests"}, {{"GTEST_FILTER", c.filter}});
    EXPECT_EQ(listed(by_variable.out), c.names) << c.filter << " in GTEST_FILTER";
  }
  // The flag wins over the variable, and the harness's own filter narrows further.
  const ProgramRun both = run({"--gtest_filter=Small/*", "Positive/1"}, {{"GTEST_FILTER", "Names.*"}});
  EXPECT_EQ(ran(both.out), std::vector<std::string>{"Small/Param.Positive/1"}) << both.out;
}

// GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX: every test in exactly one shard, the status file made.
TEST(GtestFront, ShardsByGoogleTestsVariables) {
  const platform::TempDir dir = platform::TempDir::create(".gtest-shards");
  const std::string status_file = (dir.path() / "status").string();
  std::multiset<std::string> seen;
  for (int index = 0; index < 3; ++index) {
    const ProgramRun shard = run({"--gtest_filter=-Fails.*:ThrowsInSetUp.*"},
                                 {{"GTEST_TOTAL_SHARDS", "3"},
                                  {"GTEST_SHARD_INDEX", std::to_string(index)},
                                  {"GTEST_SHARD_STATUS_FILE", status_file}});
    EXPECT_EQ(shard.status, 0) << shard.out << shard.err;
    const std::vector<std::string> names = ran(shard.out);
    EXPECT_FALSE(names.empty()) << "shard " << index;
    seen.insert(names.begin(), names.end());
  }
  EXPECT_TRUE(std::filesystem::exists(status_file));
  const ProgramRun whole = run({"--gtest_filter=-Fails.*:ThrowsInSetUp.*"});
  std::vector<std::string> all = ran(whole.out);
  std::sort(all.begin(), all.end());  // reported as they end, on parallel threads
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.end()), all);
  EXPECT_EQ(seen.size(), std::set<std::string>(seen.begin(), seen.end()).size()) << "a test in two shards";

  const ProgramRun bad = run({}, {{"GTEST_TOTAL_SHARDS", "3"}, {"GTEST_SHARD_INDEX", "3"}});
  EXPECT_EQ(bad.status, 101);
  EXPECT_TRUE(contains(bad.err, "GTEST_SHARD_INDEX")) << bad.err;
}

// --gtest_output=xml:path and GTEST_OUTPUT: the harness's JUnit document, valid for both Jenkins
// schemas, the tests named as GoogleTest names them; a folder gets a file named after the
// executable.
TEST(GtestFront, XmlOutputIsTheHarnessJUnitDocument) {
  const platform::TempDir dir = platform::TempDir::create(".gtest-xml");
  const std::string file = (dir.path() / "out.xml").string();
  const ProgramRun by_flag = run({"--gtest_filter=Small/*:Fails.Comparisons", "--gtest_output=xml:" + file});
  EXPECT_EQ(by_flag.status, 101) << by_flag.out;
  const std::string document = test_support::read_file(file);
  EXPECT_TRUE(contains(document, "name=\"Small/Param.Positive/0\"")) << document;
  EXPECT_TRUE(contains(document, "Expected equality of these values:")) << document;
  // xmllint is a host program: under Wine the document is checked by its content only.
  if (report_checks::host_validators_available()) {
    EXPECT_TRUE(report_checks::well_formed_xml(document));
    if (report_checks::junit_schemas_present()) {
      EXPECT_TRUE(report_checks::valid_junit(document));
    } else {
      EXPECT_FALSE(report_checks::under_ci()) << "no JUnit schemas in " << report_checks::junit_schema_dir();
    }
  }

  const std::string folder = (dir.path() / "reports").string() + "/";
  std::filesystem::create_directory(dir.path() / "reports");
  const ProgramRun by_variable = run({"--gtest_filter=Names.Plain"}, {{"GTEST_OUTPUT", "xml:" + folder}});
  EXPECT_EQ(by_variable.status, 0) << by_variable.out;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "reports" / "gtest_fixture.xml"));
}

// The other flags become the harness's options; what the harness does not do is refused by name.
TEST(GtestFront, OtherFlagsAndRefusals) {
  const ProgramRun brief = run({"--gtest_filter=Small/*", "--gtest_brief=1"});
  EXPECT_EQ(brief.status, 0);
  EXPECT_TRUE(contains(brief.out, "..")) << brief.out;
  EXPECT_FALSE(contains(brief.out, "test Small/Param.Positive/0 ... ok")) << brief.out;

  const ProgramRun shuffled = run({"--gtest_filter=SharedSuite.*", "--gtest_shuffle", "--gtest_random_seed=7"});
  EXPECT_EQ(shuffled.status, 0) << shuffled.out << shuffled.err;
  EXPECT_EQ(ran(shuffled.out).size(), 8U) << shuffled.out;

  const ProgramRun fast = run({"--gtest_filter=Fails.*", "--gtest_fail_fast", "--test-threads", "1"});
  EXPECT_EQ(fast.status, 101);
  EXPECT_EQ(ran(fast.out).size(), 1U) << fast.out;

#if !defined(_WIN32)
  // Windows colours its console through the console's own calls, never into a pipe.
  const ProgramRun coloured = run({"--gtest_filter=Names.Plain", "--gtest_color=yes"});
  EXPECT_TRUE(contains(coloured.out, "\x1b[")) << coloured.out;
#endif

  const ProgramRun repeated = run({"--gtest_filter=Names.Plain:Small/*", "--gtest_repeat=3"});
  EXPECT_EQ(repeated.status, 0) << repeated.out;
  const std::vector<std::string> rounds = ran(repeated.out);
  EXPECT_EQ(std::count(rounds.begin(), rounds.end(), "Names.Plain"), 3) << repeated.out;
  EXPECT_TRUE(contains(repeated.out, "\nRepeating all tests (iteration 3) . . .\n")) << repeated.out;
  const ProgramRun repeated_failure = run({"--gtest_filter=Fails.Comparisons", "--gtest_repeat=2"});
  EXPECT_EQ(repeated_failure.status, 101);
  EXPECT_EQ(ran(repeated_failure.out).size(), 2U) << repeated_failure.out;

  struct Refused {
    const char* flag;
    const char* named;
  };
  const Refused refusals[] = {
      {"--gtest_frobnicate", "--gtest_frobnicate"},
      {"--gtest_output=json:x.json", "--gtest_output=json:x.json"},
      {"--gtest_repeat=-1", "--gtest_repeat=-1"},
      {"--gtest_color=purple", "--gtest_color=purple"},
  };
  for (const Refused& refused : refusals) {
    const ProgramRun result = run({refused.flag});
    EXPECT_EQ(result.status, 101) << refused.flag;
    EXPECT_TRUE(contains(result.err, std::string("error: ") )) << result.err;
    EXPECT_TRUE(contains(result.err, refused.named)) << result.err;
  }
}

// HARNESS_SERIAL_TESTS marks tests that must run alone without touching their file: four slow
// tests on eight threads then never overlap (each checks, when the variable is set).
TEST(GtestFront, SerialTestsByVariable) {
  const ProgramRun alone = run({"--test-threads", "8", "--gtest_filter=Alone.*"}, {{"HARNESS_SERIAL_TESTS", "Alone.*"}});
  EXPECT_EQ(alone.status, 0) << alone.out;
  EXPECT_EQ(ran(alone.out).size(), 4U) << alone.out;
}

// The harness's own options and variables work on the same executable: JSON events, a process per
// test (where a crash would be survived), the harness's listing that harness_discover_tests reads.
TEST(GtestFront, HarnessOptionsBesideGoogleTestFlags) {
  const ProgramRun json = run({"-Z", "unstable-options", "--format", "json", "--gtest_filter=Names.Plain"},
                              {{"TOOLCHAIN_BOOTSTRAP", "1"}});
  EXPECT_EQ(json.status, 0) << json.err;
  if (report_checks::host_validators_available()) {
    EXPECT_TRUE(report_checks::valid_json_events(json.out));
  }
  EXPECT_TRUE(contains(json.out, "\"name\": \"Names.Plain\"")) << json.out;

  const ProgramRun isolated = run({"--gtest_filter=Small/*:Typed/*:Ordered.*"}, {{"HARNESS_ISOLATION", "process"}});
  EXPECT_EQ(isolated.status, 0) << isolated.out;
  EXPECT_EQ(ran(isolated.out).size(), 5U) << isolated.out;
}

}  // namespace
