// The machine-readable reports and the listing of the real intake suite, end to end: the suite's
// table in an executable that takes the report options, run against the real CLI and against the
// stand-in CLI. Compared with golden files (times and thread ids masked) and read by real parsers.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/temp_dir.hpp"
#include "tests/support/golden.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/report_checks.hpp"

namespace {

using FixtureRun = test_support::ProgramRun;

// Runs the suite with the unstable options open, one test at a time (a fixed report order), and
// `args`; `cli` is the CLI the tests launch, `mode` the stand-in's behaviour.
FixtureRun run_suite(const std::vector<std::string>& args, const std::string& cli = YEX_EXE,
                     const std::string& mode = "") {
  const auto tmp = platform::TempDir::create(".report-cli");
  std::vector<std::string> suite_args = {"-Z", "unstable-options", "--test-threads", "1"};
  suite_args.insert(suite_args.end(), args.begin(), args.end());
  test_support::EnvList env = {{"TOOLCHAIN_BOOTSTRAP", "1"}, {"TMPDIR", tmp.path().string()},
                               {"BACKTRACE", "0"}, {"BIN_EXE_yex", cli}};
  if (!mode.empty()) env.emplace_back("STAND_IN_MODE", mode);
  return test_support::run_program(SUITE_EXE, suite_args, env);
}

std::string masked(const std::string& text) { return golden::mask(text, golden::variable_parts()); }

// A run of the suite whose report is compared with a golden file.
struct ReportCase {
  const char* golden;
  std::vector<std::string> args;
  const char* mode;  // the stand-in's behaviour; empty for the real CLI
  int status;
};

// Runs `c` and checks its status, an empty standard error and the report against the golden file.
FixtureRun run_against_golden(const ReportCase& c) {
  const FixtureRun run = *c.mode ? run_suite(c.args, STAND_IN_EXE, c.mode) : run_suite(c.args);
  EXPECT_EQ(run.status, c.status) << c.golden << "\n" << run.out << run.err;
  EXPECT_EQ(run.err, "") << c.golden;
  EXPECT_TRUE(golden::matches(c.golden, masked(run.out)));
  return run;
}

TEST(SuiteReports, JsonRunsAndListing) {
  const ReportCase cases[] = {
      {"json/run_all_pass.jsonl", {"--format", "json"}, "", 0},
      {"json/run_stand_in_failure.jsonl", {"--format", "json"}, "accept-all", 101},
      {"json/run_empty_selection.jsonl", {"--format", "json", "no_such_test"}, "", 0},
      {"json/listing_suite.jsonl", {"--list", "--format", "json"}, "", 0},
  };
  for (const ReportCase& c : cases) {
    const FixtureRun run = run_against_golden(c);
    if (report_checks::host_validators_available()) {
      EXPECT_TRUE(report_checks::valid_json_events(run.out)) << c.golden;
    }
  }
}

TEST(SuiteReports, JsonRunReportsTheFailingTestsOutput) {
  const FixtureRun run = run_suite({"--format", "json"}, STAND_IN_EXE, "accept-all");
  const auto lines = report_checks::parse_json_lines(run.out);
  ASSERT_EQ(lines.size(), 8u) << run.out;
  const auto& failed = lines[4];
  EXPECT_EQ(failed["name"], "positional_mangled_body_rejected");
  EXPECT_EQ(failed["event"], "failed");
  const std::string output = failed["stdout"];
  EXPECT_NE(output.find("expected non-zero exit; stderr=NEW-ALARM-SCHEDULED id=test-id\n"), std::string::npos)
      << output;
  EXPECT_EQ(lines[7]["passed"], 2);
  EXPECT_EQ(lines[7]["failed"], 1);
}

TEST(SuiteReports, JunitDocuments) {
  const ReportCase cases[] = {
      {"junit/run_all_pass.xml", {"--format", "junit"}, "", 0},
      {"junit/run_stand_in_failure.xml", {"--format", "junit"}, "accept-all", 101},
      {"junit/run_empty_selection.xml", {"--format", "junit", "no_such_test"}, "", 0},
  };
  std::vector<std::string> documents;
  for (const ReportCase& c : cases) {
    const FixtureRun run = run_against_golden(c);
    documents.push_back(run.out);
    if (report_checks::host_validators_available()) {
      EXPECT_TRUE(report_checks::well_formed_xml(run.out)) << c.golden;
    }
  }
  if (!report_checks::host_validators_available()) GTEST_SKIP() << report_checks::NO_HOST_VALIDATORS;
  REQUIRE_JUNIT_SCHEMAS();
  for (std::size_t i = 0; i < documents.size(); ++i) {
    EXPECT_TRUE(report_checks::valid_junit(documents[i])) << cases[i].golden;
  }
}

TEST(SuiteReports, JunitFormatListsInThePrettyForm) {
  const FixtureRun run = run_suite({"--list", "--format", "junit"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(golden::matches("listing/pretty_suite.txt", run.out));
}

// Standard output stays empty; standard error holds the deprecation warning (which has no line
// end of its own) and then the error line.
TEST(SuiteReports, ListingWithLogFileInMissingDirectoryPrintsOnlyTheErrorLine) {
  const auto dir = platform::TempDir::create(".report-cli-log");
  const std::string log = (dir.path() / "missing" / "list.log").string();
  for (const char* format : {"pretty", "json"}) {
    const FixtureRun run = run_suite({"--list", "--format", format, "--logfile", log});
    EXPECT_EQ(run.status, 101) << format;
    EXPECT_EQ(run.out, "") << format;
    EXPECT_EQ(run.err,
              "warning: `--logfile` is deprecated"
              "error: io error when listing tests: Os { code: 2, kind: NotFound, message: \"No such file or directory\" }\n")
        << format;
  }
}

}  // namespace
