// The suite's whole console report, one test at a time so that the order is fixed, compared with
// golden files (colour off because the output is a pipe; run time and thread ids masked).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/temp_dir.hpp"
#include "tests/support/golden.hpp"
#include "tests/support/program_run.hpp"

namespace {

struct Case {
  const char* golden;
  std::vector<std::string> args;
  const char* cli;
  const char* stand_in_mode;
  int status;
};

TEST(IntakeConsoleGolden, WholeReports) {
  const platform::TempDir tmp = platform::TempDir::create(".suite-tmp");
  for (const Case& c : std::vector<Case>{
           {"console/suite_all_pass.txt", {}, YEX_EXE, "", 0},
           {"console/suite_failure_layout.txt", {}, STAND_IN_EXE, "accept-all", 101},
           {"console/suite_empty_selection.txt", {"no_such_test"}, YEX_EXE, "", 0},
           {"console/suite_one_test.txt", {"stdin_body_accepted"}, YEX_EXE, "", 0},
       }) {
    const auto run = test_support::run_program(
        SUITE_EXE, c.args,
        {{"TEST_THREADS", "1"}, {"BACKTRACE", "0"}, {"TMPDIR", tmp.path().string()}, {"BIN_EXE_yex", c.cli},
         {"STAND_IN_MODE", c.stand_in_mode}});
    EXPECT_EQ(run.status, c.status) << c.golden << "\n" << run.out << run.err;
    EXPECT_EQ(run.err, "") << c.golden;
    EXPECT_TRUE(golden::matches(c.golden, golden::mask(run.out, golden::variable_parts())));
  }
}

}  // namespace
