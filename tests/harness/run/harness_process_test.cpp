// Runs the fixture executable as a child for what ends a harness process: exit statuses, an
// unwritable standard output, the log file, an uncatchable failure, and the backtrace part of
// failure reports.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/file.hpp"
#include "platform/process.hpp"
#include "platform/temp_dir.hpp"
#include "tests/support/files.hpp"

namespace {

struct ChildRun {
  platform::ExitStatus status;
  std::string out;
  std::string err;
};

// Runs the fixture through /bin/sh with `redirect` applied to its standard output, with the
// variables in `env`, and with BACKTRACE removed unless `env` sets it.
ChildRun run_fixture(const std::vector<std::string>& args, const std::string& redirect = "",
                     const std::vector<std::pair<std::string, std::string>>& env = {}) {
  platform::Command command("/bin/sh");
  command.arg("-c").arg("unset BACKTRACE; for v in \"$@\"; do export \"$v\"; done; exec \"$0\" "
                        "$FIXTURE_ARGS " + redirect);
  command.arg(FIXTURE_EXE);
  for (const auto& [name, value] : env) command.arg(name + "=" + value);
  std::string joined;
  for (const auto& arg : args) joined += (joined.empty() ? "" : " ") + arg;
  command.env("FIXTURE_ARGS", joined);
  const platform::ProcessResult result = command.run();
  return ChildRun{result.status, result.out.str(), result.err.str()};
}

std::size_t count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

const std::string NOTE = "note: run with `BACKTRACE=1` environment variable to display a backtrace\n";

TEST(HarnessProcess, ExitStatusIsZeroWhenAllPassAnd101WhenOneFails) {
  const ChildRun passing = run_fixture({"passes"});
  EXPECT_EQ(passing.status.code, 0) << passing.out << passing.err;
  EXPECT_NE(passing.out.find("test passes ... ok\n"), std::string::npos) << passing.out;

  const ChildRun failing = run_fixture({"passes", "fails_first"});
  EXPECT_EQ(failing.status.code, 101) << failing.out << failing.err;
  EXPECT_NE(failing.out.find("test result: FAILED. 1 passed; 1 failed;"), std::string::npos)
      << failing.out;
}

struct BrokenStdout {
  const char* label;
  const char* redirect;
  const char* error;  // the start of the diagnostic on standard error
};

void PrintTo(const BrokenStdout& c, std::ostream* out) { *out << c.label; }

class UnwritableStdout : public ::testing::TestWithParam<BrokenStdout> {};

// The run ends with the I/O error before any test starts (the header is the first write).
TEST_P(UnwritableStdout, EndsTheRunWithTheIoErrorAndStatus101) {
  const ChildRun run = run_fixture({"passes"}, GetParam().redirect);
  EXPECT_EQ(run.status.code, 101) << run.err;
  EXPECT_EQ(run.err.rfind(GetParam().error, 0), 0u) << run.err;
  EXPECT_EQ(count(run.err, "\n"), 1u) << run.err;
  EXPECT_EQ(run.err.find("BODY RAN"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, UnwritableStdout,
    ::testing::Values(
        BrokenStdout{"Full", ">/dev/full",
                     "error: io error when listing tests: Os { code: 28, kind: StorageFull, "
                     "message: \"No space left on device\" }\n"},
        BrokenStdout{"Closed", ">&-", "error: io error when listing tests: Os { code: 9, "}),
    [](const auto& info) { return std::string(info.param.label); });

// The log file from the command line: one line per result before the report, or, when it cannot
// be created, the I/O error line and no test run.
TEST(HarnessProcess, LogFileFromTheCommandLine) {
  const platform::TempDir temp = platform::TempDir::create(".harness-log-");
  const std::string dir = temp.path().string();
  const std::string log = dir + "/run.log";

  const ChildRun run = run_fixture({"--test-threads", "1", "--logfile", log, "passes", "fails_first"});
  EXPECT_EQ(run.status.code, 101) << run.err;
  EXPECT_EQ(test_support::read_file(log), "failed fails_first\nok passes\n");

  const ChildRun missing = run_fixture({"--logfile", dir + "/missing/run.log", "passes"});
  EXPECT_EQ(missing.status.code, 101);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err,
            "warning: `--logfile` is deprecated"
            "error: io error when listing tests: Os { code: 2, kind: NotFound, message: \"No such file or "
            "directory\" }\n");
}

// The log file is the harness's own: a process that a test starts does not inherit it.
TEST(HarnessProcess, ChildProcessesOfATestDoNotInheritTheLogFile) {
  const platform::TempDir dir = platform::TempDir::create(".harness-log-");
  const std::string log = (dir.path() / "inherit.log").string();
  const ChildRun run = run_fixture({"--no-capture", "--logfile", log, "lists_child_descriptors"});
  EXPECT_EQ(run.status.code, 0) << run.err;
  EXPECT_NE(run.out.find(" 0 -> "), std::string::npos) << "no listing:\n" << run.out;
  EXPECT_EQ(run.out.find(log), std::string::npos) << run.out;
}

// A FIFO nobody reads as the log file: the run ends at once with the I/O error line, where
// opening it would otherwise wait for a reader forever (`timeout` turns that wait into status
// 124). With a reader the FIFO takes the log lines.
TEST(HarnessProcess, LogFileOnAFifo) {
  const platform::TempDir dir = platform::TempDir::create(".harness-log-");
  const std::string fifo = (dir.path() / "log.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto run_with_log = [&] {
    return platform::Command("timeout").arg("20").arg(FIXTURE_EXE).arg("--logfile").arg(fifo).arg("passes").run();
  };

  const platform::ProcessResult unread = run_with_log();
  EXPECT_EQ(unread.status.code, 101) << unread.status.debug();
  EXPECT_EQ(unread.out.str(), "");
  EXPECT_EQ(unread.err.str(),
            "warning: `--logfile` is deprecated"
            "error: io error when listing tests: Os { code: 6, kind: Uncategorized, message: \"No such "
            "device or address\" }\n");

  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const platform::ProcessResult read_run = run_with_log();
  EXPECT_EQ(read_run.status.code, 0) << read_run.status.debug() << read_run.err.str();
  char lines[64] = {};
  EXPECT_EQ(::read(reader, lines, sizeof lines - 1), 10) << lines;
  EXPECT_STREQ(lines, "ok passes\n");
  ::close(reader);
}

// A failure no test can catch (std::terminate) is the crash of its test: the run reports it, with
// the output the test captured and the reason, in its report and nowhere else, whether the run
// then stops (ending by SIGABRT) or goes on (ending as any failed run).
TEST(HarnessProcess, UncatchableFailureIsReportedWithTheCapturedOutput) {
  const struct {
    const char* policy;
    std::optional<int> signal;
    std::optional<int> code;
  } cases[] = {{"stop", SIGABRT, std::nullopt}, {"continue", std::nullopt, 101}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.policy);
    const ChildRun run = run_fixture({"terminates"}, "", {{"HARNESS_ON_CRASH", c.policy}});
    EXPECT_EQ(run.status.signal, c.signal) << run.status.debug() << run.err;
    EXPECT_EQ(run.status.code, c.code) << run.status.debug() << run.err;
    EXPECT_EQ(run.out.rfind("\nrunning 1 test\ntest terminates ... FAILED\n", 0), 0U) << run.out;
    EXPECT_EQ(count(run.out, "output before the end\n"), 1U) << run.out;
    EXPECT_NE(run.out.find("---- terminates stdout ----\noutput before the end\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("note: ended the process: std::terminate was called: an exception of type "
                           "`std::runtime_error` was not caught: thrown through noexcept\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("test result: FAILED. 0 passed; 1 failed;"), std::string::npos) << run.out;
  }
}

// A long failure message, which the captured output shares with the failure instead of copying,
// is in the report of the crash once, in its place: after the test's result line.
TEST(HarnessProcess, UncatchableLongFailureIsInTheReportOnce) {
  const ChildRun run = run_fixture({"long_failure_through_noexcept"});
  EXPECT_EQ(run.status.code, 101) << run.status.debug() << run.err;
  const std::string head = "output before the long failure\n\nthread 'long_failure_through_noexcept' (";
  const std::string message = ":\n" + ("long failure " + std::string(100 * 1024, 'l')) + " end of the long failure\n";
  const std::size_t result = run.out.find("test long_failure_through_noexcept ... FAILED\n");
  ASSERT_NE(result, std::string::npos) << run.out.substr(0, 1000);
  EXPECT_EQ(count(run.out, head), 1U) << run.out.substr(0, 1000);
  const std::size_t crash = run.out.find(head);
  EXPECT_GT(crash, result) << run.out.substr(0, 1000);
  EXPECT_EQ(count(run.out, message), 1U) << "not in the report of the crash, or more than once";
  EXPECT_GT(run.out.find(message), crash);
}

struct NoteCase {
  const char* label;
  const char* threads;
  const char* backtrace;  // nullptr: BACKTRACE unset
};

void PrintTo(const NoteCase& c, std::ostream* out) { *out << c.label; }

class BacktraceNote : public ::testing::TestWithParam<NoteCase> {};

// Whatever order the failures come in, only the first report of the process carries the note.
TEST_P(BacktraceNote, OnlyTheFirstReportOfTheProcessCarriesIt) {
  std::vector<std::pair<std::string, std::string>> env{{"TEST_THREADS", GetParam().threads}};
  if (GetParam().backtrace != nullptr) env.emplace_back("BACKTRACE", GetParam().backtrace);
  const ChildRun run = run_fixture({"fails"}, "", env);
  EXPECT_EQ(run.status.code, 101);
  EXPECT_EQ(count(run.out, NOTE), 1u) << run.out;
  // The note closes the report of whichever test failed first, which with two threads may be any.
  int reports_with_note = 0;
  for (const char* message : {"first failure\n", "anonymous failure\n", "inlined failure\n", "second failure\n"}) {
    if (run.out.find(message + NOTE) != std::string::npos) ++reports_with_note;
  }
  EXPECT_EQ(reports_with_note, 1) << run.out;
  // With one thread the first test's report is written first.
  if (std::string(GetParam().threads) == "1") {
    EXPECT_NE(run.out.find("first failure\n" + NOTE), std::string::npos) << run.out;
  }
  EXPECT_EQ(run.out.find("stack backtrace:"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Runs, BacktraceNote,
                         ::testing::Values(NoteCase{"UnsetOneThread", "1", nullptr},
                                           NoteCase{"UnsetTwoThreads", "2", nullptr},
                                           NoteCase{"ZeroOneThread", "1", "0"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(HarnessProcess, ShortBacktraceNamesTheTestFunctionButNotTheReporting) {
  const ChildRun run = run_fixture({"fails_first"}, "", {{"BACKTRACE", "1"}});
  EXPECT_EQ(run.status.code, 101);
  const std::size_t trace = run.out.find("first failure\nstack backtrace:\n   0: ");
  ASSERT_NE(trace, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("fixture::fails_first", trace), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("harness::fail(", trace), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("harness::run_test(", trace), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("run with `BACKTRACE=full` for a verbose backtrace."), std::string::npos);
  EXPECT_EQ(run.out.find(NOTE), std::string::npos) << run.out;
}

TEST(HarnessProcess, FullBacktraceShowsEveryFrameWithAddresses) {
  const ChildRun run = run_fixture({"fails_first"}, "", {{"BACKTRACE", "full"}});
  EXPECT_EQ(run.status.code, 101);
  const std::size_t trace = run.out.find("first failure\nstack backtrace:\n   0: 0x");
  ASSERT_NE(trace, std::string::npos) << run.out;
  for (const char* frame : {"harness::fail(", "fixture::fails_first", "harness::run_test("}) {
    EXPECT_NE(run.out.find(frame, trace), std::string::npos) << frame << "\n" << run.out;
  }
  EXPECT_EQ(run.out.find("for a verbose backtrace"), std::string::npos) << run.out;
}

// A crash is told apart from a normal end by the file that TEST_PREMATURE_EXIT_FILE names: the
// crashed process leaves it, a run that ends as it should (here a failed one) removes it.
// A run starts its watcher only as it first needs one: the test sees no child process of the run
// until it makes a temporary directory, and the watcher then.
TEST(HarnessProcess, WatcherStartsWithTheFirstTemporaryDirectory) {
  const ChildRun run = run_fixture({"--exact", "children_around_first_temp_dir", "--show-output"});
  EXPECT_EQ(run.status.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("before:\nafter: watcher\n"), std::string::npos) << run.out;
}

TEST(HarnessProcess, CrashLeavesThePrematureExitFile) {
  const platform::TempDir tmp = platform::TempDir::create(".premature");
  const std::string marker = (tmp.path() / "test.exited_prematurely").string();
  const ChildRun crashed = run_fixture({"--exact", "crashes_segv"}, "",
                                      {{"TEST_PREMATURE_EXIT_FILE", marker}, {"HARNESS_ON_CRASH", "stop"}});
  EXPECT_EQ(crashed.status.signal, SIGSEGV) << crashed.status.debug() << crashed.err;
  EXPECT_TRUE(std::filesystem::exists(marker));

  // A run that goes on after the crash ends as it should: the file goes.
  const ChildRun went_on = run_fixture({"--exact", "crashes_segv"}, "", {{"TEST_PREMATURE_EXIT_FILE", marker}});
  EXPECT_EQ(went_on.status.code, 101) << went_on.status.debug() << went_on.err;
  EXPECT_FALSE(std::filesystem::exists(marker));
  ASSERT_TRUE(platform::touch_file(marker) == std::error_code{});

  const ChildRun failed = run_fixture({"--exact", "fails_first"}, "", {{"TEST_PREMATURE_EXIT_FILE", marker}});
  EXPECT_EQ(failed.status.code, 101) << failed.status.debug() << failed.err;
  EXPECT_FALSE(std::filesystem::exists(marker));
}

}  // namespace
