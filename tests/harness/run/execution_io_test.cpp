// The log file of a run and the I/O errors that end a run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/check.hpp"
#include "harness/core/io_error.hpp"
#include "harness/run/execution.hpp"
#include "platform/temp_dir.hpp"
#include "tests/support/files.hpp"
#include "tests/support/recording_writer.hpp"
#include "tests/support/synthetic.hpp"

namespace {

using harness::RunOptions;
using harness_test::Gate;
using harness_test::make_entry;
using harness_test::RecordingWriter;
using test_support::read_file;
using Events = std::vector<std::string>;

// Shared by waits and WriterFailure. It sits at namespace scope because the test bodies are plain
// functions passed as template arguments and so cannot capture anything.
Gate release;
void passes() {}
void fails() { harness::fail("no"); }
void waits() { EXPECT_TRUE(release.wait()); }

TEST(LogFile, ReplacesTheFileAndWritesEachLineBeforeItsResult) {
  const platform::TempDir dir = platform::TempDir::create(".log-test");
  const auto path = dir.path() / "run.log";
  // The exact comparison after the run would fail if this old text survived, so it tells replacing
  // the file from appending to it.
  test_support::write_file(path, "left from an earlier run\n");

  const harness::TestEntry ignored =
      harness_test::ignored(make_entry("c_ignored", harness::test_body<&passes>), "later");
  const harness::TestEntry table[] = {make_entry("a_passes", harness::test_body<&passes>),
                                      make_entry("b_fails", harness::test_body<&fails>), ignored};
  RunOptions options;
  options.logfile = path.string();
  RecordingWriter writer;
  std::vector<std::string> seen_at_result;
  // Reads the log from inside the writer's callback, so each snapshot shows what is on disk when a
  // result arrives. The first must already hold "ok a_passes\n"; a line still buffered or written
  // after its result would be absent.
  writer.on_event = [&](const std::string& event) {
    if (event.rfind("result ", 0) == 0) seen_at_result.push_back(read_file(path));
  };
  harness::run_tests(options, table, writer, 1);

  EXPECT_EQ(read_file(path), "ok a_passes\nfailed b_fails\nignored: later c_ignored\n");
  EXPECT_EQ(seen_at_result,
            (std::vector<std::string>{"ok a_passes\n", "ok a_passes\nfailed b_fails\n",
                                      "ok a_passes\nfailed b_fails\nignored: later c_ignored\n"}));
  EXPECT_TRUE(writer.finished_tally);
}

TEST(LogFile, InAMissingDirectoryEndsTheRunBeforeAnyEvent) {
  const platform::TempDir dir = platform::TempDir::create(".log-test");
  const harness::TestEntry table[] = {make_entry("a_passes", harness::test_body<&passes>)};
  RunOptions options;
  options.logfile = (dir.path() / "missing" / "run.log").string();
  RecordingWriter writer;
  try {
    harness::run_tests(options, table, writer, 1);
    ADD_FAILURE() << "the run went on without its log file";
  } catch (const harness::IoError& error) {
    EXPECT_EQ(error.code().value(), ENOENT);
    // Only the start is compared, which leaves the system's message text free to vary.
    EXPECT_EQ(error.debug().rfind("Os { code: 2, kind: NotFound, ", 0), 0u) << error.debug();
  }
  EXPECT_TRUE(writer.events.empty()) << ::testing::PrintToString(writer.events);
}

TEST(LogFile, AFailedWriteEndsTheRunBeforeTheResultIsReported) {
  const harness::TestEntry table[] = {make_entry("a_passes", harness::test_body<&passes>),
                                      make_entry("b_passes", harness::test_body<&passes>)};
  RunOptions options;
  // On Linux this device opens normally and fails writes with ENOSPC, so the error comes after
  // run_start and the first start, not when the log is opened.
  options.logfile = "/dev/full";
  RecordingWriter writer;
  try {
    harness::run_tests(options, table, writer, 1);
    ADD_FAILURE() << "the run went on after the log file failed";
  } catch (const harness::IoError& error) {
    EXPECT_EQ(error.code().value(), ENOSPC);
  }
  EXPECT_EQ(writer.events, (Events{"run_start 2", "start a_passes"}));
}

class WriterFailure : public ::testing::TestWithParam<std::uint64_t> {};

// Another test may still be running when the writer fails: the run ends at once all the same.
TEST_P(WriterFailure, EndsTheRunWithNoFurtherTestStarted) {
  // The gate outlives each parameter's run and the previous one left it open, so it must be closed
  // again here.
  release.reset();
  const harness::TestEntry table[] = {make_entry("a_fails", harness::test_body<&fails>),
                                      make_entry("b_waits", harness::test_body<&waits>),
                                      make_entry("c_passes", harness::test_body<&passes>)};
  RecordingWriter writer;
  writer.fail_result_at = 0;
  // With one thread the gate is opened beforehand, so b_waits could not block the run. With two it
  // stays closed, and run_tests has to throw while b_waits, if started, is still held.
  if (GetParam() == 1) release.open();
  EXPECT_THROW(harness::run_tests(RunOptions{}, table, writer, GetParam()), harness::IoError);
  // Whether b_waits started is not checked, since that depends on the thread count.
  EXPECT_EQ(std::count(writer.events.begin(), writer.events.end(), "start c_passes"), 0);
  EXPECT_EQ(std::count(writer.events.begin(), writer.events.end(), "finish"), 0);
  // Must come before the wait below, which would otherwise be waiting for a test still held at the
  // gate.
  release.open();
  EXPECT_TRUE(harness_test::wait_for_detached_tests());
}

// The parameter is the last argument of run_tests, and the instances are named N1 and N2.
INSTANTIATE_TEST_SUITE_P(Threads, WriterFailure, ::testing::Values(1u, 2u),
                         [](const auto& info) { return "N" + std::to_string(info.param); });

}  // namespace
