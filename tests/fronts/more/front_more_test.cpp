// The rarer ways Catch2 and doctest suites declare and run their tests, run end to end: a main's
// own options read through Catch::clara beside the harness's, tests registered at run time or as
// methods, enums shown by name, translated exceptions, and doctest files compiled out or with the
// prefixed macros alone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/golden.hpp"
#include "tests/support/program_run.hpp"

namespace {

using test_support::ProgramRun;

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

ProgramRun run(const char* fixture, std::vector<std::string> args) {
  args.insert(args.begin(), {"--color", "never"});
  return test_support::run_program(fixture, args, {{"BACKTRACE", "0"}});
}

// The project's options reach it, in each form Catch2 reads them, with the harness's options and a
// test pattern beside them; a value an option refuses ends the run before any test, naming it.
TEST(Catch2Clara, ProjectOptionsBesideTheHarnessOptions) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // a piece of stdout
    std::string err;  // a piece of stderr
  };
  const std::string passed = "test options: given by the project's main ... ok\n";
  const std::vector<Case> cases = {
      {{"--data-dir", "/srv/data", "--repeat", "3", "--verbose", "--mode", "fast"}, 0, passed, ""},
      {{"--test-threads", "1", "--data-dir=/srv/data", "-N", "3", "--verbose", "--mode=fast"}, 0, passed, ""},
      // Each option alone wrong fails the test that reads it: the values are the project's.
      {{"--data-dir", "/elsewhere", "--repeat=3", "--verbose", "--mode", "fast"}, 101, "\"/elsewhere\"", ""},
      {{"--data-dir", "/srv/data", "--repeat=4", "--verbose", "--mode", "fast"}, 101, "repeat == 3", ""},
      {{"--data-dir", "/srv/data", "--repeat=3", "--mode", "fast"}, 101, "CHECK failed: verbose", ""},
      {{"--repeat", "three"}, 255, "", "error: Unable to convert 'three' to destination type\n"},
      {{"--mode", "medium"}, 255, "", "error: no mode medium\n"},
      {{"--data-dir"}, 255, "", "error: Expected argument following --data-dir\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "options:*");
    const ProgramRun result = run(CATCH2_MORE_FIXTURE_EXE, args);
    const std::string shown = testing::PrintToString(c.args);
    EXPECT_EQ(result.status, c.status) << shown << "\n" << result.out << result.err;
    EXPECT_TRUE(contains(result.out, c.out)) << shown << "\n" << result.out;
    EXPECT_TRUE(contains(result.err, c.err)) << shown << "\n" << result.err;
    if (c.status == 255) {
      EXPECT_FALSE(contains(result.out, "running")) << shown << "\n" << result.out;
    }
  }
  // The project's options as its main shows them; Help's --help is the harness's help too.
  ProgramRun options = test_support::run_program(CATCH2_MORE_FIXTURE_EXE, {"--options"}, {});
  EXPECT_EQ(options.status, 0) << options.err;
  // The main writes through std::cout, which on Windows ends its lines with "\r\n".
  std::erase(options.out, '\r');
  EXPECT_EQ(options.out,
            "  --data-dir <dir>          where the data is\n"
            "  -N, --repeat <times>      how many times\n"
            "  --verbose                 say more\n"
            "  --mode <fast|slow>        how to run\n"
            "  -?, -h, --help            display usage information\n");
  const ProgramRun help = run(CATCH2_MORE_FIXTURE_EXE, {"--help"});
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_TRUE(contains(help.out, "--test-threads")) << help.out;
  // An option that is the harness's stays the harness's.
  const ProgramRun listing = run(CATCH2_MORE_FIXTURE_EXE, {"--list", "--data-dir", "/srv/data"});
  EXPECT_EQ(listing.status, 0) << listing.err;
  EXPECT_TRUE(contains(listing.out, "options: given by the project's main: test\n")) << listing.out;
}

// A test registered in main (REGISTER_TEST_CASE), a method (METHOD_AS_TEST_CASE), an anonymous
// test and a product of templates over values (TEMPLATE_PRODUCT_TEST_CASE_SIG) are tests like the
// others: listed, selected by tag, run.
TEST(Catch2Front, TestsDeclaredOtherwise) {
  const ProgramRun listing = run(CATCH2_MORE_FIXTURE_EXE, {"--list"});
  EXPECT_EQ(listing.status, 0) << listing.err;
  // Products of templates over values are named as Catch2 names them.
  for (const char* name : {"registered: at run time: test\n", "methods: an account opens empty: test\n",
                           "Anonymous test case 54: test\n", "products: arrays by size - std::array<int, 2>: test\n",
                           "products: arrays by size - std::array<char, 3>: test\n"}) {
    EXPECT_TRUE(contains(listing.out, name)) << name << "\n" << listing.out;
  }
  const ProgramRun registered = run(CATCH2_MORE_FIXTURE_EXE, {"--data-dir", "/srv/data", "[registered]"});
  EXPECT_EQ(registered.status, 0) << registered.out;
  EXPECT_TRUE(contains(registered.out, "running 1 test\ntest registered: at run time ... ok\n")) << registered.out;
  // Its function is what runs: without the option its check fails.
  EXPECT_EQ(run(CATCH2_MORE_FIXTURE_EXE, {"[registered]"}).status, 101);
  const ProgramRun products = run(CATCH2_MORE_FIXTURE_EXE, {"[product]"});
  EXPECT_EQ(products.status, 0) << products.out;
  EXPECT_TRUE(contains(products.out, "running 2 tests\n")) << products.out;
  // A fresh Account for each run: the method's change of the balance does not carry over.
  const ProgramRun method = run(CATCH2_MORE_FIXTURE_EXE, {"--reporter", "junit", "[method]"});
  EXPECT_EQ(method.status, 0) << method.out << method.err;
  EXPECT_TRUE(contains(method.out, "classname=\"Account\"")) << method.out;
}

// Registered enums shown by name, a translated exception with its translator's text, and an
// exception that no translator knows as the harness shows it.
TEST(Catch2Front, MoreFailureReportsReadWhole) {
  const ProgramRun failing = run(CATCH2_MORE_FIXTURE_EXE, {"--test-threads", "1", "fails:*"});
  EXPECT_EQ(failing.status, 101) << failing.err;
  EXPECT_TRUE(golden::matches("fronts/catch2_more_failures.txt", golden::mask(failing.out, golden::variable_parts())));
}

TEST(DoctestFront, MoreFailureReportsReadWhole) {
  const ProgramRun failing = run(DOCTEST_MORE_FIXTURE_EXE, {"--test-threads", "1", "-tc=fails:*"});
  EXPECT_EQ(failing.status, 101) << failing.err;
  EXPECT_TRUE(golden::matches("fronts/doctest_more_failures.txt", golden::mask(failing.out, golden::variable_parts())));
}

// The passing tests pass: a compiled-out file's checks do nothing, its tests are not declared, the
// prefixed file's own CHECK is its function; the WARN_ checks write their warnings and fail nothing.
TEST(DoctestFront, RarerFormsPass) {
  const ProgramRun passing = run(DOCTEST_MORE_FIXTURE_EXE, {"--test-threads", "1", "--show-output", "-tce=fails:*"});
  EXPECT_EQ(passing.status, 0) << passing.out << passing.err;
  EXPECT_TRUE(contains(passing.out, "running 5 tests\n")) << passing.out;
  EXPECT_FALSE(contains(passing.out, "disabled: a test compiled out")) << passing.out;
  const std::vector<std::string> warnings = {
      "WARN_THROWS failed: doubled(1) (nothing was thrown)",
      "WARN_THROWS_AS failed: throw std::runtime_error(\"late\"), std::out_of_range (an exception of type "
      "std::runtime_error: \"late\" was thrown)",
      "WARN_THROWS_WITH failed: throw std::runtime_error(\"late\"), \"early\" (the message is \"late\")",
      "WARN_THROWS_WITH_AS failed: throw std::out_of_range(\"index 9\"), \"index 8\", std::out_of_range& (the "
      "message is \"index 9\")",
      "WARN_NOTHROW failed: throw std::runtime_error(\"late\") (an exception of type std::runtime_error: \"late\" "
      "was thrown)",
  };
  for (const std::string& warning : warnings) EXPECT_TRUE(contains(passing.out, warning)) << warning << "\n" << passing.out;
  // The two WARN_ checks that hold write nothing.
  EXPECT_FALSE(contains(passing.out, "std::logic_error (")) << passing.out;
  EXPECT_FALSE(contains(passing.out, "WARN_NOTHROW failed: doubled")) << passing.out;
}

}  // namespace
