// Runs that end at the edges of clean-up: a CLI's descendant that started a session of its own
// with children of its own, a second Ctrl-C while the first one's clean-up is under way, and a
// daemon left behind when SIGKILL ends the suite. After the run no process it started is alive,
// none is left stopped, and no sandbox home is left.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "suite_process.hpp"

namespace fs = std::filesystem;
using faults::SuiteRun;
using faults::SuiteSandbox;
using faults::pids_in;
using faults::wait_for_pids;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int RUNS = 20;
// How long the stand-ins' trees may take to start, under load.
constexpr std::chrono::seconds TREES_START{20};

// The state letter of process `pid` (R, S, T, Z, ...), or 0 once it is gone.
char state_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return 0;
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : 0;
}

// The processes of `file` still there (stopped ones included, zombies not) a second after the
// suite ended, as "pid:state"; they are then killed, so that one failure does not feed the next.
std::vector<std::string> left_a_second_later(const fs::path& file) {
  const auto until = Clock::now() + std::chrono::seconds(1);
  std::vector<std::string> left;
  for (;;) {
    left.clear();
    for (const pid_t pid : pids_in(file)) {
      const char state = state_of(pid);
      if (state != 0 && state != 'Z') left.push_back(std::to_string(pid) + ":" + state);
    }
    if (left.empty() || Clock::now() > until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (const pid_t pid : pids_in(file)) {
    ::kill(pid, SIGKILL);
    ::kill(pid, SIGCONT);
  }
  return left;
}

faults::EnvList stand_in(const SuiteSandbox& sandbox, const char* mode, const char* isolation) {
  return {{"BIN_EXE_yex", STAND_IN_EXE}, {"STAND_IN_MODE", mode},
          {"STAND_IN_PIDS", (sandbox.tmp() / "pids").string()}, {"HARNESS_ISOLATION", isolation}};
}

std::vector<std::string> leftovers(const SuiteSandbox& sandbox) {
  std::vector<std::string> names;
  for (const auto& name : sandbox.leftovers()) {
    if (name != "pids" && name.rfind("tsan.", 0) != 0) names.push_back(name);
  }
  return names;
}

struct Ending {
  const char* name;
  const char* isolation;
  int signal;
};
std::ostream& operator<<(std::ostream& out, const Ending& c) { return out << c.name; }

class SessionTrees : public ::testing::TestWithParam<Ending> {};

// Each of three CLIs leaves a process in a session of its own with three children: the stop
// rounds stop them all, and a group kill beside them must not orphan the session's leader before
// it is killed, leaving its children stopped for good.
TEST_P(SessionTrees, InterruptLeavesNoProcessAliveOrStopped) {
  const Ending& c = GetParam();
  for (int i = 0; i < RUNS; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    SuiteSandbox sandbox;
    auto suite = sandbox.start({"--test-threads", "3"}, stand_in(sandbox, "setsid-tree", c.isolation));
    ASSERT_TRUE(wait_for_pids(sandbox.tmp() / "pids", 15, TREES_START))
        << faults::describe(suite.finish(std::chrono::seconds(1)));
    ASSERT_EQ(::kill(suite.pid(), c.signal), 0);
    const SuiteRun run = suite.finish(std::chrono::seconds(20));
    ASSERT_EQ(run.signal, c.signal) << faults::describe(run);
    EXPECT_EQ(left_a_second_later(sandbox.tmp() / "pids"), std::vector<std::string>{});
    ASSERT_EQ(leftovers(sandbox), std::vector<std::string>{}) << faults::describe(run);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, SessionTrees,
                         ::testing::Values(Ending{"sigint_thread", "thread", SIGINT},
                                           Ending{"sigterm_thread", "thread", SIGTERM},
                                           Ending{"sigint_process", "process", SIGINT},
                                           Ending{"sigterm_process", "process", SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DoubleInterrupt {
  const char* name;
  const char* isolation;
  const char* mode;
  bool fills_home;
};
std::ostream& operator<<(std::ostream& out, const DoubleInterrupt& c) { return out << c.name; }

class DoubleInterrupts : public ::testing::TestWithParam<DoubleInterrupt> {};

// A user pressing Ctrl-C twice: the second SIGINT comes 2 to 20 ms after the first, while the
// first one's clean-up runs. However it ends the run, it must not cut that clean-up short.
TEST_P(DoubleInterrupts, SecondSigintDuringCleanUpLeavesNothing) {
  const DoubleInterrupt& c = GetParam();
  std::mt19937 random(std::random_device{}());
  for (int i = 0; i < RUNS; ++i) {
    const int gap_ms = std::uniform_int_distribution<int>(2, 20)(random);
    SCOPED_TRACE("run " + std::to_string(i) + ", " + std::to_string(gap_ms) + " ms apart");
    SuiteSandbox sandbox;
    auto suite = sandbox.start({"--test-threads", "3"}, stand_in(sandbox, c.mode, c.isolation));
    ASSERT_TRUE(wait_for_pids(sandbox.tmp() / "pids", 3, TREES_START))
        << faults::describe(suite.finish(std::chrono::seconds(1)));
    // A CLI that fills its home writes "bottom" last: the interrupt comes once all three have.
    const auto until = Clock::now() + std::chrono::seconds(30);
    for (int full = 0; c.fills_home && full < 3 && Clock::now() < until;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      full = 0;
      std::error_code error;
      for (fs::recursive_directory_iterator it(sandbox.tmp(), error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename() == "bottom") ++full;
      }
    }
    ASSERT_EQ(::kill(suite.pid(), SIGINT), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms));
    ::kill(suite.pid(), SIGINT);  // the suite may be gone already
    const SuiteRun run = suite.finish(std::chrono::seconds(30));
    ASSERT_EQ(run.signal, SIGINT) << faults::describe(run);
    EXPECT_EQ(left_a_second_later(sandbox.tmp() / "pids"), std::vector<std::string>{});
    ASSERT_EQ(leftovers(sandbox), std::vector<std::string>{}) << faults::describe(run);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, DoubleInterrupts,
                         ::testing::Values(DoubleInterrupt{"process_mode", "process", "slow", false},
                                           DoubleInterrupt{"large_homes_thread_mode", "thread",
                                                           "broad-deep-slow", true}),
                         [](const auto& info) { return std::string(info.param.name); });

class Daemons : public ::testing::TestWithParam<const char*> {};

// Each of three CLIs leaves a daemon made by a double fork, which the suite adopts as it loses its
// parent: SIGKILL sends it on to init, away from every group and line of parents the watcher
// knows, and the watcher must end it all the same.
TEST_P(Daemons, SigkillLeavesNoDaemonRunning) {
  for (int i = 0; i < RUNS; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    SuiteSandbox sandbox;
    auto suite = sandbox.start({"--test-threads", "3"}, stand_in(sandbox, "daemon", GetParam()));
    ASSERT_TRUE(wait_for_pids(sandbox.tmp() / "pids", 6, TREES_START))
        << faults::describe(suite.finish(std::chrono::seconds(1)));
    ASSERT_EQ(::kill(suite.pid(), SIGKILL), 0);
    const SuiteRun run = suite.finish(std::chrono::seconds(20));
    ASSERT_EQ(run.signal, SIGKILL) << faults::describe(run);
    // The watcher is done once its line is written, which the suite's standard error carries.
    EXPECT_TRUE(faults::contains(run.err, "what it left has been ended and removed")) << run.err;
    EXPECT_EQ(left_a_second_later(sandbox.tmp() / "pids"), std::vector<std::string>{});
    ASSERT_EQ(leftovers(sandbox), std::vector<std::string>{}) << faults::describe(run);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, Daemons, ::testing::Values("thread", "process"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
