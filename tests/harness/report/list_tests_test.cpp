// List mode: the listing forms per format, the selection it lists, and the log file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/core/io_error.hpp"
#include "harness/report/list_tests.hpp"
#include "harness/report/pretty_writer.hpp"
#include "platform/temp_dir.hpp"
#include "tests/support/files.hpp"
#include "tests/support/golden.hpp"
#include "tests/support/report_checks.hpp"

namespace harness {
namespace {

int never_called() { return 1; }

// Later tests rely on the order, the kinds and the names here: the JSON checks find beta::gamma
// second and as the one ignored entry, and the filter "ta" is in beta::gamma and delta but not in
// alpha.
const TestEntry TABLE[] = {
    {.name = "alpha", .source_file = "src/a.cpp", .start_line = 3, .start_col = 6, .end_line = 3,
     .end_col = 11, .kind = TestKind::integration, .body = never_called},
    {.name = "beta::gamma", .ignore = true, .has_ignore_message = true, .ignore_message = "slow",
     .source_file = "src\\b.cpp", .start_line = 10, .start_col = 4, .end_line = 10, .end_col = 9,
     .kind = TestKind::unit, .body = never_called},
    {.name = "delta", .source_file = "src/a.cpp", .start_line = 20, .start_col = 6, .end_line = 20,
     .end_col = 11, .kind = TestKind::integration, .body = never_called},
};

// Runs one listing of TABLE into a fresh stream, so that two results can be compared without
// sharing text.
std::string listing(RunOptions options) {
  StringStream out;
  list_tests(options, TABLE, out);
  return out.text();
}

RunOptions with(ReportFormat format, std::vector<std::string> filters) {
  RunOptions options;
  options.list = true;
  options.format = format;
  options.filters = std::move(filters);
  return options;
}

// The golden member is the end of a file name, put after "pretty_" or "terse_", so one case serves
// both formats.
struct ListingCase {
  const char* golden;
  std::vector<std::string> filters;
};

// Three, one and no selected tests, so that a count is seen in the plural, in the singular and at
// zero.
const ListingCase LISTINGS[] = {
    {"three", {}},
    {"one", {"delta"}},
    {"none", {"no_such_test"}},
};

TEST(ListTests, PrettyListingCountsWithSingularAndPlural) {
  for (const ListingCase& c : LISTINGS) {
    RunOptions options = with(ReportFormat::pretty, c.filters);
    // A listing is never shuffled, whatever the options say.
    options.shuffle = true;
    // The golden text is in table order, so a listing that followed these options would risk a
    // mismatch. The junit listing below is made without them and must still be equal.
    options.shuffle_seed = 7;
    const std::string text = listing(options);
    EXPECT_TRUE(golden::matches(std::string("listing/pretty_") + c.golden + ".txt", text));
    // The junit format lists in the pretty form.
    EXPECT_EQ(listing(with(ReportFormat::junit, c.filters)), text) << c.golden;
  }
}

TEST(ListTests, TerseListingHasNoCountLine) {
  for (const ListingCase& c : LISTINGS) {
    EXPECT_TRUE(golden::matches(std::string("listing/terse_") + c.golden + ".txt",
                                listing(with(ReportFormat::terse, c.filters))));
  }
}

TEST(ListTests, JsonListingDescribesEachSelectedTest) {
  const std::string text = listing(with(ReportFormat::json, {}));
  EXPECT_TRUE(golden::matches("json/listing_table.jsonl", text));
  if (report_checks::host_validators_available()) {
    ASSERT_TRUE(report_checks::valid_json_events(text));
  }
  const auto lines = report_checks::parse_json_lines(text);
  // One discovery line, three tests and one completed line. The test at table index i is therefore
  // at lines[i + 1], and lines[4] holds the totals. The size is asserted first because the checks
  // index into the lines.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2]["name"], "beta::gamma");
  EXPECT_EQ(lines[2]["ignore"], true);
  EXPECT_EQ(lines[2]["ignore_message"], "slow");
  EXPECT_EQ(lines[2]["source_path"], "src\\b.cpp");
  EXPECT_EQ(lines[4]["tests"], 3);
  EXPECT_EQ(lines[4]["ignored"], 1);

  RunOptions only_ignored = with(ReportFormat::json, {});
  // Keeps just the ignored entry, so the listing shrinks to 3 lines, and the totals count the
  // selection, 1, not the table.
  only_ignored.ignored_mode = IgnoredMode::only;
  const auto ignored_lines = report_checks::parse_json_lines(listing(only_ignored));
  ASSERT_EQ(ignored_lines.size(), 3u);
  EXPECT_EQ(ignored_lines[1]["name"], "beta::gamma");
  EXPECT_EQ(ignored_lines[2]["tests"], 1);
}

// The channel harness_discover_tests reads: each discovered line ends with the test's kind, and
// is otherwise the ordinary line. The console listings do not change.
TEST(ListTests, KindsAreAddedToTheJsonListingOnlyWhenAsked) {
  // The second entry sets no kind and must be listed as "unknown".
  const TestEntry kinds_table[] = {
      {.name = "doc - example", .kind = TestKind::doc_example, .body = never_called},
      {.name = "plain", .body = never_called},
  };
  struct Case {
    TestTable table;
    std::vector<std::string> kinds;
  };
  for (const Case& c : {Case{TABLE, {"integration", "unit", "integration"}},
                        Case{kinds_table, {"doc_example", "unknown"}}}) {
    RunOptions options = with(ReportFormat::json, {});
    StringStream plain;
    // The same options are used for both listings, with list_kinds switched on in between, so any
    // difference comes from that flag.
    list_tests(options, c.table, plain);
    options.list_kinds = true;
    StringStream with_kinds;
    list_tests(options, c.table, with_kinds);

    const auto lines = report_checks::parse_json_lines(with_kinds.text());
    ASSERT_EQ(lines.size(), c.kinds.size() + 2);
    std::string without = with_kinds.text();
    // Checks each kind, then cuts it out of the text: an ending such as , "kind": "unit" } becomes
    // a plain }. As the first match is removed each time, the second "integration" of TABLE is
    // found at its own line.
    for (std::size_t i = 0; i < c.kinds.size(); ++i) {
      EXPECT_EQ(lines[i + 1]["kind"], c.kinds[i]) << lines[i + 1].dump();
      const std::string member = ", \"kind\": \"" + c.kinds[i] + "\" }";
      const std::size_t at = without.find(member);
      // A missing member has to stop the test here, since replace() throws for a position past the
      // end.
      ASSERT_NE(at, std::string::npos) << without;
      without.replace(at, member.size(), " }");
    }
    EXPECT_EQ(without, plain.text());
    // The first and last lines describe the suite and not a test, so neither may have a kind.
    EXPECT_EQ(lines.front().count("kind") + lines.back().count("kind"), 0u);
    if (report_checks::host_validators_available()) {
      EXPECT_TRUE(report_checks::valid_json_events(with_kinds.text()));
    }
  }
  for (ReportFormat format : {ReportFormat::pretty, ReportFormat::terse}) {
    RunOptions options = with(format, {});
    const std::string ordinary = listing(options);
    options.list_kinds = true;
    EXPECT_EQ(listing(options), ordinary);
  }
}

TEST(ListTests, LogFileGetsOneLinePerListedTestReplacingOldContent) {
  const auto dir = platform::TempDir::create(".listing-log");
  const auto log = dir.path() / "list.log";
  test_support::write_file(log, "old content that must go\n");
  RunOptions options = with(ReportFormat::pretty, {"ta"});
  options.logfile = log.string();
  listing(options);
  // The exact comparison shows that the old text is gone and alpha, which the filter leaves out,
  // is missing. The ignored beta::gamma is logged like the other.
  EXPECT_EQ(test_support::read_file(log), "test beta::gamma\ntest delta\n");
}

TEST(ListTests, LogFileInAMissingDirectoryFailsBeforeAnythingIsPrinted) {
  const auto dir = platform::TempDir::create(".listing-log");
  for (ReportFormat format : {ReportFormat::pretty, ReportFormat::json}) {
    RunOptions options = with(format, {});
    options.logfile = (dir.path() / "missing" / "list.log").string();
    // The stream lives outside the try block, so that what was printed can still be read after the
    // exception; listing() would lose it.
    StringStream out;
    try {
      list_tests(options, TABLE, out);
      // Reached only if nothing was thrown. An exception that is not an IoError is not caught here
      // and fails the test too.
      ADD_FAILURE() << "the listing succeeded";
    } catch (const IoError& error) {
      EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory) << error.debug();
    }
    EXPECT_EQ(out.text(), "");
  }
}

}  // namespace
}  // namespace harness
