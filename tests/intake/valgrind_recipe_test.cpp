// The valgrind recipe of docs/isolation.md, run as the docs give it on the suite, which is linked
// statically: every test passes under it, and a test's own read of unwritten memory still fails
// its test in an executable linked the same way.

#include <gtest/gtest.h>

#include <string>

#include "platform/process.hpp"
#include "tests/faults/sanitized.hpp"
#include "tests/support/program_run.hpp"

namespace {

using test_support::ProgramRun;
using test_support::run_program;

// The wrapper as the docs give it, run from the project's root.
const std::string RECIPE_WRAPPER = "valgrind -q --error-exitcode=1 --suppressions=tools/valgrind-static.supp";

// Skips the calling test when valgrind cannot run here, saying why.
#define SKIP_WITHOUT_VALGRIND()                                                                          \
  do {                                                                                                   \
    if (faults::SANITIZED) GTEST_SKIP() << "valgrind cannot run a sanitized executable";                 \
    try {                                                                                                \
      if (run_program("valgrind", {"--version"}).status != 0) GTEST_SKIP() << "valgrind does not run";   \
    } catch (const platform::SpawnError&) {                                                              \
      GTEST_SKIP() << "valgrind is not installed";                                                       \
    }                                                                                                    \
  } while (false)

// `program` with `args` under the recipe's wrapper, every test in a process of its own, from the
// project's root (where the recipe's suppression file is named from).
ProgramRun run_under_recipe(const std::string& program, const std::vector<std::string>& args) {
  const std::vector<std::string> shell_args = {"-c", "cd \"$0\" && exec \"$@\"", PROJECT_ROOT, program};
  std::vector<std::string> all = shell_args;
  all.insert(all.end(), args.begin(), args.end());
  return run_program("sh", all,
                     {{"HARNESS_WRAPPER", RECIPE_WRAPPER}, {"HARNESS_ISOLATION", "process"}, {"BIN_EXE_yex", YEX_EXE}});
}

TEST(ValgrindRecipe, TheSuitePassesUnderIt) {
  SKIP_WITHOUT_VALGRIND();
  const ProgramRun r = run_under_recipe(SUITE_EXE, {});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("test result: ok. 3 passed; 0 failed;"), std::string::npos) << r.out;
}

TEST(ValgrindRecipe, AStaticExecutablesOwnErrorsStillFailTheirTests) {
  SKIP_WITHOUT_VALGRIND();
  const ProgramRun r =
      run_under_recipe(STATIC_FIXTURE_EXE, {"--show-output"});
  EXPECT_EQ(r.status, 101) << r.out << r.err;
  EXPECT_NE(r.out.find("test passes ... ok\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("test reads_unwritten_memory ... FAILED\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Conditional jump or move depends on uninitialised value"), std::string::npos) << r.out;
}

}  // namespace
