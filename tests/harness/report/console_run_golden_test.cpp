// Whole console reports of runs over small synthetic tables, made by run_tests with one test at a
// time and compared with golden files (colour off, run times masked).

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "harness/report/pretty_writer.hpp"
#include "harness/report/terse_writer.hpp"
#include "harness/run/execution.hpp"
#include "recording_console.hpp"
#include "tests/support/golden.hpp"
#include "tests/support/synthetic.hpp"

namespace {

using harness::RunOptions;
using harness::TestEntry;
using harness_test::make_entry;

// Runs small tables of synthetic tests through run_tests and checks the console text that results.
// The bodies at the top pass, fail or print; each test puts some of them in a table and hands it
// to report(), which builds a fresh console and writer, runs the table and returns the masked
// text. That text is compared with a golden file or, for the empty selection, with a literal.
void passes() {}
int fails() { return 1; }
void prints() { std::cout << "printed by a passing test\n"; }
int prints_and_fails() {
  std::cout << "printed before failing\n";
  return 1;
}

// An ignored test that would pass if it ran.
TestEntry ignored(std::string_view name, std::string_view message = {}) {
  return harness_test::ignored(make_entry(name, harness::test_body<&passes>), message);
}

enum class Format { pretty, terse };

// The report of running `table` one test at a time.
std::string report(const std::vector<TestEntry>& table, Format format, RunOptions options = {}) {
  // The string is shared because the console moves into the writer, while the text still has to be
  // read here after the run.
  auto text = std::make_shared<std::string>();
  auto console = std::make_unique<console_test::RecordingConsole>(text);
  std::unique_ptr<harness::ReportWriter> writer;
  if (format == Format::pretty) {
    // The pretty writer receives the time options itself; the terse writer below gets none, so a
    // time limit affects its report only through the options passed to run_tests.
    writer = std::make_unique<harness::PrettyWriter>(
        std::move(console),
        harness::PrettyOptions{.time_options = options.time_options, .show_output = options.show_output});
  } else {
    writer = std::make_unique<harness::TerseWriter>(std::move(console), false, options.show_output);
  }
  harness::run_tests(options, table, *writer, 1);
  // The elapsed time differs from run to run, so it is replaced before comparison; in a summary it
  // appears as <TIME>.
  return golden::mask(*text, golden::variable_parts());
}

// Names that outlive the tables built from them.
// A deque, because string views into its elements must survive its growth.
const std::deque<std::string>& numbered_names(std::size_t count) {
  // The deque only grows and may hold more names than asked for. Numbering starts at 100, so index
  // 0 gives case_100 and index 87 gives case_187; with equal digit counts, byte order and table
  // order agree.
  static std::deque<std::string> names;
  while (names.size() < count) names.push_back("case_" + std::to_string(names.size() + 100));
  return names;
}

TEST(ConsoleRunGolden, TerseEightyEightPasses) {
  std::vector<TestEntry> table;
  // The terse writer puts 87 results on a line, so 88 passes fill one line and start a second with
  // a single result.
  for (std::size_t i = 0; i < 88; ++i) table.push_back(make_entry(numbered_names(88)[i], harness::test_body<&passes>));
  EXPECT_TRUE(golden::matches("console/terse_88_passes.txt", report(table, Format::terse)));
}

TEST(ConsoleRunGolden, TerseFailureAfterThreeDotsInTen) {
  std::vector<TestEntry> table;
  for (std::size_t i = 0; i < 10; ++i) {
    // Index 3 is the fourth test, so the failure interrupts a line holding three dots and six more
    // passes follow it.
    const harness::TestBody body = i == 3 ? harness::test_body<&fails> : harness::test_body<&passes>;
    table.push_back(make_entry(numbered_names(10)[i], body));
  }
  EXPECT_TRUE(golden::matches("console/terse_failure_after_three.txt", report(table, Format::terse)));
}

TEST(ConsoleRunGolden, ShowOutputSuccesses) {
  // The three entries cover a pass without output, a pass with output and a failure with output;
  // show_output concerns the captured text of the passes.
  const std::vector<TestEntry> table = {make_entry("quiet", harness::test_body<&passes>),
                                        make_entry("noisy", harness::test_body<&prints>),
                                        make_entry("noisy_failure", harness::test_body<&prints_and_fails>)};
  RunOptions options;
  options.show_output = true;
  EXPECT_TRUE(golden::matches("console/pretty_show_output.txt", report(table, Format::pretty, options)));
  EXPECT_TRUE(golden::matches("console/terse_show_output.txt", report(table, Format::terse, options)));
}

TEST(ConsoleRunGolden, IgnoredWithAndWithoutMessages) {
  const std::vector<TestEntry> table = {ignored("ignored_plain"),
                                        ignored("ignored_with_message", "waits for the new store"),
                                        make_entry("runs", harness::test_body<&passes>)};
  EXPECT_TRUE(golden::matches("console/pretty_ignored.txt", report(table, Format::pretty)));
  EXPECT_TRUE(golden::matches("console/terse_ignored.txt", report(table, Format::terse)));
  // The ignore message gets its extra terse line only when the run consists of one ignored test,
  // hence a table of its own beside the three-entry one.
  const std::vector<TestEntry> alone = {ignored("ignored_with_message", "waits for the new store")};
  EXPECT_TRUE(golden::matches("console/terse_single_ignored.txt", report(alone, Format::terse)));
}

TEST(ConsoleRunGolden, TimeLimitFailureAlone) {
  const std::vector<TestEntry> table = {make_entry("over_the_limit", harness::test_body<&passes>)};
  RunOptions options;
  harness::TimeOptions limits;
  limits.ensure_time = true;
  // A time equal to a threshold already counts as reaching it, so zero thresholds are met by
  // however short a run. The body itself passes, which leaves the time limit as the sole cause of
  // failure.
  limits.unit = {std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
  options.time_options = limits;
  EXPECT_TRUE(golden::matches("console/pretty_time_limit.txt", report(table, Format::pretty, options)));
  EXPECT_TRUE(golden::matches("console/terse_time_limit.txt", report(table, Format::terse, options)));
}

TEST(ConsoleRunGolden, EmptySelection) {
  const std::vector<TestEntry> table = {make_entry("one", harness::test_body<&passes>),
                                        make_entry("two", harness::test_body<&fails>)};
  RunOptions options;
  // The filter matches neither name, so both entries count as filtered out. The second would fail
  // if it ran, so the ok result also shows that it did not.
  options.filters = {"no_such_test"};
  EXPECT_EQ(report(table, Format::terse, options),
            "\nrunning 0 tests\n\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 2 "
            "filtered out; finished in <TIME>\n\n");
}

}  // namespace
