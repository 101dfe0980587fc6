// Tests run in processes of their own, end to end in the isolation fixture: each outcome as in
// thread mode, crashes, a hang and an exit that fail their test while the run goes on, and output
// written by printf or a child process kept with its own test.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/program_run.hpp"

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
  for (const char* passing : {"passes", "panics_as_it_should - should panic", "prints_a", "runs_where_the_run_says"}) {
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
  EXPECT_TRUE(contains(r.out, "test result: FAILED. 7 passed; 6 failed; 1 ignored;")) << r.out;
  // The hang is ended at its timeout, not after the minute it would take.
  EXPECT_LT(took, std::chrono::seconds(20));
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

// HARNESS_ISOLATION runs every test in a process of its own, and the protocol's variables stay
// out of the test's sight; another value ends the run before any test.
TEST(Isolation, TheVariableChoosesTheModeForEveryTest) {
  const ProgramRun isolated =
      run({"--show-output", "--exact", "runs_where_the_run_says"}, {{"HARNESS_ISOLATION", "process"}});
  ASSERT_EQ(isolated.status, 0) << isolated.out << isolated.err;
  EXPECT_TRUE(contains(isolated.out, "protocol variable unseen\n")) << isolated.out;

  for (const char* value : {"processes", "Process", "1"}) {
    SCOPED_TRACE(value);
    const ProgramRun bad = run({"passes"}, {{"HARNESS_ISOLATION", value}});
    EXPECT_EQ(bad.status, 101);
    EXPECT_FALSE(contains(bad.out, "running")) << bad.out;
    EXPECT_TRUE(contains(bad.err, "HARNESS_ISOLATION is `" + std::string(value) +
                                      "`, should be `process` or `thread`.")) << bad.err;
  }
}

}  // namespace
