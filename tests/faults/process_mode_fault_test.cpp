// The intake suite with every test in a process of its own (HARNESS_ISOLATION=process), where
// thread mode already holds: killed outright while three tests run and reaped at once by the shell
// that started it, and given a temporary directory that cannot take a test's scratch directory.
// Nothing may be left, and the run must say what happened.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "suite_process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/test_env.hpp"

namespace fs = std::filesystem;
using faults::contains;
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

// What the run left in the sandbox, its records aside.
std::vector<std::string> leftovers(const SuiteSandbox& sandbox) {
  std::vector<std::string> names;
  for (const std::string& name : sandbox.leftovers()) {
    if (name != "pids" && name != "suite.pid" && name.rfind("tsan.", 0) != 0) names.push_back(name);
  }
  return names;
}

faults::EnvList in_processes(const SuiteSandbox& sandbox, const char* mode) {
  return {{"HARNESS_ISOLATION", "process"}, {"BIN_EXE_yex", STAND_IN_EXE}, {"STAND_IN_MODE", mode},
          {"STAND_IN_PIDS", (sandbox.tmp() / "pids").string()}};
}

// SIGKILL while the three tests wait in slow CLIs, each in a process of its own, and the suite's
// parent a shell that waits for it, so that the suite is reaped the moment it dies: the watcher's
// line says how it ended and names the three tests, and it ends every CLI and test process.
TEST(ProcessModeKilled, TheWatcherNamesTheRunningTestsAndTheSignal) {
  for (int i = 0; i < RUNS; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    SuiteSandbox sandbox;
    const fs::path pid_file = sandbox.tmp() / "suite.pid";
    // The shell starts the suite in the background, says its id, and waits for it.
    auto shell = sandbox.start({"-c", "\"$0\" \"$@\" & echo $! > \"$PID_FILE\"; wait $!", SUITE_EXE,
                                "--test-threads", "3"},
                               [&] {
                                 faults::EnvList env = in_processes(sandbox, "slow");
                                 env.emplace_back("PID_FILE", pid_file.string());
                                 return env;
                               }(),
                               faults::StdoutSink::pipe, "/bin/sh");
    ASSERT_TRUE(wait_for_pids(sandbox.tmp() / "pids", 3)) << faults::describe(shell.finish(std::chrono::seconds(1)));
    ASSERT_TRUE(wait_for_pids(pid_file, 1));
    ASSERT_EQ(::kill(pids_in(pid_file).front(), SIGKILL), 0);
    const SuiteRun run = shell.finish(std::chrono::seconds(20));
    ASSERT_EQ(run.code, 128 + SIGKILL) << faults::describe(run);
    const std::string head = "error: the process was ended by SIGKILL before it could clean up; tests still running: ";
    const std::size_t at = run.err.find(head);
    ASSERT_NE(at, std::string::npos) << run.err;
    const std::string line = run.err.substr(at, run.err.find('\n', at) - at);
    for (const char* test : TESTS) EXPECT_TRUE(contains(line, test)) << line;
    EXPECT_TRUE(contains(line, "; what it left has been ended and removed")) << line;
    EXPECT_EQ(alive_a_second_later(sandbox.tmp() / "pids"), std::vector<pid_t>{});
    ASSERT_EQ(leftovers(sandbox), std::vector<std::string>{}) << faults::describe(run);
  }
}

struct TempDirCase {
  const char* name;
  const char* error;  // the system's words for why
};
std::ostream& operator<<(std::ostream& out, const TempDirCase& c) { return out << c.name; }

class ProcessModeTempDir : public ::testing::TestWithParam<TempDirCase> {};

// TMPDIR names a directory that cannot take a test's scratch directory: every test fails, with a
// note that names the directory and why, the run reports them all and ends with 101, not a crash,
// and nothing appears anywhere.
TEST_P(ProcessModeTempDir, FailsEveryTestClearly) {
  const TempDirCase& c = GetParam();
  SuiteSandbox sandbox;
  fs::path tmpdir = sandbox.tmp() / "missing" / "dir";
  if (std::string(c.name) == "under_a_file") {
    test_support::write_file(sandbox.tmp() / "file", "x");
    tmpdir = sandbox.tmp() / "file" / "dir";
  }
  const faults::EnvList env = {{"HARNESS_ISOLATION", "process"}, {"BIN_EXE_yex", YEX_EXE}, {"TMPDIR", tmpdir.string()}};
  const SuiteRun run = sandbox.run({"--test-threads", "3"}, env);
  ASSERT_EQ(run.code, 101) << faults::describe(run);
  const std::string note = "note: the test's process could not be started: no scratch directory could be made for "
                           "it in the temporary directory \"" + tmpdir.string() + "\": " + c.error + "\n";
  for (const char* test : TESTS) {
    EXPECT_TRUE(contains(run.out, std::string("test ") + test + " ... FAILED\n")) << test << "\n" << run.out;
    EXPECT_TRUE(contains(run.out, "---- " + std::string(test) + " stdout ----\n" + note)) << test << "\n" << run.out;
  }
  EXPECT_TRUE(contains(run.out, "test result: FAILED. 0 passed; 3 failed;")) << run.out;
  EXPECT_FALSE(fs::exists(sandbox.tmp() / "missing"));
  EXPECT_EQ(leftovers(sandbox), (std::string(c.name) == "under_a_file" ? std::vector<std::string>{"file"}
                                                                      : std::vector<std::string>{}));
}

INSTANTIATE_TEST_SUITE_P(Faults, ProcessModeTempDir,
                         ::testing::Values(TempDirCase{"missing", "No such file or directory"},
                                           TempDirCase{"under_a_file", "Not a directory"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
