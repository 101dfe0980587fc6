// Tests written as a team writes its own, run end to end in the authoring fixture: the failure
// reports of checks that go on, contexts, messages, near comparisons, exceptions and printers read
// whole; table rows as tests of their own; fixtures, shared objects and the running test's name;
// run-time skips in every report; failures on a test's threads; tests that must not overlap.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/golden.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/report_checks.hpp"

namespace {

using test_support::EnvList;
using test_support::ProgramRun;

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Runs the fixture with `args`, the unstable options opened, no backtraces and no colour.
ProgramRun run(std::vector<std::string> args, EnvList env = {}) {
  args.insert(args.begin(), {"-Z", "unstable-options", "--color", "never"});
  env.insert(env.begin(), {{"TOOLCHAIN_BOOTSTRAP", "1"}, {"BACKTRACE", "0"}});
  return test_support::run_program(AUTHORING_FIXTURE_EXE, args, env);
}

// Every failure of a test is in its report, in order, each with the contexts alive then and the
// message under the values; the values tell apart what differs (enumerators by name, a type
// without a printer by its bytes, a type with one by it); a fixture's failed set-up and a failure
// on a harness::thread are their tests' own. One test at a time, so the report is the same each run.
TEST(Authoring, FailureReportsReadWhole) {
  const ProgramRun failing = run({"--test-threads", "1", "expect_", "values_", "throws_", "fixture_",
                                  "parse_row", "thread_", "knows_its_name"});
  EXPECT_EQ(failing.status, 101) << failing.err;
  EXPECT_TRUE(golden::matches("console/authoring_failures.txt",
                              golden::mask(failing.out, golden::variable_parts())));
}

// A context of a message alone adds its line as it is, after "with".
TEST(Authoring, ContextOfAMessage) {
  const ProgramRun noted = run({"--exact", "noted_failure"});
  EXPECT_EQ(noted.status, 101);
  EXPECT_TRUE(contains(noted.out, ":\nnoted\nwith the notes file\n")) << noted.out;
}

// What a fixture's destructor records fails its test; skip() on a harness::thread fails the test;
// a shared object whose making threw is made again.
TEST(Authoring, TearDownSkipOnAThreadAndSharedRetry) {
  const ProgramRun teardown = run({"--exact", "teardown_records_a_failure"});
  EXPECT_EQ(teardown.status, 101) << teardown.out;
  EXPECT_TRUE(contains(teardown.out, "expect_eq failed: actual == expected\n  actual: 2\nexpected: 0\n"
                                     "files left open by the body\n")) << teardown.out;

  const ProgramRun skip = run({"--exact", "skip_on_a_helper"});
  EXPECT_EQ(skip.status, 101) << skip.out;
  EXPECT_TRUE(contains(skip.out, "test skip_on_a_helper ... FAILED\n")) << skip.out;
  EXPECT_TRUE(contains(skip.out, "harness::skip was called on a harness::thread")) << skip.out;

  const ProgramRun shared = run({"--exact", "shared_made_again_after_a_throw"});
  EXPECT_EQ(shared.status, 0) << shared.out;
}

// Each row of a table test is a test: listed with the declaration's place, selected by its own
// name, and reported on its own.
TEST(Authoring, TableRowsAreTestsOfTheirOwn) {
  const ProgramRun listing = run({"--list", "--format", "json", "_row"});
  ASSERT_EQ(listing.status, 0) << listing.err;
  std::vector<std::string> names;
  for (const auto& event : report_checks::parse_json_lines(listing.out)) {
    if (event.value("event", "") != "discovered") continue;
    names.push_back(event.at("name").get<std::string>());
    EXPECT_EQ(event.at("source_path"), "tests/fixtures/authoring_fixture.cpp");
    EXPECT_EQ(event.at("start_col"), 19) << event.dump();  // after "HARNESS_TEST_EACH("
  }
  EXPECT_EQ(names, (std::vector<std::string>{"parse_row::one", "parse_row::ten", "parse_row::two", "square_row::0",
                                             "square_row::1", "square_row::2", "square_row::3"}));

  const ProgramRun one = run({"--exact", "parse_row::ten", "--format", "json"});
  EXPECT_EQ(one.status, 0) << one.out << one.err;
  EXPECT_TRUE(contains(one.out, R"({ "type": "test", "name": "parse_row::ten", "event": "ok" })")) << one.out;
  // Every other test of the fixture, however many it has, is filtered out.
  const ProgramRun all = run({"--list", "--format", "json"});
  std::size_t tests = 0;
  for (const auto& event : report_checks::parse_json_lines(all.out)) tests += event.value("event", "") == "discovered";
  ASSERT_GT(tests, 1u) << all.out;
  EXPECT_TRUE(contains(one.out, R"("passed": 1, "failed": 0, "ignored": 0, "measured": 0, "filtered_out": )" +
                                    std::to_string(tests - 1) + ","))
      << one.out;
}

// A fixture is made before the body and destroyed after it, on the test's thread; shared objects
// are made once however many tests use them at once.
TEST(Authoring, FixturesAndSharedObjects) {
  const ProgramRun fixture = run({"--exact", "fixture_members_in_scope", "--show-output"});
  EXPECT_EQ(fixture.status, 0) << fixture.out;
  EXPECT_TRUE(contains(fixture.out, "set up for fixture_members_in_scope\nbody saw 42\ntorn down after 42\n"))
      << fixture.out;

  const ProgramRun shared = run({"--test-threads", "2", "shared_made_once"});
  EXPECT_EQ(shared.status, 0) << shared.out;
  EXPECT_TRUE(contains(shared.out, "test result: ok. 2 passed;")) << shared.out;
}

// A test that skips itself counts as ignored, with its reason, in the console, the JSON events
// and the JUnit document; the same test runs when its condition holds.
TEST(Authoring, RunTimeSkipIsIgnoredInEveryReport) {
  const ProgramRun console = run({"--exact", "skips_at_run_time"});
  EXPECT_EQ(console.status, 0) << console.out;
  EXPECT_TRUE(contains(console.out, "test skips_at_run_time ... ignored, set AUTHORING_STRESS to run it\n"))
      << console.out;
  EXPECT_TRUE(contains(console.out, "test result: ok. 0 passed; 0 failed; 1 ignored;")) << console.out;

  const ProgramRun json = run({"--exact", "skips_at_run_time", "--format", "json"});
  EXPECT_TRUE(contains(json.out, R"({ "type": "test", "name": "skips_at_run_time", "event": "ignored", )"
                                 R"("message": "set AUTHORING_STRESS to run it" })"))
      << json.out;

  const ProgramRun junit = run({"--exact", "skips_at_run_time", "--format", "junit"});
  EXPECT_TRUE(contains(junit.out, R"(skipped="1")")) << junit.out;
  EXPECT_TRUE(contains(junit.out, R"(<testcase classname="unknown" name="skips_at_run_time" time=")")) << junit.out;
  EXPECT_TRUE(contains(junit.out, "<skipped>set AUTHORING_STRESS to run it</skipped></testcase>")) << junit.out;

  const ProgramRun stress = run({"--exact", "skips_at_run_time", "--show-output"}, {{"AUTHORING_STRESS", "1"}});
  EXPECT_TRUE(contains(stress.out, "test skips_at_run_time ... ok\n")) << stress.out;
  EXPECT_TRUE(contains(stress.out, "stress run\n")) << stress.out;

  if (!report_checks::host_validators_available()) GTEST_SKIP() << report_checks::NO_HOST_VALIDATORS;
  EXPECT_TRUE(report_checks::valid_json_events(json.out));
  REQUIRE_JUNIT_SCHEMAS();
  EXPECT_TRUE(report_checks::valid_junit(junit.out));
}

// A failed check on a harness::thread fails its own test only, beside tests that pass at the same
// time.
TEST(Authoring, ThreadFailureFailsItsOwnTestOnly) {
  const ProgramRun threads = run({"--test-threads", "3", "--format", "json", "thread_", "knows_its_name"});
  EXPECT_EQ(threads.status, 101) << threads.out;
  EXPECT_TRUE(contains(threads.out, R"("name": "thread_failure_is_its_tests", "event": "failed")")) << threads.out;
  EXPECT_TRUE(contains(threads.out, R"({ "type": "test", "name": "thread_passes", "event": "ok" })")) << threads.out;
  EXPECT_TRUE(contains(threads.out, R"({ "type": "test", "name": "knows_its_name", "event": "ok" })")) << threads.out;
  EXPECT_TRUE(contains(threads.out, R"("passed": 2, "failed": 1,)")) << threads.out;
}

// Tests naming one resource never run at once, and a serial test runs alone, however many
// threads the run has; a run where they overlapped would fail the check inside them.
TEST(Authoring, TestsThatMustNotOverlapNeverDo) {
  for (int i = 0; i < 10; ++i) {
    const ProgramRun overlap = run({"--test-threads", "4", "overlap_"});
    ASSERT_EQ(overlap.status, 0) << "run " << i << "\n" << overlap.out;
    EXPECT_TRUE(contains(overlap.out, "test result: ok. 14 passed;")) << overlap.out;
  }
}

#ifndef _WIN32
// A check that fails on a thread no test owns ends the process as a crash does: the tests running
// are named, and the report is finished, JSON events and all.
TEST(Authoring, FailureOnAThreadNoTestOwnsEndsTheRunWithItsReport) {
  // One test at a time: the test that passes has ended when the other crashes.
  const ProgramRun crash = run({"--include-ignored", "--test-threads", "1", "--format", "json", "std_thread_fails",
                                "knows_its_name"},
                               {{"HARNESS_ON_CRASH", "stop"}});
  EXPECT_EQ(crash.status, -1) << crash.out << crash.err;  // ended by SIGABRT
  EXPECT_TRUE(contains(crash.err, "on a std::thread")) << crash.err;
  EXPECT_TRUE(contains(crash.err, "tests still running: std_thread_fails")) << crash.err;
  EXPECT_TRUE(contains(crash.out, R"({ "type": "test", "name": "knows_its_name", "event": "ok" })")) << crash.out;
  EXPECT_TRUE(contains(crash.out, R"("name": "std_thread_fails", "event": "failed")")) << crash.out;
  EXPECT_TRUE(contains(crash.out, R"({ "type": "suite", "event": "failed", "passed": 1, "failed": 1,)")) << crash.out;
}

// By default the run goes on after that crash: the test fails saying how the process ended, and
// the test after it runs.
TEST(Authoring, FailureOnAThreadNoTestOwnsFailsItsTestAndTheRunGoesOn) {
  const ProgramRun crash = run({"--include-ignored", "--test-threads", "1", "--format", "json", "--exact",
                                "std_thread_fails", "knows_its_name"});
  EXPECT_EQ(crash.status, 101) << crash.out << crash.err;
  EXPECT_TRUE(contains(crash.err, "on a std::thread")) << crash.err;
  EXPECT_TRUE(contains(crash.out, R"({ "type": "test", "name": "std_thread_fails", "event": "failed", "message": )"
                                  R"("ended the process: std::terminate was called: an exception of type )"
                                  R"(`harness::TestFailure` was not caught" })")) << crash.out;
  EXPECT_TRUE(contains(crash.out, R"({ "type": "suite", "event": "failed", "passed": 1, "failed": 1,)")) << crash.out;
}
#endif

}  // namespace
