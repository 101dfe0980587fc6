// How a run ends when it does not run to its end: stopped early (fail-fast, a report or log file
// that cannot be written, a reader that went away), interrupted by a signal, or crashed by a test;
// and a CLI that hangs or leaves a process behind. Whatever the ending, no sandbox home and no
// process the suite started may be left, and the run must say what happened. Each case runs many
// times in a row: a leak that shows once in twenty runs is a leak.

#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sanitized.hpp"
#include "suite_process.hpp"
#include "tests/support/report_checks.hpp"
#include "tests/support/test_env.hpp"

namespace fs = std::filesystem;
using faults::contains;
using faults::StdoutSink;
using faults::SuiteRun;
using faults::SuiteSandbox;
using faults::alive_a_second_later;
using faults::pids_in;
using faults::wait_for_pids;
using Clock = std::chrono::steady_clock;

namespace {

const char* const TESTS[] = {"message_file_body_accepted", "positional_mangled_body_rejected",
                             "stdin_body_accepted"};
constexpr int RUNS = 20;


// What a run left in its private temporary directory, the record of its CLIs' ids aside. Under
// ThreadSanitizer a CLI ended while its runtime starts leaves that runtime's scratch file
// ("tsan.rodata.N"), which is not the suite's doing.
std::vector<std::string> leftovers(const SuiteSandbox& sandbox) {
  std::vector<std::string> names;
  for (const auto& name : sandbox.leftovers()) {
    if (name != "pids" && name.rfind("tsan.", 0) != 0) names.push_back(name);
  }
  return names;
}

// Standard error holds the watcher's one line: how the process ended and each running test.
void expect_watcher_line(const std::string& err, const std::string& how, const std::vector<std::string>& tests) {
  const std::string head = "error: the process " + how + " before it could clean up; tests still running: ";
  const std::size_t at = err.find(head);
  ASSERT_NE(at, std::string::npos) << err;
  const std::size_t end = err.find('\n', at);
  ASSERT_NE(end, std::string::npos) << err;
  const std::string line = err.substr(at, end - at);
  for (const std::string& test : tests) EXPECT_TRUE(contains(line, test)) << line;
  EXPECT_TRUE(contains(line, "; what it left has been ended and removed")) << line;
}

faults::EnvList stand_in(const SuiteSandbox& sandbox, const char* mode) {
  // TOOLCHAIN_BOOTSTRAP opens the unstable options (--fail-fast, --format).
  return {{"BIN_EXE_yex", STAND_IN_EXE}, {"STAND_IN_MODE", mode},
          {"STAND_IN_PIDS", (sandbox.tmp() / "pids").string()}, {"TOOLCHAIN_BOOTSTRAP", "1"}};
}

struct EarlyStop {
  const char* name;
  std::vector<std::string> args;
  StdoutSink sink;
  const char* report_piece;  // what the report must say
  const char* stderr_piece;  // what standard error must say
};
std::ostream& operator<<(std::ostream& out, const EarlyStop& c) { return out << c.name; }

class EarlyStops : public ::testing::TestWithParam<EarlyStop> {};

// One test fails at once while the two others wait in a CLI that takes 30 s: the stop ends both
// CLIs and removes both sandbox homes, and the process is gone long before the CLIs would be.
TEST_P(EarlyStops, EndEveryCliAndRemoveEverySandboxHome) {
  const EarlyStop& c = GetParam();
  std::vector<std::string> args = {"--test-threads", "3"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  for (int i = 0; i < RUNS; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    SuiteSandbox sandbox;
    const auto started = Clock::now();
    const SuiteRun run = sandbox.run(args, stand_in(sandbox, "slow-fail-mangled"), c.sink,
                                     std::chrono::seconds(20));
    const auto took = Clock::now() - started;
    ASSERT_EQ(run.code, 101) << faults::describe(run);
    EXPECT_TRUE(contains(run.out, c.report_piece)) << run.out;
    EXPECT_TRUE(contains(run.err, c.stderr_piece)) << run.err;
    EXPECT_LT(took, std::chrono::seconds(3)) << faults::describe(run);
    EXPECT_EQ(alive_a_second_later(sandbox.tmp() / "pids"), std::vector<pid_t>{});
    ASSERT_EQ(leftovers(sandbox), std::vector<std::string>{}) << faults::describe(run);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, EarlyStops,
    ::testing::Values(EarlyStop{"fail_fast", {"-Z", "unstable-options", "--fail-fast"}, StdoutSink::pipe,
                                "test result: FAILED. 0 passed; 1 failed;", ""},
                      EarlyStop{"reader_gone", {}, StdoutSink::first_line, "\n",
                                "error: io error when listing tests: Os { code: 32, kind: BrokenPipe"},
                      EarlyStop{"log_on_dev_full", {"--logfile", "/dev/full"}, StdoutSink::pipe,
                                "running 3 tests\n",
                                "error: io error when listing tests: Os { code: 28, kind: StorageFull"}),
    [](const auto& info) { return std::string(info.param.name); });

// The fail-fast stop still reports as it always did: the failed test and the counts so far.
TEST(EarlyStops, FailFastReportsOnlyWhatFinished) {
  SuiteSandbox sandbox;
  const SuiteRun run = sandbox.run({"-Z", "unstable-options", "--test-threads", "3", "--fail-fast"},
                                   stand_in(sandbox, "slow-fail-mangled"));
  ASSERT_EQ(run.code, 101) << faults::describe(run);
  EXPECT_TRUE(contains(run.out, "test positional_mangled_body_rejected ... FAILED\n")) << run.out;
  EXPECT_TRUE(contains(run.out, "test result: FAILED. 0 passed; 1 failed;")) << run.out;
  EXPECT_FALSE(contains(run.out, "stdin_body_accepted")) << run.out;
  EXPECT_EQ(run.err, "");
}

struct SignalCase {
  const char* name;
  int signal;
  bool to_group;  // as a terminal's Ctrl-C: to the suite's whole process group
};
std::ostream& operator<<(std::ostream& out, const SignalCase& c) { return out << c.name; }

class Interrupts : public ::testing::TestWithParam<SignalCase> {
 protected:
  // SIGQUIT's default action dumps core: not from these runs.
  void SetUp() override {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
  }
};

// Checks the report of an interrupted run in `format`: every test failed as interrupted, and for
// the machine-readable formats a complete, valid document.
void expect_interrupted_report(const std::string& format, const std::string& out, const std::string& signal) {
  const std::string note = "interrupted by " + signal + " before the test ended";
  if (format == "pretty") {
    EXPECT_TRUE(contains(out, "test result: FAILED. 0 passed; 3 failed;")) << out;
    EXPECT_TRUE(contains(out, "note: " + note)) << out;
    return;
  }
  if (format == "json") {
    const auto events = report_checks::parse_json_lines(out);
    ASSERT_FALSE(events.empty()) << out;
    EXPECT_EQ(events.back()["event"], "failed") << out;
    EXPECT_EQ(events.back()["failed"], 3) << out;
    if (report_checks::host_validators_available()) {
      EXPECT_TRUE(report_checks::valid_json_events(out));
    }
    return;
  }
  EXPECT_EQ(report_checks::xpath_string(out, "count(//testcase/failure)"), "3") << out;
  if (report_checks::junit_schemas_present() || report_checks::under_ci()) {
      EXPECT_TRUE(report_checks::valid_junit(out));
    }
}

// All three tests wait in a slow CLI when the signal comes: each is reported as interrupted, the
// report is complete, standard error names the running tests, nothing is left behind, and the
// process ends by the same signal.
TEST_P(Interrupts, ReportTheRunningTestsAndEndByTheSignal) {
  const SignalCase& c = GetParam();
  const std::string signal_name = sigabbrev_np(c.signal);
  const std::string formats[] = {"pretty", "json", "junit"};
  for (int i = 0; i < RUNS; ++i) {
    const std::string& format = formats[i % 3];
    SCOPED_TRACE("run " + std::to_string(i) + ", " + format);
    SuiteSandbox sandbox;
    auto suite = sandbox.start({"-Z", "unstable-options", "--format", format, "--test-threads", "3"},
                               stand_in(sandbox, "slow"));
    ASSERT_TRUE(wait_for_pids(sandbox.tmp() / "pids", 3)) << faults::describe(suite.finish(std::chrono::seconds(1)));
    ASSERT_EQ(::kill(c.to_group ? -suite.pid() : suite.pid(), c.signal), 0);
    const SuiteRun run = suite.finish(std::chrono::seconds(20));
    ASSERT_EQ(run.signal, c.signal) << faults::describe(run);
    EXPECT_TRUE(contains(run.err, "error: the run was interrupted by SIG" + signal_name +
                                      "; tests still running:")) << run.err;
    for (const char* test : TESTS) EXPECT_TRUE(contains(run.err, std::string(" ") + test)) << faults::describe(run);
    expect_interrupted_report(format, run.out, "SIG" + signal_name);
    EXPECT_EQ(alive_a_second_later(sandbox.tmp() / "pids"), std::vector<pid_t>{});
    ASSERT_EQ(leftovers(sandbox), std::vector<std::string>{}) << faults::describe(run);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, Interrupts,
                         ::testing::Values(SignalCase{"sigint_to_the_group", SIGINT, true},
                                           SignalCase{"sigint", SIGINT, false},
                                           SignalCase{"sigterm", SIGTERM, false},
                                           SignalCase{"sighup", SIGHUP, false},
                                           SignalCase{"sigquit", SIGQUIT, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// SIGKILL, to the suite or to its whole process group, while three tests wait in slow CLIs: no
// handler can run, and the watcher ends the CLIs, removes the sandbox homes and names the tests.
TEST(Killed, TheWatcherCleansUpAndNamesTheRunningTests) {
  for (int i = 0; i < RUNS; ++i) {
    const bool to_group = i % 2 == 1;
    SCOPED_TRACE("run " + std::to_string(i) + (to_group ? ", to the group" : ""));
    SuiteSandbox sandbox;
    auto suite = sandbox.start({"--test-threads", "3"}, stand_in(sandbox, "slow"));
    ASSERT_TRUE(wait_for_pids(sandbox.tmp() / "pids", 3)) << faults::describe(suite.finish(std::chrono::seconds(1)));
    ASSERT_EQ(::kill(to_group ? -suite.pid() : suite.pid(), SIGKILL), 0);
    const SuiteRun run = suite.finish(std::chrono::seconds(20));
    ASSERT_EQ(run.signal, SIGKILL) << faults::describe(run);
    expect_watcher_line(run.err, "was ended by SIGKILL", {TESTS[0], TESTS[1], TESTS[2]});
    EXPECT_EQ(alive_a_second_later(sandbox.tmp() / "pids"), std::vector<pid_t>{});
    ASSERT_EQ(leftovers(sandbox), std::vector<std::string>{}) << faults::describe(run);
  }
}

// The processes whose environment holds `entry` ("NAME=value"), zombies aside.
std::vector<pid_t> processes_with_environment(const std::string& entry) {
  std::vector<pid_t> found;
  for (const auto& process : fs::directory_iterator("/proc")) {
    const std::string name = process.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(process.path() / "environ", std::ios::binary);
    for (std::string variable; std::getline(in, variable, '\0');) {
      if (variable == entry) found.push_back(static_cast<pid_t>(std::stol(name)));
    }
  }
  return found;
}

// A normal end dismisses the watcher: while the run lasts there is one, and once the suite has
// exited nothing of it is left, and standard error holds nothing from it. A test that closed the
// watcher's socket leaves it watching the process instead; it goes quietly soon after.
TEST(Watcher, NeverOutlivesANormalEnd) {
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    SuiteSandbox sandbox;
    const std::string tmpdir = "TMPDIR=" + sandbox.tmp().string();
    faults::EnvList env = stand_in(sandbox, "slow");
    env.emplace_back("STAND_IN_SECONDS", "1");
    auto suite = sandbox.start({"--test-threads", "3"}, env);
    ASSERT_TRUE(wait_for_pids(sandbox.tmp() / "pids", 3)) << faults::describe(suite.finish(std::chrono::seconds(1)));
    // The suite, its watcher and the three CLIs.
    EXPECT_EQ(processes_with_environment(tmpdir).size(), 5U);
    const SuiteRun run = suite.finish(std::chrono::seconds(60));
    ASSERT_EQ(run.code, 0) << faults::describe(run);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(processes_with_environment(tmpdir), std::vector<pid_t>{});
  }
#if defined(__SANITIZE_THREAD__)
  // A test that closes every descriptor of its process closes those its other threads wait on,
  // and the numbers are used again: ThreadSanitizer rightly calls that a race on the descriptors.
  GTEST_SKIP() << "a test closing the process's descriptors is a race to ThreadSanitizer";
#endif
  SuiteSandbox sandbox;
  const std::string tmpdir = "TMPDIR=" + sandbox.tmp().string();
  const SuiteRun run = sandbox.start({"--exact", "closes_inherited_descriptors"}, {}, StdoutSink::pipe, FIXTURE_EXE)
                           .finish(std::chrono::seconds(30));
  ASSERT_EQ(run.code, 0) << faults::describe(run);
  const auto until = Clock::now() + std::chrono::seconds(1);
  while (!processes_with_environment(tmpdir).empty() && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(processes_with_environment(tmpdir), std::vector<pid_t>{});
  EXPECT_FALSE(contains(run.err, "before it could clean up")) << run.err;
}

// Tests in processes of their own, each waiting in a slow CLI that its process started: SIGINT to
// the suite ends every test process with its CLI, removes every sandbox home and ends the suite by
// the signal.
TEST(Interrupts, IsolatedTestsLeaveNothingBehind) {
  for (int i = 0; i < RUNS; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    SuiteSandbox sandbox;
    faults::EnvList env = stand_in(sandbox, "slow");
    env.emplace_back("HARNESS_ISOLATION", "process");
    auto suite = sandbox.start({"--test-threads", "3"}, env);
    ASSERT_TRUE(wait_for_pids(sandbox.tmp() / "pids", 3)) << faults::describe(suite.finish(std::chrono::seconds(1)));
    ASSERT_EQ(::kill(suite.pid(), SIGINT), 0);
    const SuiteRun run = suite.finish(std::chrono::seconds(20));
    ASSERT_EQ(run.signal, SIGINT) << faults::describe(run);
    EXPECT_TRUE(contains(run.err, "error: the run was interrupted by SIGINT; tests still running:")) << run.err;
    EXPECT_EQ(alive_a_second_later(sandbox.tmp() / "pids"), std::vector<pid_t>{});
    ASSERT_EQ(leftovers(sandbox), std::vector<std::string>{}) << faults::describe(run);
  }
}

// The threads of process `pid`, by their ids.
std::vector<pid_t> threads_of(pid_t pid) {
  std::vector<pid_t> threads;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    threads.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
  }
  return threads;
}

// The threads of process `pid` once their number has held still for 50 ms (at most two seconds):
// the threads that feed a CLI its input and read its output come and go as its run starts.
std::vector<pid_t> settled_threads_of(pid_t pid) {
  std::vector<pid_t> threads = threads_of(pid);
  for (int tries = 0; tries < 40; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<pid_t> now = threads_of(pid);
    if (now.size() == threads.size()) return now;
    threads = std::move(now);
  }
  return threads;
}

// A second SIGINT, whichever thread of the suite it reaches, ends the run at once by SIGINT, with
// nothing left behind: never an ordinary exit status.
TEST(Interrupts, SecondInterruptToEachThreadEndsTheRunBySigint) {
  std::size_t thread_count = 1;
  for (std::size_t target = 0; target < thread_count; ++target) {
    SCOPED_TRACE("thread " + std::to_string(target));
    SuiteSandbox sandbox;
    auto suite = sandbox.start({"--test-threads", "3"}, stand_in(sandbox, "slow"));
    ASSERT_TRUE(wait_for_pids(sandbox.tmp() / "pids", 3)) << faults::describe(suite.finish(std::chrono::seconds(1)));
    const std::vector<pid_t> threads = settled_threads_of(suite.pid());
    if (target == 0) thread_count = threads.size();
    // A run with a thread fewer than the first: its last thread is aimed at instead.
    const pid_t aimed = threads[std::min(target, threads.size() - 1)];
    ASSERT_EQ(::kill(suite.pid(), SIGINT), 0);
    (void)::syscall(SYS_tgkill, suite.pid(), aimed, SIGINT);
    const SuiteRun run = suite.finish(std::chrono::seconds(20));
    ASSERT_EQ(run.signal, SIGINT) << faults::describe(run);
    EXPECT_EQ(alive_a_second_later(sandbox.tmp() / "pids"), std::vector<pid_t>{});
    ASSERT_EQ(leftovers(sandbox), std::vector<std::string>{}) << faults::describe(run);
  }
}

// Two SIGINTs while each sandbox home holds a chain of 30 directories that its CLI is still
// making: a second one ends the run at once, or the two merge into one interrupt; either way the
// removal on the way out has no depth limit and outlasts a CLI's last mkdir, and every home goes.
TEST(Interrupts, SecondInterruptRemovesHomesHoweverDeep) {
  for (int i = 0; i < RUNS; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    SuiteSandbox sandbox;
    auto suite = sandbox.start({"--test-threads", "3"}, stand_in(sandbox, "deep-slow"));
    ASSERT_TRUE(wait_for_pids(sandbox.tmp() / "pids", 3)) << faults::describe(suite.finish(std::chrono::seconds(1)));
    const auto until = Clock::now() + std::chrono::seconds(10);
    for (int bottoms = 0; bottoms < 3 && Clock::now() < until;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      bottoms = 0;
      std::error_code error;
      for (fs::recursive_directory_iterator it(sandbox.tmp(), error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename() == "bottom") ++bottoms;
      }
    }
    ASSERT_EQ(::kill(suite.pid(), SIGINT), 0);
    ASSERT_EQ(::kill(suite.pid(), SIGINT), 0);
    const SuiteRun run = suite.finish(std::chrono::seconds(20));
    ASSERT_EQ(run.signal, SIGINT) << faults::describe(run);
    EXPECT_EQ(alive_a_second_later(sandbox.tmp() / "pids"), std::vector<pid_t>{});
    ASSERT_EQ(leftovers(sandbox), std::vector<std::string>{}) << faults::describe(run);
  }
}

// One test at a time: the interrupt comes while the first test waits in its slow CLI. The tests
// after it have not started, however far ahead the report's format lets the run announce them:
// neither the report nor standard error names them.
TEST(Interrupts, OneThreadReportsOnlyTheTestThatRan) {
  for (const char* format : {"pretty", "terse", "json", "junit"}) {
    SCOPED_TRACE(format);
    SuiteSandbox sandbox;
    auto suite = sandbox.start({"-Z", "unstable-options", "--format", format, "--test-threads", "1"},
                               stand_in(sandbox, "slow"));
    ASSERT_TRUE(wait_for_pids(sandbox.tmp() / "pids", 1)) << faults::describe(suite.finish(std::chrono::seconds(1)));
    ASSERT_EQ(::kill(suite.pid(), SIGINT), 0);
    const SuiteRun run = suite.finish(std::chrono::seconds(20));
    ASSERT_EQ(run.signal, SIGINT) << faults::describe(run);
    EXPECT_TRUE(contains(run.err, "error: the run was interrupted by SIGINT; tests still running: " +
                                      std::string(TESTS[0]) + "\n")) << run.err;
    for (const char* test : {TESTS[1], TESTS[2]}) EXPECT_FALSE(contains(run.out, test)) << run.out;
    if (std::string(format) == "pretty" || std::string(format) == "terse") {
      EXPECT_TRUE(contains(run.out, "test result: FAILED. 0 passed; 1 failed;")) << run.out;
    }
    EXPECT_EQ(alive_a_second_later(sandbox.tmp() / "pids"), std::vector<pid_t>{});
    ASSERT_EQ(leftovers(sandbox), std::vector<std::string>{}) << faults::describe(run);
  }
}

struct CrashCase {
  const char* test;
  int signal;
};
std::ostream& operator<<(std::ostream& out, const CrashCase& c) { return out << c.test; }

class Crashes : public ::testing::TestWithParam<CrashCase> {
 protected:
  // A crash dumps no core from these runs.
  void SetUp() override {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
  }
};

// One test crashes while another waits in a slow CLI with a temporary directory: the report names
// the crashed test and its signal and shows its output so far, the CLI is ended, the directory
// removed, and the process dies by the same signal.
TEST_P(Crashes, NameTheTestEndTheClisAndDieByTheSignal) {
  const CrashCase& c = GetParam();
  const std::string signal = "SIG" + std::string(sigabbrev_np(c.signal));
  for (int i = 0; i < RUNS; ++i) {
    const bool junit = i % 2 == 1;
    SCOPED_TRACE("run " + std::to_string(i) + (junit ? ", junit" : ", pretty"));
    SuiteSandbox sandbox;
    const fs::path pids = sandbox.tmp() / "pids";
    std::vector<std::string> args = {"--test-threads", "2", "--exact", "holds_home_and_cli", c.test};
    if (junit) args.insert(args.begin(), {"-Z", "unstable-options", "--format", "junit"});
    auto suite = sandbox.start(args,
                               {{"FIXTURE_CLI", STAND_IN_EXE}, {"STAND_IN_MODE", "slow"},
                                {"STAND_IN_PIDS", pids.string()}, {"FIXTURE_PIDS", pids.string()},
                                {"FIXTURE_PID_COUNT", "1"}, {"TOOLCHAIN_BOOTSTRAP", "1"},
                                {"HARNESS_ON_CRASH", "stop"}},
                               StdoutSink::pipe, FIXTURE_EXE);
    const SuiteRun run = suite.finish(std::chrono::seconds(30));
    ASSERT_EQ(run.signal, c.signal) << faults::describe(run);
    EXPECT_TRUE(contains(run.err, "error: test `" + std::string(c.test) + "` crashed the process (" +
                                      signal + "); tests still running:")) << run.err;
    if (junit) {
      EXPECT_EQ(report_checks::xpath_string(run.out, "count(//testcase/failure)"), "2") << run.out;
      if (report_checks::junit_schemas_present() || report_checks::under_ci()) {
      EXPECT_TRUE(report_checks::valid_junit(run.out));
    }
    } else {
      EXPECT_TRUE(contains(run.out, "note: crashed the process: " + signal)) << run.out;
      EXPECT_TRUE(contains(run.out, "output before the crash")) << run.out;
      EXPECT_TRUE(contains(run.out, "note: interrupted: test `" + std::string(c.test) +
                                        "` crashed the process (" + signal + ")")) << run.out;
      EXPECT_TRUE(contains(run.out, "test result: FAILED. 0 passed; 2 failed;")) << run.out;
    }
    EXPECT_EQ(alive_a_second_later(pids), std::vector<pid_t>{});
    ASSERT_EQ(leftovers(sandbox), std::vector<std::string>{}) << faults::describe(run);
  }
}

// A stack overflow on a harness::thread is a crash like any other: the handler runs on the
// thread's alternate stack, the report is finished, the CLI ended and the directory removed.
TEST(ThreadCrashes, StackOverflowOnAHarnessThreadIsReported) {
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
  for (int i = 0; i < RUNS; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    SuiteSandbox sandbox;
    const fs::path pids = sandbox.tmp() / "pids";
    auto suite = sandbox.start({"--test-threads", "2", "--exact", "holds_home_and_cli", "overflows_stack_on_its_thread"},
                               {{"FIXTURE_CLI", STAND_IN_EXE}, {"STAND_IN_MODE", "slow"},
                                {"STAND_IN_PIDS", pids.string()}, {"FIXTURE_PIDS", pids.string()},
                                {"FIXTURE_PID_COUNT", "1"}, {"HARNESS_ON_CRASH", "stop"}},
                               StdoutSink::pipe, FIXTURE_EXE);
    const SuiteRun run = suite.finish(std::chrono::seconds(30));
    ASSERT_EQ(run.signal, SIGSEGV) << faults::describe(run);
    EXPECT_TRUE(contains(run.err, "crashed the process (SIGSEGV); tests still running:")) << run.err;
    EXPECT_TRUE(contains(run.out, "output before the crash")) << run.out;
    EXPECT_TRUE(contains(run.out, "test result: FAILED. 0 passed; 2 failed;")) << run.out;
    EXPECT_EQ(alive_a_second_later(pids), std::vector<pid_t>{});
    ASSERT_EQ(leftovers(sandbox), std::vector<std::string>{}) << faults::describe(run);
  }
}

// A stack overflow on a thread the test started itself, which has no alternate stack: no handler
// runs, and the watcher cleans up after the process and names the tests that were running. An exit
// from inside a test is seen by the run, which ends as at a crash (HARNESS_ON_CRASH=stop): its
// report finished, the running tests named, status 101.
TEST(ThreadCrashes, EndsNoHandlerCanSeeAreCleanedUpByTheWatcher) {
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
  const struct {
    const char* test;
    std::optional<int> signal;
    std::optional<int> code;
    const char* how;
  } cases[] = {{"overflows_stack_on_a_std_thread", SIGSEGV, std::nullopt, "was ended by SIGSEGV"},
               {"exits_mid_test", std::nullopt, 101, nullptr}};
  for (const auto& c : cases) {
    for (int i = 0; i < RUNS; ++i) {
      SCOPED_TRACE(std::string(c.test) + ", run " + std::to_string(i));
      SuiteSandbox sandbox;
      const fs::path pids = sandbox.tmp() / "pids";
      auto suite = sandbox.start({"--test-threads", "2", "--exact", "holds_home_and_cli", c.test},
                                 {{"FIXTURE_CLI", STAND_IN_EXE}, {"STAND_IN_MODE", "slow"},
                                  {"STAND_IN_PIDS", pids.string()}, {"FIXTURE_PIDS", pids.string()},
                                  {"FIXTURE_PID_COUNT", "1"}, {"HARNESS_ON_CRASH", "stop"}},
                                 StdoutSink::pipe, FIXTURE_EXE);
      const SuiteRun run = suite.finish(std::chrono::seconds(30));
      ASSERT_EQ(run.signal, c.signal) << faults::describe(run);
      ASSERT_EQ(run.code, c.code) << faults::describe(run);
      // AddressSanitizer gives every thread an alternate stack of its own: the harness's handler
      // then runs, and reports the crash itself.
      if (c.how == nullptr) {
        EXPECT_TRUE(contains(run.err, "error: test `exits_mid_test` ended the process: exit(3) was called; "
                                      "tests still running: exits_mid_test holds_home_and_cli")) << run.err;
        EXPECT_TRUE(contains(run.out, "test result: FAILED. 0 passed; 2 failed;")) << run.out;
      } else if (faults::SANITIZED && c.signal && contains(run.err, "crashed the process (SIGSEGV); tests still running:")) {
        EXPECT_FALSE(contains(run.err, "before it could clean up")) << run.err;
      } else {
        expect_watcher_line(run.err, c.how, {"holds_home_and_cli", c.test});
      }
      EXPECT_EQ(alive_a_second_later(pids), std::vector<pid_t>{});
      ASSERT_EQ(leftovers(sandbox), std::vector<std::string>{}) << faults::describe(run);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, Crashes,
                         ::testing::Values(CrashCase{"crashes_segv", SIGSEGV},
                                           CrashCase{"crashes_abort", SIGABRT},
                                           CrashCase{"overflows_stack", SIGSEGV}),
                         [](const auto& info) { return std::string(info.param.test); });

struct HangCase {
  const char* name;
  const char* mode;
  const char* seconds;  // STAND_IN_SECONDS
  const char* timeout;  // INTAKE_CLI_TIMEOUT, nullptr for none
  std::chrono::seconds at_least;
  std::chrono::seconds below;
  std::size_t processes;  // the processes the run records: CLIs and what they leave behind
};
std::ostream& operator<<(std::ostream& out, const HangCase& c) { return out << c.name; }

class Hangs : public ::testing::TestWithParam<HangCase> {};

// Without INTAKE_CLI_TIMEOUT the suite waits for both streams to end, whoever holds them: a process
// the CLI leaves behind is waited for, and what it writes is judged. With the variable, the
// deadline covers the streams too: a CLI that never exits and one whose leftover holds the pipes
// fail after the deadline, with a message that names it. Either way nothing is left running and
// no sandbox home is left. The tests run one at a time, so the times add up.
TEST_P(Hangs, StreamsAreReadToTheirEndUnlessADeadlineIsSet) {
  const HangCase& c = GetParam();
  SuiteSandbox sandbox;
  faults::EnvList env = stand_in(sandbox, c.mode);
  env.emplace_back("STAND_IN_SECONDS", c.seconds);
  if (c.timeout != nullptr) env.emplace_back("INTAKE_CLI_TIMEOUT", c.timeout);
  const auto started = Clock::now();
  const SuiteRun run = sandbox.run({"--test-threads", "1"}, env, StdoutSink::pipe, std::chrono::seconds(60));
  const auto took = Clock::now() - started;
  EXPECT_GE(took, c.at_least) << faults::describe(run);
  EXPECT_LT(took, c.below) << faults::describe(run);
  if (c.timeout == nullptr) {
    ASSERT_EQ(run.code, 0) << faults::describe(run);
    EXPECT_TRUE(contains(run.out, "test result: ok. 3 passed;")) << run.out;
  } else {
    ASSERT_EQ(run.code, 101) << faults::describe(run);
    EXPECT_TRUE(contains(run.out, "yex did not exit within " + std::string(c.timeout) +
                                      " s and was ended with every process it started; set "
                                      "INTAKE_CLI_TIMEOUT (seconds) to change the deadline"))
        << run.out;
    EXPECT_TRUE(contains(run.out, "test result: FAILED. 0 passed; 3 failed;")) << run.out;
  }
  EXPECT_EQ(pids_in(sandbox.tmp() / "pids").size(), c.processes);
  EXPECT_EQ(alive_a_second_later(sandbox.tmp() / "pids"), std::vector<pid_t>{});
  EXPECT_EQ(leftovers(sandbox), std::vector<std::string>{});
}

using std::chrono::seconds;
INSTANTIATE_TEST_SUITE_P(
    Faults, Hangs,
    ::testing::Values(HangCase{"marker_written_after_the_cli_exits", "late-marker", "2", nullptr, seconds(6),
                               seconds(15), 6},
                      HangCase{"pipes_held_without_output", "grandchild", "3", nullptr, seconds(9), seconds(20), 6},
                      HangCase{"cli_never_exits", "hang", "0", "2", seconds(6), seconds(12), 3},
                      HangCase{"pipes_held_past_the_deadline", "grandchild", "30", "2", seconds(6), seconds(12),
                               6}),
    [](const auto& info) { return std::string(info.param.name); });

// A process a CLI leaves behind in a session of its own, out of the CLI's process group, is adopted
// by the suite and ended with the run: nothing is left running after a passing run.
TEST(Descendants, LeavingTheGroupDoesNotOutliveTheRun) {
  for (int i = 0; i < RUNS; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    SuiteSandbox sandbox;
    faults::EnvList env = stand_in(sandbox, "setsid-descendant");
    env.emplace_back("STAND_IN_SECONDS", "30");
    const SuiteRun run = sandbox.run({}, env, StdoutSink::pipe, std::chrono::seconds(20));
    ASSERT_EQ(run.code, 0) << faults::describe(run);
    ASSERT_TRUE(wait_for_pids(sandbox.tmp() / "pids", 6));  // three CLIs, three left behind
    EXPECT_EQ(alive_a_second_later(sandbox.tmp() / "pids"), std::vector<pid_t>{});
    EXPECT_EQ(leftovers(sandbox), std::vector<std::string>{});
  }
}

// A value that is not valid UTF-8 is malformed too, never taken for an unset variable.
TEST(Deadline, MalformedValueFailsEveryTestWithTheValue) {
  const std::pair<const char*, const char*> cases[] = {
      {"0", "0"}, {"-1", "-1"}, {"2s", "2s"}, {"abc", "abc"}, {"", ""}, {"2\xff", "2\\xFF"}};
  for (const auto& [value, shown] : cases) {
    SCOPED_TRACE(shown);
    SuiteSandbox sandbox;
    faults::EnvList env = stand_in(sandbox, "ok");
    env.emplace_back("INTAKE_CLI_TIMEOUT", value);
    const SuiteRun run = sandbox.run({}, env);
    ASSERT_EQ(run.code, 101) << faults::describe(run);
    EXPECT_TRUE(contains(run.out, "set-up step `read INTAKE_CLI_TIMEOUT` failed: expected a positive "
                                  "number of seconds, got \"" + std::string(shown) + "\"")) << run.out;
    EXPECT_EQ(leftovers(sandbox), std::vector<std::string>{});
  }
}

}  // namespace
