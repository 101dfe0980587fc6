// The run that goes on after a crash, on every platform (Windows under Wine): thirty tests of which
// three crash beside the others, and tests that end the process by std::terminate or exit(0).
// The fault tests (tests/faults/crash_fault_test.cpp) take the POSIX side further: every format,
// interrupts, what is left behind.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/program_run.hpp"

namespace {

std::size_t count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

test_support::ProgramRun run_fixture(const std::vector<std::string>& args, bool calm = false) {
  test_support::EnvList env = {{"BACKTRACE", "0"}, {"TOOLCHAIN_BOOTSTRAP", "1"}};
  if (calm) env.emplace_back("CRASH_FIXTURE_CALM", "1");
  return test_support::run_program(CRASH_FIXTURE_EXE, args, env);
}

// The testcase element of `name` in a JUnit document, its time and thread ids masked.
std::string testcase(const std::string& document, const std::string& name) {
  const std::size_t start = document.find("<testcase classname=\"root\" name=\"" + name + "\"");
  if (start == std::string::npos) return "";
  const std::size_t self_closed = document.find("/>", start);
  const std::size_t closed = document.find("</testcase>", start);
  const std::size_t end = closed != std::string::npos && closed < document.find("<testcase", start + 1)
                              ? closed + 11
                              : self_closed + 2;
  const std::string element =
      std::regex_replace(document.substr(start, end - start), std::regex(R"(time="[0-9.]+")"), "time=\"T\"");
  return std::regex_replace(element, std::regex(R"(' \([0-9]+\) panicked)"), "' (TID) panicked");
}

TEST(CrashRun, EveryOtherTestPassesAndEachTestIsReportedOnce) {
  const test_support::ProgramRun run = run_fixture({"--color", "never", "--test-threads", "4", "test_"});
  EXPECT_EQ(run.status, 101) << run.out << run.err;
  for (int i = 1; i <= 30; ++i) {
    std::string name = (i < 10 ? "test_0" : "test_") + std::to_string(i);
    if (i == 8) name += "_segfaults";
    if (i == 16) name += "_aborts";
    if (i == 24) name += "_overflows_stack";
    const bool crashes = i == 8 || i == 16 || i == 24;
    EXPECT_EQ(count(run.out, "test " + name + " ... " + (crashes ? "FAILED\n" : "ok\n")), 1U) << name << "\n" << run.out;
  }
  EXPECT_EQ(count(run.out, "note: crashed the process: "), 3U) << run.out;
  EXPECT_EQ(count(run.out, "running 30 tests"), 1U) << run.out;
  EXPECT_NE(run.out.find("test result: FAILED. 27 passed; 3 failed;"), std::string::npos) << run.out;
}

// What the writers were given before the crash comes out as it would have without it: the JUnit
// document's testcases of a flaky test (its tries, output and properties) and, with --show-output,
// of a passing test, and the console's successes.
TEST(CrashRun, TheReportBeforeTheCrashIsAsWithoutIt) {
  const std::vector<std::string> junit = {"-Z", "unstable-options", "--format", "junit", "--show-output",
                                          "--test-threads", "1", "--exact", "flaky_once", "test_07",
                                          "test_08_segfaults", "test_09"};
  for (const bool show_output : {false, true}) {
    SCOPED_TRACE(show_output ? "--show-output" : "without --show-output");
    std::vector<std::string> args = junit;
    if (!show_output) args.erase(args.begin() + 4);
    const test_support::ProgramRun calm = run_fixture(args, true);
    const test_support::ProgramRun crashed = run_fixture(args);
    EXPECT_EQ(calm.status, 0) << calm.out << calm.err;
    EXPECT_EQ(crashed.status, 101) << crashed.out << crashed.err;
    for (const char* name : {"flaky_once", "test_07", "test_09"}) {
      EXPECT_NE(testcase(calm.out, name), "") << calm.out;
      EXPECT_EQ(testcase(crashed.out, name), testcase(calm.out, name)) << crashed.out;
    }
    EXPECT_NE(testcase(crashed.out, "flaky_once").find("flaky_once try 1"), std::string::npos) << crashed.out;
    EXPECT_NE(crashed.out.find("<properties><property name=\"tries\" value=\"2\"/></properties>"), std::string::npos)
        << crashed.out;
  }
}

TEST(CrashRun, TerminateAndExitZeroFailTheirTestAndTheOthersRun) {
  const struct {
    const char* test;
    const char* note;
  } cases[] = {{"ends_by_terminate", "note: ended the process: std::terminate was called without an exception in flight\n"},
               {"ends_by_exit_0", "note: ended the process: exit"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.test);
    const test_support::ProgramRun run =
        run_fixture({"--color", "never", "--test-threads", "2", "--exact", "test_01", c.test, "test_02", "test_03"});
    EXPECT_EQ(run.status, 101) << run.out << run.err;
    EXPECT_NE(run.out.find("---- " + std::string(c.test) + " stdout ----\n" + c.test + " ran\noutput before the end\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(c.note), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("test result: FAILED. 3 passed; 1 failed;"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("output before the end"), std::string::npos) << run.err;
  }
}

}  // namespace
