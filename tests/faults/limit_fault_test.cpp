// The suite under resource limits a shell can set: an address space too small to start a test's
// process (`ulimit -v`) and a handful of descriptors (`ulimit -n`). Every run ends by itself with
// its whole report, every test named, and leaves no process, no sandbox home and no scratch
// directory behind; so does a run without /proc.

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sanitized.hpp"
#include "suite_process.hpp"
#include "tests/support/test_env.hpp"

namespace fs = std::filesystem;
using faults::contains;
using faults::SuiteRun;
using faults::SuiteSandbox;
using faults::alive_a_second_later;

namespace {

using Clock = std::chrono::steady_clock;

// LeakSanitizer reads /proc to find the threads it stops: without /proc it fails the suite's
// process, which is not the suite's doing.
const faults::EnvList NO_PROC_ENV = faults::SANITIZED ? faults::EnvList{{"ASAN_OPTIONS", "detect_leaks=0"}}
                                                      : faults::EnvList{};

faults::EnvList with_no_proc_env(faults::EnvList env) {
  env.insert(env.end(), NO_PROC_ENV.begin(), NO_PROC_ENV.end());
  return env;
}

const char* const TESTS[] = {"message_file_body_accepted", "positional_mangled_body_rejected",
                              "stdin_body_accepted"};

// What the run left in its private temporary directory, the record of its CLIs aside.
std::vector<std::string> left_behind(const SuiteSandbox& sandbox) {
  std::vector<std::string> names;
  for (const std::string& name : sandbox.leftovers()) {
    if (name != "pids") names.push_back(name);
  }
  return names;
}

// A run that ended by itself with its whole report: each test named with its result, then the
// summary line of three tests.
void expect_whole_report(const SuiteRun& run) {
  ASSERT_FALSE(run.hung) << faults::describe(run);
  EXPECT_FALSE(run.signal) << faults::describe(run);
  EXPECT_TRUE(run.code == 0 || run.code == 101) << faults::describe(run);
  for (const char* test : TESTS) {
    EXPECT_TRUE(contains(run.out, "test " + std::string(test) + " ... ")) << test << "\n" << faults::describe(run);
  }
  EXPECT_TRUE(contains(run.out, "\ntest result: ")) << faults::describe(run);
  EXPECT_FALSE(contains(run.out, "crashed the process")) << faults::describe(run);
}

// Under `ulimit -v 30000` a test's process cannot be started (the memory for it is refused), or
// the run runs short around a test: those tests fail, saying which, and the run goes on to its
// summary. Twenty runs, three threads,
// process mode.
TEST(LimitFaults, AnAddressSpaceTooSmallForATestsProcessFailsThatTestOnly) {
  if (faults::SANITIZED) GTEST_SKIP() << "a sanitizer's shadow memory does not fit in 30000 KiB";
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    SuiteSandbox sandbox;
    sandbox.limit_address_space(30000 * 1024ULL);
    const fs::path pids = sandbox.tmp() / "pids";
    const SuiteRun run = sandbox.run({"--test-threads", "3", "--color", "never"},
                                     {{"HARNESS_ISOLATION", "process"}, {"BIN_EXE_yex", STAND_IN_EXE},
                                      {"STAND_IN_PIDS", pids.string()}});
    expect_whole_report(run);
    for (const char* test : TESTS) {
      if (!contains(run.out, "test " + std::string(test) + " ... FAILED")) continue;
      const std::string section = "---- " + std::string(test) + " stdout ----\n";
      EXPECT_TRUE(contains(run.out, section + "note: the test's process could not be started: ") ||
                  contains(run.out, section + "note: the run ran out of memory around this test (std::bad_alloc)\n"))
          << test << "\n" << faults::describe(run);
    }
    EXPECT_EQ(alive_a_second_later(pids), std::vector<pid_t>{});
    EXPECT_EQ(left_behind(sandbox), std::vector<std::string>{});
    if (HasFailure()) break;
  }
}

// With 8 or 10 descriptors, on threads and in processes: whatever the tests could not open, the
// sandbox homes and the `.isolated` directories the run made are all removed.
TEST(LimitFaults, FewDescriptorsLeaveNoDirectoryBehind) {
  // The sanitizers' runtime opens a pipe to check that memory can be read (UBSan's vptr check
  // among them) and reports a false error when no descriptor is left for it.
  if (faults::SANITIZED) GTEST_SKIP() << "a sanitizer's runtime needs descriptors of its own";
  for (const char* descriptors : {"8", "10"}) {
    for (const char* isolation : {"thread", "process"}) {
      for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(std::string("ulimit -n ") + descriptors + ", " + isolation + ", run " + std::to_string(i));
        SuiteSandbox sandbox;
        const fs::path pids = sandbox.tmp() / "pids";
        // posix_spawn cannot set a resource limit: a shell sets it, then becomes the suite.
        const SuiteRun run =
            sandbox
                .start({"-c", "ulimit -n \"$1\" && shift && exec \"$@\"", "sh", descriptors, SUITE_EXE, "--test-threads",
                        "3", "--color", "never"},
                       {{"HARNESS_ISOLATION", isolation}, {"BIN_EXE_yex", STAND_IN_EXE}, {"STAND_IN_PIDS", pids.string()}},
                       faults::StdoutSink::pipe, "/bin/sh")
                .finish();
        expect_whole_report(run);
        EXPECT_EQ(alive_a_second_later(pids), std::vector<pid_t>{});
        EXPECT_EQ(left_behind(sandbox), std::vector<std::string>{});
        if (HasFailure()) return;
      }
    }
  }
}

// Without /proc (a container that does not mount it; here a mount namespace with an empty /proc),
// process mode still finds its own executable and runs every test, on three threads, leaving
// nothing. Needs root and unshare(1), else skipped.
TEST(LimitFaults, WithoutProcProcessModeRunsEveryTest) {
  if (::geteuid() != 0 || !fs::exists("/usr/bin/unshare")) GTEST_SKIP() << "needs root and /usr/bin/unshare";
  // The CLIs a sanitized suite runs are sanitized too, and their LeakSanitizer fails each of them
  // without /proc; the suite passes them none of its own options.
  if (faults::SANITIZED) GTEST_SKIP() << "LeakSanitizer in the CLIs needs /proc";
  for (const char* isolation : {"thread", "process"}) {
    SCOPED_TRACE(isolation);
    SuiteSandbox sandbox;
    const fs::path pids = sandbox.tmp() / "pids";
    const SuiteRun run =
        sandbox
            .start({"-m", "--propagation", "private", "/bin/sh", "-c",
                    "mount -t tmpfs none /proc && exec \"$0\" \"$@\"", SUITE_EXE, "--test-threads", "3", "--color",
                    "never"},
                   with_no_proc_env({{"HARNESS_ISOLATION", isolation}, {"BIN_EXE_yex", STAND_IN_EXE},
                                     {"STAND_IN_PIDS", pids.string()}}),
                   faults::StdoutSink::pipe, "/usr/bin/unshare")
            .finish();
    expect_whole_report(run);
    EXPECT_EQ(run.code, 0) << faults::describe(run);
    EXPECT_TRUE(contains(run.out, "test result: ok. 3 passed;")) << faults::describe(run);
    EXPECT_EQ(alive_a_second_later(pids), std::vector<pid_t>{});
    EXPECT_EQ(left_behind(sandbox), std::vector<std::string>{});
  }
}

// Without /proc the watcher still starts: a run killed outright while its three CLIs run has them
// ended and its sandbox homes removed, the tests that were running named. Twenty runs.
TEST(LimitFaults, WithoutProcTheWatcherCleansUpAfterSigkill) {
  if (::geteuid() != 0 || !fs::exists("/usr/bin/unshare")) GTEST_SKIP() << "needs root and /usr/bin/unshare";
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    SuiteSandbox sandbox;
    const fs::path pids = sandbox.tmp() / "pids";
    // unshare and sh exec in turn: the pid started is the suite's.
    faults::StartedSuite started = sandbox.start(
        {"-m", "--propagation", "private", "/bin/sh", "-c", "mount -t tmpfs none /proc && exec \"$0\" \"$@\"",
         SUITE_EXE, "--test-threads", "3", "--color", "never"},
        with_no_proc_env({{"BIN_EXE_yex", STAND_IN_EXE}, {"STAND_IN_MODE", "slow"}, {"STAND_IN_SECONDS", "30"},
                          {"STAND_IN_PIDS", pids.string()}}),
        faults::StdoutSink::pipe, "/usr/bin/unshare");
    const auto until = Clock::now() + std::chrono::seconds(20);
    for (;;) {
      std::ifstream in(pids);
      int lines = 0;
      for (pid_t pid = 0; in >> pid;) ++lines;
      if (lines == 3 || Clock::now() > until) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(started.pid(), SIGKILL);
    const SuiteRun run = started.finish();
    EXPECT_EQ(run.signal, SIGKILL) << faults::describe(run);
    EXPECT_TRUE(contains(run.err, "before it could clean up; tests still running: message_file_body_accepted, "
                                  "positional_mangled_body_rejected, stdin_body_accepted; what it left has been "
                                  "ended and removed\n"))
        << faults::describe(run);
    EXPECT_EQ(alive_a_second_later(pids), std::vector<pid_t>{});
    // The watcher removes the homes after the suite has gone: give it the second it may take.
    for (const auto give_up = Clock::now() + std::chrono::seconds(2);
         !left_behind(sandbox).empty() && Clock::now() < give_up;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(left_behind(sandbox), std::vector<std::string>{});
    if (HasFailure()) break;
  }
}

}  // namespace
