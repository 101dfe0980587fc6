// Results handed over in batches and starts shown late: what a report shows while a test runs,
// and the order of a one-thread report over more tests than are announced at once.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "harness/check.hpp"
#include "harness/run/execution.hpp"
#include "tests/support/recording_writer.hpp"
#include "tests/support/synthetic.hpp"

namespace {

using harness::RunOptions;
using harness_test::Gate;
using harness_test::make_entry;
using harness_test::RecordingWriter;
using Events = std::vector<std::string>;

Gate shown_gate;  // opened when the report has shown what a running test waits for

void passes() {}
void fails() { harness::fail("failed on purpose"); }
void waits_to_be_shown() { EXPECT_TRUE(shown_gate.wait(std::chrono::seconds(10))); }

// A test that waits for the report ends only if the report shows, while it runs, the result of
// the quick test before it and then its own start; with several threads, the quick test's result.
TEST(BatchedHandover, WhileATestRunsTheReportShowsWhatEndedAndWhatRuns) {
  struct Case {
    std::uint64_t threads;
    const char* opens_on;
    Events events;
  };
  const Case cases[] = {
      {1, "start waits",
       {"run_start 2", "start quick", "result quick Ok", "start waits", "result waits Ok", "finish"}},
      {2, "result quick Ok",
       {"run_start 2", "start waits", "start quick", "result quick Ok", "result waits Ok", "finish"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threads);
    shown_gate.reset();
    // With one thread the quick test runs first; with two the waiting one starts first.
    const harness::TestEntry one_thread[] = {make_entry("quick", harness::test_body<&passes>),
                                             make_entry("waits", harness::test_body<&waits_to_be_shown>)};
    const harness::TestEntry two_threads[] = {make_entry("waits", harness::test_body<&waits_to_be_shown>),
                                              make_entry("quick", harness::test_body<&passes>)};
    RecordingWriter writer;
    writer.on_event = [&](const std::string& event) {
      if (event == c.opens_on) shown_gate.open();
    };
    EXPECT_TRUE(harness::run_tests(RunOptions{}, c.threads == 1 ? harness::TestTable(one_thread) : harness::TestTable(two_threads), writer, c.threads));
    EXPECT_EQ(writer.events, c.events);
  }
}

// More tests than one thread's run announces at once, passing, failing and ignored: every start
// is shown just before its result, in order, as when each start waits for the result before it.
TEST(BatchedHandover, OneThreadAlternatesStartsAndResultsOverManyTests) {
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) names.push_back("t" + std::to_string(i));
  std::vector<harness::TestEntry> table;
  Events expected{"run_start 1000"};
  for (int i = 0; i < 1000; ++i) {
    const bool failing = i % 97 == 0;
    harness::TestEntry entry =
        make_entry(names[i], failing ? harness::test_body<&fails> : harness::test_body<&passes>);
    entry.ignore = i % 89 == 0;
    table.push_back(entry);
    expected.push_back("start " + names[i]);
    expected.push_back("result " + names[i] + (entry.ignore ? " Ignored" : failing ? " Failed" : " Ok"));
  }
  expected.push_back("finish");
  RecordingWriter writer;
  EXPECT_FALSE(harness::run_tests(RunOptions{}, table, writer, 1));
  EXPECT_EQ(writer.events, expected);
}

}  // namespace
