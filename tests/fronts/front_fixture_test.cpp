// Catch2 and doctest suites built unchanged on the fronts, run end to end: their failure reports
// read whole, their command lines selecting tests, their JUnit documents, their own mains.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/golden.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/report_checks.hpp"

namespace {

using test_support::ProgramRun;

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

ProgramRun run(const char* fixture, std::vector<std::string> args) {
  args.insert(args.begin(), {"--color", "never"});
  return test_support::run_program(fixture, args, {{"BACKTRACE", "0"}});
}

// The names a listing shows, in its order.
std::vector<std::string> listed(const char* fixture, std::vector<std::string> args) {
  args.insert(args.begin(), "--list");
  const ProgramRun listing = run(fixture, args);
  EXPECT_EQ(listing.status, 0) << listing.err;
  std::vector<std::string> names;
  std::istringstream lines(listing.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.ends_with(": test")) names.push_back(line.substr(0, line.size() - 6));
  }
  return names;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every failing test's report: the macro and the expression as written, the values, the INFO and
// CAPTURE lines, the section path; a failure in the shared set-up ends the test after one run, a
// failure in a later section still lets the others run. One test at a time, so the report is the
// same each run.
TEST(Catch2Front, FailureReportsReadWhole) {
  const ProgramRun failing = run(CATCH2_FIXTURE_EXE, {"--test-threads", "1", "fails:*"});
  EXPECT_EQ(failing.status, 101) << failing.err;
  EXPECT_TRUE(golden::matches("fronts/catch2_failures.txt", golden::mask(failing.out, golden::variable_parts())));
}

TEST(DoctestFront, FailureReportsReadWhole) {
  const ProgramRun failing = run(DOCTEST_FIXTURE_EXE, {"--test-threads", "1", "-tc=fails:*"});
  EXPECT_EQ(failing.status, 101) << failing.err;
  EXPECT_TRUE(golden::matches("fronts/doctest_failures.txt", golden::mask(failing.out, golden::variable_parts())));
}

// Test patterns with names, wildcards, tags and exclusions choose the tests of a run or a listing;
// hidden tests are in it only when a selection names them, and are otherwise ignored.
TEST(Catch2Front, TestPatternsSelect) {
  using Names = std::vector<std::string>;
  struct Case {
    std::vector<std::string> patterns;
    Names names;
  };
  const Case cases[] = {
      {{"[vector]"}, {"vectors grow"}},
      {{"[sections]~*later*"}, {"fails: in the shared set-up"}},
      {{"[exceptions],[fixture]"}, {"a fixture's member", "fails: exceptions", "throws as asked"}},
      {{"[.]"}, {"./hidden by its name", "hidden and tagged", "hidden by a dot"}},
      {{"[integration]"}, {"hidden and tagged"}},
      {{"*story*", "approx*"}, {"Scenario: a story told in steps", "approx compares"}},
      {{"~[.]~[matchers]~[template]~[generators]~fails:*"},
       {"Scenario: a story told in steps", "a fixture's member", "approx compares", "throws as asked", "vectors grow"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(listed(CATCH2_FIXTURE_EXE, c.patterns), c.names) << testing::PrintToString(c.patterns);
  }

  const ProgramRun all = run(CATCH2_FIXTURE_EXE, {});
  EXPECT_TRUE(contains(all.out, "test hidden by a dot ... ignored, hidden\n")) << all.out;
  // harness_discover_tests runs each test as `--exact <name>`: names are then the harness's own
  // filters, whatever they hold.
  EXPECT_EQ(listed(CATCH2_FIXTURE_EXE, {"--exact", "fails: a matcher"}), (Names{"fails: a matcher"}));
  EXPECT_EQ(listed(CATCH2_FIXTURE_EXE, {"--exact", "[vector]"}), (Names{}));
  const ProgramRun hidden = run(CATCH2_FIXTURE_EXE, {"[.]"});
  EXPECT_EQ(hidden.status, 0) << hidden.out;
  EXPECT_TRUE(contains(hidden.out, "test hidden by a dot ... ok\n")) << hidden.out;
  EXPECT_TRUE(contains(hidden.out, "test ./hidden by its name ... ok\n")) << hidden.out;
}

TEST(DoctestFront, FiltersSelect) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(listed(DOCTEST_FIXTURE_EXE, {"-ts=math"}), (Names{"adds", "fails: comparisons"}));
  EXPECT_EQ(listed(DOCTEST_FIXTURE_EXE, {"-ts=io", "-tce=fails*"}), (Names{"reads a line"}));
  EXPECT_EQ(listed(DOCTEST_FIXTURE_EXE, {"--test-case=*fixture*,*story*"}),
            (Names{"  Scenario: a story told in steps", "a fixture's member"}));
  // The harness's own filter and --exact still apply, after doctest's.
  EXPECT_EQ(listed(DOCTEST_FIXTURE_EXE, {"-ts=math", "--exact", "adds"}), (Names{"adds"}));

  const ProgramRun skipped = run(DOCTEST_FIXTURE_EXE, {"-tc=skipped*"});
  EXPECT_EQ(skipped.status, 0) << skipped.out;
  EXPECT_TRUE(contains(skipped.out, "test skipped until fixed ... ignored, skipped\n")) << skipped.out;
  const ProgramRun no_skip = run(DOCTEST_FIXTURE_EXE, {"-tc=skipped*", "--no-skip"});
  EXPECT_EQ(no_skip.status, 101) << no_skip.out;
  EXPECT_TRUE(contains(no_skip.out, "FAIL\nnot run\n")) << no_skip.out;
}

// Generators nested two deep with sections inside: the body runs once per value of each and per
// leaf section, in Catch2's order; a test counts once.
TEST(Catch2Front, GeneratorsRunTheBodyPerValue) {
  const ProgramRun nested = run(CATCH2_FIXTURE_EXE, {"--show-output", "generators nested two deep"});
  EXPECT_EQ(nested.status, 0) << nested.out;
  EXPECT_TRUE(contains(nested.out,
                       "run 1 10 sum\nrun 1 10 product\nrun 1 20 sum\nrun 1 20 product\n"
                       "run 2 10 sum\nrun 2 10 product\nrun 2 20 sum\nrun 2 20 product\n\n"))
      << nested.out;
  EXPECT_TRUE(contains(nested.out, "test result: ok. 1 passed;")) << nested.out;

  // filter, map, table, take of random and repeat, from_range: 3 x 2 x 2 x 3 x 1 runs.
  const ProgramRun adapters = run(CATCH2_FIXTURE_EXE, {"--show-output", "generator adapters"});
  EXPECT_EQ(adapters.status, 0) << adapters.out;
  std::size_t runs = 0;
  for (std::size_t at = 0; (at = adapters.out.find("\nvalue ", at)) != std::string::npos; ++at) ++runs;
  EXPECT_EQ(runs, 36u) << adapters.out;
  for (const char* line : {"\nvalue 2 *\n", "\nvalue 4 **\n", "\nvalue 6 *\n"}) {
    EXPECT_TRUE(contains(adapters.out, line)) << line;
  }
}

// Template test cases: one test per type, named as each framework names them: Catch2 by the types
// as written, doctest by the compiler's names for them.
TEST(Fronts, TemplateTestsAreNamedByTheirTypes) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(listed(CATCH2_FIXTURE_EXE, {"[template]"}),
            (Names{"a list of types - Numbers - 0", "a list of types - Numbers - 1", "a template fixture - double",
                   "a template fixture - int", "templates name their types - int",
                   "templates name their types - std::string"}));
  EXPECT_EQ(listed(DOCTEST_FIXTURE_EXE, {"-tc=*template*"}),
            (Names{"a defined template<char>", "a defined template<short int>", "a defined template<unsigned int>",
                   "templates name their types<int>", "templates name their types<std::__cxx11::basic_string<char>>"}));
  const ProgramRun run_all = run(CATCH2_FIXTURE_EXE, {"[template]"});
  EXPECT_EQ(run_all.status, 0) << run_all.out;
}

// Catch2's tags (but the special ones) and doctest's suites are the tests' labels, which the JSON
// listing shows and harness_discover_tests gives CTest.
TEST(Fronts, TagsAndSuitesAreLabels) {
  struct Case {
    const char* fixture;
    std::vector<std::string> args;
    const char* name;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {CATCH2_FIXTURE_EXE, {"[.]"}, "hidden by a dot", {"slow"}},
      {CATCH2_FIXTURE_EXE, {"[.]"}, "hidden and tagged", {"integration"}},
      {CATCH2_FIXTURE_EXE, {"[vector]"}, "vectors grow", {"vector"}},
      {DOCTEST_FIXTURE_EXE, {"-ts=io"}, "reads a line", {"io"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-Z", "unstable-options", "--list", "--format", "json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun listing =
        test_support::run_program(c.fixture, args, {{"TOOLCHAIN_BOOTSTRAP", "1"}});
    ASSERT_EQ(listing.status, 0) << listing.err;
    bool found = false;
    for (const auto& event : report_checks::parse_json_lines(listing.out)) {
      if (event.value("name", "") != c.name) continue;
      found = true;
      EXPECT_EQ(event.at("labels").get<std::vector<std::string>>(), c.labels) << event.dump();
    }
    EXPECT_TRUE(found) << c.name;
  }
}

// A test's decorators and special tags are the harness's options: timeout runs it in a process
// of its own, should_fail passes when it fails.
TEST(DoctestFront, DecoratorsAreOptions) {
  const ProgramRun decorated = run(DOCTEST_FIXTURE_EXE, {"-tc=ends in time,fails as it should"});
  EXPECT_EQ(decorated.status, 0) << decorated.out;
  EXPECT_TRUE(contains(decorated.out, "test ends in time ... ok\n")) << decorated.out;
  EXPECT_TRUE(contains(decorated.out, "test fails as it should - should panic ... ok\n")) << decorated.out;
}

// --reporter junit --out and -r=junit -o= write the harness's JUnit document, valid for both
// Jenkins schemas; without --out it goes to standard output.
TEST(Fronts, JunitDocumentsAreValid) {
  if (!report_checks::host_validators_available()) GTEST_SKIP() << report_checks::NO_HOST_VALIDATORS;
  REQUIRE_JUNIT_SCHEMAS();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "front_junit_test";
  std::filesystem::create_directories(dir);
  const std::string catch2_file = (dir / "catch2.xml").string();
  const ProgramRun catch2 = run(CATCH2_FIXTURE_EXE, {"--reporter", "junit", "--out", catch2_file});
  EXPECT_EQ(catch2.status, 101);
  const std::string catch2_document = read_file(catch2_file);
  EXPECT_TRUE(report_checks::valid_junit(catch2_document));
  EXPECT_EQ(report_checks::xpath_string(catch2_document, "count(//testcase)"), "21");
  EXPECT_EQ(report_checks::xpath_string(catch2_document, "count(//testcase/failure)"), "7");
  // TEST_CASE_METHOD's class and doctest's suite are the JUnit classes; other tests the harness's.
  EXPECT_EQ(report_checks::xpath_string(catch2_document, "string(//testcase[@name=\"a fixture's member\"]/@classname)"),
            "Counter");
  EXPECT_EQ(report_checks::xpath_string(catch2_document, "string(//testcase[@name=\"vectors grow\"]/@classname)"),
            "unknown");

  const std::string doctest_file = (dir / "doctest.xml").string();
  const ProgramRun doctest = run(DOCTEST_FIXTURE_EXE, {"-r=junit", "-o=" + doctest_file, "-ts=math"});
  EXPECT_EQ(doctest.status, 101);
  const std::string doctest_document = read_file(doctest_file);
  EXPECT_TRUE(report_checks::valid_junit(doctest_document));
  EXPECT_EQ(report_checks::xpath_string(doctest_document, "string(//testcase[@name=\"adds\"]/@classname)"), "math");

  const ProgramRun to_stdout = run(CATCH2_FIXTURE_EXE, {"-r", "junit", "[vector]"});
  EXPECT_EQ(to_stdout.status, 0) << to_stdout.err;
  EXPECT_TRUE(report_checks::valid_junit(to_stdout.out));
  std::filesystem::remove_all(dir);
}

// What has no harness meaning ends the run before anything runs, naming it.
TEST(Fronts, RefusedOptionsEndTheRun) {
  const ProgramRun catch2 = run(CATCH2_FIXTURE_EXE, {"--list-tags"});
  EXPECT_EQ(catch2.status, 101);
  EXPECT_EQ(catch2.out, "");
  EXPECT_EQ(catch2.err, "error: the Catch2 option --list-tags is not mapped onto the harness\n");
  const ProgramRun doctest = run(DOCTEST_FIXTURE_EXE, {"-lts"});
  EXPECT_EQ(doctest.status, 101);
  EXPECT_EQ(doctest.err, "error: the doctest option -lts is not mapped onto the harness\n");
}

// A main of the project's own: Catch::Session and doctest::Context narrow the selection, return
// the status, and the main goes on after the run; shouldExit says when only a listing was asked.
TEST(Fronts, MainsOfTheirOwn) {
  const ProgramRun session = run(CATCH2_SESSION_FIXTURE_EXE, {});
  EXPECT_EQ(session.status, 0) << session.out;
  EXPECT_TRUE(contains(session.out, "running 1 test\ntest kept ... ok\n")) << session.out;
  EXPECT_TRUE(session.out.ends_with("main goes on after the run: 0\n")) << session.out;

  const ProgramRun context = run(DOCTEST_CONTEXT_FIXTURE_EXE, {});
  EXPECT_EQ(context.status, 0) << context.out;
  EXPECT_TRUE(contains(context.out, "running 1 test\ntest kept ... ok\n")) << context.out;
  EXPECT_TRUE(context.out.ends_with("main goes on after the run: 0\n")) << context.out;

  const ProgramRun listing = run(DOCTEST_CONTEXT_FIXTURE_EXE, {"-ltc"});
  EXPECT_EQ(listing.status, 0);
  EXPECT_EQ(listing.out, "kept: test\n\n1 test, 0 benchmarks\n");
}

}  // namespace
