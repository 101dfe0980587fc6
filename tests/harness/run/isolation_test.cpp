// Tests run in processes of their own, end to end in the isolation fixture: each outcome as in
// thread mode, crashes, a hang and an exit that fail their test while the run goes on, output
// written by printf or a child process kept with its own test, tests that must end their process
// by an exit or a signal, spoiled outcome records, and processes run under a wrapper.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/types.h>
#endif

#include "tests/faults/sanitized.hpp"
#include "tests/support/golden.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/report_checks.hpp"

namespace {

using test_support::EnvList;
using test_support::ProgramRun;
using Clock = std::chrono::steady_clock;

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

ProgramRun run(std::vector<std::string> args, EnvList env = {}) {
  args.insert(args.begin(), {"--color", "never"});
  env.insert(env.begin(), {"BACKTRACE", "0"});
  return test_support::run_program(ISOLATION_FIXTURE_EXE, args, env);
}

// The section of the report that shows `test`'s output.
std::string section_of(const std::string& out, const std::string& test) {
  const std::string head = "---- " + test + " stdout ----\n";
  const std::size_t at = out.find(head);
  if (at == std::string::npos) return {};
  const std::size_t end = out.find("\n---- ", at + head.size());
  return out.substr(at + head.size(), end == std::string::npos ? std::string::npos : end - at - head.size());
}

TEST(Isolation, EveryEndingFailsItsOwnTestAndTheRunGoesOn) {
  const auto started = Clock::now();
  const ProgramRun r = run({"--test-threads", "4"});
  const auto took = Clock::now() - started;
  EXPECT_EQ(r.status, 101) << r.out << r.err;
  for (const char* passing : {"passes", "panics_as_it_should - should panic", "prints_a", "runs_where_the_run_says",
                              "closes_every_descriptor::then_passes"}) {
    EXPECT_TRUE(contains(r.out, "test " + std::string(passing) + " ... ok\n")) << passing << "\n" << r.out;
  }
  EXPECT_TRUE(contains(r.out, "test skips ... ignored, not in this process\n")) << r.out;
  const struct {
    const char* test;
    const char* note;
  } failures[] = {
      {"fails", "isolated failure"},
#ifndef _WIN32
      {"segfaults", "note: the test's process was ended by SIGSEGV\n"},
      {"aborts", "note: the test's process was ended by SIGABRT\n"},
      {"overflows_stack", "note: the test's process was ended by SIGSEGV\n"},
#endif
      {"hangs", "note: the test did not end within its timeout of 1 s; its process was ended\n"},
      {"exits_without_outcome", "note: the test's process ended without reporting a valid outcome\n"},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.test);
    EXPECT_TRUE(contains(r.out, "test " + std::string(failure.test) + " ... FAILED\n")) << r.out;
    EXPECT_TRUE(contains(section_of(r.out, failure.test), failure.note)) << r.out;
  }
  EXPECT_TRUE(contains(section_of(r.out, "fails"), "thread 'fails' ")) << r.out;
  EXPECT_TRUE(contains(section_of(r.out, "segfaults"), "output before the crash\n")) << r.out;
  EXPECT_TRUE(contains(section_of(r.out, "hangs"), "waiting\n")) << r.out;
  // A process that closed every descriptor, its standard streams too, still reports its outcome.
  EXPECT_TRUE(contains(r.out, "test closes_every_descriptor::then_fails ... FAILED\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "test result: FAILED. 21 passed; 24 failed; 2 ignored;")) << r.out;
  // The hang is ended at its timeout, not after the minute it would take.
  EXPECT_LT(took, std::chrono::seconds(20));
}

// On one thread, a hang holds the run for its timeout of a second and no longer, then the next test
// runs.
TEST(Isolation, AHangEndsAtItsTimeoutAndTheNextTestRuns) {
  const auto started = Clock::now();
  const ProgramRun r = run({"--test-threads", "1", "--exact", "hangs", "passes"});
  const auto took = Clock::now() - started;
  EXPECT_EQ(r.status, 101) << r.out << r.err;
  const std::size_t hang = r.out.find("test hangs ... FAILED\n");
  const std::size_t next = r.out.find("test passes ... ok\n");
  ASSERT_NE(hang, std::string::npos) << r.out;
  ASSERT_NE(next, std::string::npos) << r.out;
  EXPECT_LT(hang, next) << r.out;
  EXPECT_GE(took, std::chrono::seconds(1));
  EXPECT_LT(took, std::chrono::seconds(10));
}

// printf and a child's echo land in their own test's output, whichever tests run beside them.
TEST(Isolation, OutputPastTheStreamsStaysWithItsTest) {
  const std::vector<std::string> tests = {"prints_a", "prints_b", "prints_c", "prints_d"};
  std::vector<std::string> args = {"--test-threads", "4", "--show-output", "--exact"};
  args.insert(args.end(), tests.begin(), tests.end());
  const ProgramRun r = run(args);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const std::string& test : tests) {
    const std::string section = section_of(r.out, test);
    EXPECT_TRUE(contains(section, "printf from " + test + "\n")) << r.out;
    EXPECT_TRUE(contains(section, "echo from " + test)) << r.out;
    for (const std::string& other : tests) {
      if (other != test) {
        EXPECT_FALSE(contains(section, "from " + other)) << r.out;
      }
    }
  }
}

// A process the test left in the background holding the test's output does not hold the run until
// it ends (it would sleep for 30 s), nor outlive the run: one in the test's group ends with the
// test, one in a session of its own is read from for two seconds more and ended with the run.
TEST(Isolation, AProcessLeftHoldingTheOutputEndsWithItsTest) {
#ifdef _WIN32
  GTEST_SKIP() << "the process is left by a POSIX shell";
#else
  for (const char* row : {"in_its_group", "in_a_session_of_its_own"}) {
    const std::string test = "leaves_a_process_holding_its_output::" + std::string(row);
    SCOPED_TRACE(test);
    const auto started = Clock::now();
    const ProgramRun r = run({"--show-output", "--exact", test});
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(10));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string section = section_of(r.out, test);
    const std::size_t at = section.find("left ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const pid_t left = static_cast<pid_t>(std::stol(section.substr(at + 5)));
    const auto until = Clock::now() + std::chrono::seconds(2);
    while (::kill(left, 0) == 0 && Clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(::kill(left, 0), 0) << "process " << left << " still runs";
  }
#endif
}

// HARNESS_ISOLATION runs every test in a process of its own, and the protocol's variables stay
// out of the test's sight.
TEST(Isolation, TheVariableChoosesTheModeForEveryTest) {
  const ProgramRun isolated =
      run({"--show-output", "--exact", "runs_where_the_run_says"}, {{"HARNESS_ISOLATION", "process"}});
  ASSERT_EQ(isolated.status, 0) << isolated.out << isolated.err;
  EXPECT_TRUE(contains(isolated.out, "protocol variable unseen\n")) << isolated.out;
}

// Values of the isolation variables that say nothing the run can do end it before any test, with
// status 101 and the reason.
TEST(Isolation, BadValuesEndTheRunBeforeAnyTest) {
  const struct {
    const char* variable;
    const char* value;
    const char* should;
  } cases[] = {
      {"HARNESS_ISOLATION", "processes", "should be `process` or `thread`."},
      {"HARNESS_ISOLATION", "Process", "should be `process` or `thread`."},
      {"HARNESS_ISOLATION", "1", "should be `process` or `thread`."},
      {"HARNESS_TEST_TIMEOUT", "0", "should be a positive number of seconds."},
      {"HARNESS_TEST_TIMEOUT", "-1", "should be a positive number of seconds."},
      {"HARNESS_TEST_TIMEOUT", "x", "should be a positive number of seconds."},
      {"HARNESS_TEST_TIMEOUT", "1s", "should be a positive number of seconds."},
      {"HARNESS_TEST_TIMEOUT", "nan", "should be a positive number of seconds."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    const ProgramRun bad = run({"passes"}, {{c.variable, c.value}});
    EXPECT_EQ(bad.status, 101);
    EXPECT_FALSE(contains(bad.out, "running")) << bad.out;
    EXPECT_TRUE(contains(bad.err, std::string(c.variable) + " is `" + c.value + "`, " + c.should)) << bad.err;
  }
}

// HARNESS_TEST_TIMEOUT runs every test in a process of its own with that deadline: a test declared
// for threads that sleeps past it is ended and fails, the next one runs.
TEST(Isolation, TheTimeoutVariableEndsEveryTestAtItsDeadline) {
  const auto started = Clock::now();
  const ProgramRun r = run({"--test-threads", "1", "--exact", "sleeps_when_asked", "runs_where_the_run_says"},
                           {{"HARNESS_TEST_TIMEOUT", "1"}, {"FIXTURE_SLEEP_SECONDS", "60"}});
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(r.status, 101) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "test sleeps_when_asked ... FAILED\n")) << r.out;
  EXPECT_TRUE(contains(section_of(r.out, "sleeps_when_asked"),
                       "sleeping\nnote: the test did not end within its timeout of 1 s; its process was ended\n"))
      << r.out;
  EXPECT_TRUE(contains(r.out, "test runs_where_the_run_says ... ok\n")) << r.out;
}

// An isolated test's time is the one it measured itself, as on a thread: a process that takes half
// a second to start (under a wrapper that sleeps first) does not make a trivial unit test exceed
// the unit thresholds of --ensure-time, nor show half a second in --report-time.
TEST(Isolation, ATestsTimeIsItsOwnNotItsProcesses) {
#ifdef _WIN32
  GTEST_SKIP() << "the slow start comes from a POSIX shell";
#else
  const ProgramRun r = run({"-Z", "unstable-options", "--ensure-time", "--report-time", "--exact", "passes_as_a_unit"},
                           {{"TOOLCHAIN_BOOTSTRAP", "1"},
                            {"TEST_TIME_UNIT", "100,200"},
                            {"HARNESS_WRAPPER", "sh -c 'sleep 0.5; exec \"$0\"'"}});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "test passes_as_a_unit ... ok <0.0")) << r.out;
#endif
}

// should_exit and should_die: the test passes only when its process ends that way while the test
// runs; otherwise a note under its output so far says what was expected and what happened. A body
// that returns is no exit, should_exit(0) included; a skip stands.
TEST(Isolation, ExpectedExitsAndDeathsPassOnlyWhenTheProcessEndsSo) {
  const std::vector<std::string> passing = {"exits_as_it_should", "exits_zero_as_it_should", "aborts_as_it_should",
                                            "segfaults_as_it_should", "raises_as_it_should"};
  const struct {
    const char* test;
    std::vector<std::string> pieces;  // in the test's section, in this order
  } failing[] = {
      {"returns_instead_of_exiting",
       {"note: the test's process should have exited with status 0, but the test returned normally\n"}},
      {"fails_instead_of_exiting",
       {"no exit today\n", "note: the test's process should have exited with status 3, but the test failed\n"}},
      {"exits_with_another_status",
       {"note: the test's process should have exited with status 3, but it exited with status 4\n"}},
      {"hangs_instead_of_exiting",
       {"note: the test's process should have exited with status 3, but it did not end within its timeout of 1 s "
        "and was ended\n"}},
#ifdef _WIN32
      {"dies_of_another_signal",
       {"note: the test's process should have been ended by SIGABRT, but it was ended by exception 0xC0000005\n"}},
#else
      {"dies_of_another_signal",
       {"note: the test's process should have been ended by SIGABRT, but it was ended by SIGSEGV\n"}},
#endif
      {"exits_instead_of_dying",
       {"note: the test's process should have been ended by SIGSEGV, but it exited with status 0\n"}},
  };
  std::vector<std::string> args = {"--test-threads", "4", "--show-output", "--exact", "skips_instead_of_exiting"};
  args.insert(args.end(), passing.begin(), passing.end());
  for (const auto& failure : failing) args.emplace_back(failure.test);
  const ProgramRun r = run(args);
  EXPECT_EQ(r.status, 101) << r.out << r.err;
  for (const std::string& test : passing) {
    EXPECT_TRUE(contains(r.out, "test " + test + " ... ok\n")) << test << "\n" << r.out;
  }
  EXPECT_TRUE(contains(section_of(r.out, "exits_as_it_should"), "about to exit\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "test skips_instead_of_exiting ... ignored, no exit here\n")) << r.out;
  for (const auto& failure : failing) {
    SCOPED_TRACE(failure.test);
    EXPECT_TRUE(contains(r.out, "test " + std::string(failure.test) + " ... FAILED\n")) << r.out;
    const std::string section = section_of(r.out, failure.test);
    std::size_t at = 0;
    for (const std::string& piece : failure.pieces) {
      at = section.find(piece, at);
      ASSERT_NE(at, std::string::npos) << piece << "\n" << r.out;
    }
  }
  EXPECT_TRUE(contains(r.out, "test result: FAILED. 5 passed; 6 failed; 1 ignored;")) << r.out;
}

// A test judged by how its process ended reads in the JSON events and the JUnit document as any
// other passing or failing test: no byte of its own.
TEST(Isolation, ExpectedEndsReportAsAnyOtherTest) {
  const auto report = [](const std::string& format, const std::string& test) {
    return run({"-Z", "unstable-options", "--format", format, "--exact", test}, {{"TOOLCHAIN_BOOTSTRAP", "1"}}).out;
  };
  const auto masked = [](const std::string& text) { return golden::mask(text, golden::variable_parts()); };
  const auto renamed = [](std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return text;
  };
  for (const std::string format : {"json", "junit"}) {
    SCOPED_TRACE(format);
    EXPECT_EQ(masked(renamed(report(format, "exits_as_it_should"), "exits_as_it_should", "passes")),
              masked(report(format, "passes")));
  }
  const std::string note = "note: the test's process should have exited with status 0, but the test returned normally";
  const std::string json = report("json", "returns_instead_of_exiting");
  EXPECT_TRUE(contains(json, R"({ "type": "test", "name": "returns_instead_of_exiting", "event": "failed", )"
                             R"("stdout": ")" + note + "\\n\" }\n"))
      << json;
  const std::string junit = report("junit", "returns_instead_of_exiting");
  EXPECT_TRUE(contains(masked(junit), R"(<testcase classname="unknown" name="returns_instead_of_exiting" )"
                                      R"(time="<TIME>"><failure type="assert"/><system-out><![CDATA[)" + note + "]]>"))
      << junit;

  if (!report_checks::host_validators_available()) GTEST_SKIP() << report_checks::NO_HOST_VALIDATORS;
  EXPECT_TRUE(report_checks::valid_json_events(json));
  REQUIRE_JUNIT_SCHEMAS();
  EXPECT_TRUE(report_checks::valid_junit(junit));
}

// A process started as a test's own without what the run gives one (another version of the
// protocol, memory for the outcome that it cannot map) ends with status 101 and the reason before
// the test runs.
TEST(Isolation, AProcessThatCannotReportEndsBeforeItsTest) {
  const struct {
    const char* protocol;
    const char* token;
    const char* reason;
  } cases[] = {
      {"2", "3 4096", "error: this test executable runs isolated tests by protocol 3, not \"2\""},
      {"3", "999 4096", "error: cannot map the memory the run gave for the test's outcome: "},
      {"3", "a file", "error: cannot map the memory the run gave for the test's outcome: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.protocol) + " / " + c.token);
    const ProgramRun r = run({}, {{"HARNESS_CHILD_PROTOCOL", c.protocol},
                                  {"HARNESS_CHILD_TEST", "runs_where_the_run_says"},
                                  {"HARNESS_CHILD_RESULT", c.token}});
    EXPECT_EQ(r.status, 101) << r.out << r.err;
    EXPECT_TRUE(contains(r.err, c.reason)) << r.err;
    EXPECT_FALSE(contains(r.out, "protocol variable")) << r.out;
  }
}

// Every isolated test finds its temporary directory empty, also after one that left a file in
// its own, and the run leaves none of them behind.
TEST(Isolation, EachTestFindsItsTemporaryDirectoryEmptyAndTheRunRemovesIt) {
  const ProgramRun r = run({"--test-threads", "1", "--show-output", "temp_dir_"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::vector<std::filesystem::path> dirs;
  for (const char* test : {"temp_dir_first_leaves_a_file", "temp_dir_then_finds_it_empty"}) {
    SCOPED_TRACE(test);
    const std::string section = section_of(r.out, test);
    const std::string head = "temporary directory ";
    const std::string tail = " held 0 entries\n";
    ASSERT_EQ(section.rfind(head, 0), 0U) << r.out;
    ASSERT_NE(section.find(tail), std::string::npos) << r.out;
    dirs.emplace_back(section.substr(head.size(), section.find(tail) - head.size()));
  }
  for (const std::filesystem::path& dir : dirs) EXPECT_FALSE(std::filesystem::exists(dir)) << dir;
}

// A process whose outcome record was taken back, zeroed, cut, garbled or padded after it wrote it,
// or that exited with another status than 0 after reporting, fails its test; the run goes on to
// the next test. The row that leaves its record as it was passes: the spoiling alone fails them.
TEST(Isolation, ASpoiledRecordFailsItsTestAndTheRunGoesOn) {
  const ProgramRun r =
      run({"--test-threads", "1", "--show-output", "spoils_its_record", "exits_badly_after_reporting"});
  EXPECT_EQ(r.status, 101) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "test spoils_its_record::kept ... ok\n")) << r.out;
  EXPECT_TRUE(contains(section_of(r.out, "spoils_its_record::kept"), "record spoiled: kept\n")) << r.out;
  for (const char* row : {"removed", "emptied", "cut_halfway", "cut_before_its_end", "garbled",
                          "with_bytes_after_its_end", "sized_past_its_end", "sized_beyond_any_number",
                          "properties_garbled", "property_past_its_list"}) {
    const std::string test = "spoils_its_record::" + std::string(row);
    SCOPED_TRACE(test);
    EXPECT_TRUE(contains(r.out, "test " + test + " ... FAILED\n")) << r.out;
    EXPECT_TRUE(contains(section_of(r.out, test), "record spoiled: " + std::string(row) +
                                                      "\nnote: the test's process ended without reporting a valid "
                                                      "outcome\n"))
        << r.out;
  }
  EXPECT_TRUE(contains(section_of(r.out, "exits_badly_after_reporting"),
                       "note: the test reported its outcome, but its process then exited with status 7\n"))
      << r.out;
  EXPECT_TRUE(contains(r.out, "test result: FAILED. 1 passed; 11 failed; 0 ignored;")) << r.out;
}

// Bad values of HARNESS_WRAPPER end the run before any test, as for the other variables; an empty
// one is none.
TEST(IsolationWrapper, BadValuesEndTheRunBeforeAnyTest) {
  const struct {
    const char* value;
    const char* reason;
  } bad[] = {
      {"'unclosed", "a single quote is not closed"},
      {"valgrind \"-q", "a double quote is not closed"},
      {" \t ", "it names no program"},
      {"'' -q", "it names no program"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.value);
    const ProgramRun r = run({"passes"}, {{"HARNESS_WRAPPER", c.value}});
    EXPECT_EQ(r.status, 101);
    EXPECT_FALSE(contains(r.out, "running")) << r.out;
    EXPECT_TRUE(contains(r.err, "HARNESS_WRAPPER is `" + std::string(c.value) + "`, should be a command line: " +
                                    c.reason + ".")) << r.err;
  }
  const ProgramRun empty = run({"--exact", "passes"}, {{"HARNESS_WRAPPER", ""}});
  EXPECT_EQ(empty.status, 0) << empty.out << empty.err;
}

// A wrapper that cannot be started fails each isolated test it was to run; the others run as
// before, and the run goes on.
TEST(IsolationWrapper, OneThatCannotStartFailsItsTests) {
  const ProgramRun r = run({"--exact", "passes", "fails", "runs_where_the_run_says"},
                           {{"HARNESS_WRAPPER", "no-such-wrapper-program --flag"}});
  EXPECT_EQ(r.status, 101) << r.out << r.err;
  for (const char* test : {"passes", "fails"}) {
    EXPECT_TRUE(contains(r.out, "test " + std::string(test) + " ... FAILED\n")) << r.out;
    EXPECT_TRUE(contains(section_of(r.out, test), "note: the test's process could not be started: ")) << r.out;
  }
  EXPECT_TRUE(contains(r.out, "test runs_where_the_run_says ... ok\n")) << r.out;
}

#ifndef _WIN32
// Each isolated test's process runs under the wrapper, with the wrapper's words as sh would split
// them and the environment the process needs; a test on a thread does not.
TEST(IsolationWrapper, EachIsolatedTestRunsUnderIt) {
  const std::string wrapper = R"(sh -c 'printf "wrapped [%s]\n" "$1"; shift; exec "$@"' wrapper 'two  words')";
  const ProgramRun r =
      run({"--show-output", "--exact", "passes", "runs_where_the_run_says"}, {{"HARNESS_WRAPPER", wrapper}});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(section_of(r.out, "passes"), "wrapped [two  words]\n")) << r.out;
  EXPECT_FALSE(contains(section_of(r.out, "runs_where_the_run_says"), "wrapped")) << r.out;

  const ProgramRun all = run({"--show-output", "--exact", "runs_where_the_run_says"},
                             {{"HARNESS_WRAPPER", wrapper}, {"HARNESS_ISOLATION", "process"}});
  ASSERT_EQ(all.status, 0) << all.out << all.err;
  EXPECT_TRUE(
      contains(section_of(all.out, "runs_where_the_run_says"), "wrapped [two  words]\nprotocol variable unseen\n"))
      << all.out;
}

// valgrind as the wrapper: its verdict, given as the process's exit status after the test
// reported its outcome, fails a test that passed by its own checks.
TEST(IsolationWrapper, ValgrindsVerdictCounts) {
  if (faults::SANITIZED) GTEST_SKIP() << "valgrind cannot run a sanitized executable";
  try {
    if (test_support::run_program("valgrind", {"--version"}).status != 0) GTEST_SKIP() << "valgrind does not run";
  } catch (const platform::SpawnError&) {
    GTEST_SKIP() << "valgrind is not installed";
  }
  const ProgramRun r = run({"--show-output", "--exact", "passes", "reads_unwritten_memory"},
                           {{"HARNESS_WRAPPER", "valgrind -q --error-exitcode=1"}});
  EXPECT_EQ(r.status, 101) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "test passes ... ok\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "test reads_unwritten_memory ... FAILED\n")) << r.out;
  const std::string section = section_of(r.out, "reads_unwritten_memory");
  EXPECT_TRUE(contains(section, "Conditional jump or move depends on uninitialised value")) << r.out;
  EXPECT_TRUE(contains(section, "note: the test reported its outcome, but its process then exited with status 1\n"))
      << r.out;
}
#endif

}  // namespace
