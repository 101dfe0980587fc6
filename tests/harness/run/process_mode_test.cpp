// A run whose tests run each in a process of its own reads as the same run on threads: ignored
// tests run when asked for, output and failure reports without capture go where a test on a
// thread sends them, the note on backtraces appears once, and the system shows each test's name
// for its threads. Every case runs in both modes, against the process-mode fixture.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/program_run.hpp"
#include "tests/support/report_checks.hpp"

namespace {

using test_support::EnvList;
using test_support::ProgramRun;

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++count;
  return count;
}

// `text` without every whole line that equals one of `lines`.
std::string without_lines(std::string text, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    for (std::size_t at = text.find(line + "\n"); at != std::string::npos; at = text.find(line + "\n", at)) {
      text.erase(at, line.size() + 1);
    }
  }
  return text;
}

struct Mode {
  const char* name;
  EnvList env;
};

const Mode MODES[] = {{"thread mode", {}}, {"process mode", {{"HARNESS_ISOLATION", "process"}}}};

// TOOLCHAIN_BOOTSTRAP opens --format.
ProgramRun run(const Mode& mode, std::vector<std::string> args, const EnvList& more = {}) {
  args.insert(args.begin(), {"--color", "never"});
  EnvList env = {{"BACKTRACE", "0"}, {"TOOLCHAIN_BOOTSTRAP", "1"}};
  env.insert(env.end(), mode.env.begin(), mode.env.end());
  env.insert(env.end(), more.begin(), more.end());
  return test_support::run_program(PROCESS_MODE_FIXTURE_EXE, args, env);
}

const char* const FAILURES[] = {"fails_side_by_side::first", "fails_side_by_side::second",
                                "fails_side_by_side::third"};

// An ignored test asked for runs, in its own process as on a thread; the isolated one in thread
// mode too.
TEST(ProcessMode, IgnoredTestsRunWhenAskedFor) {
  for (const Mode& mode : MODES) {
    for (const char* asked : {"--ignored", "--include-ignored"}) {
      SCOPED_TRACE(std::string(mode.name) + ", " + asked);
      const ProgramRun r = run(mode, {asked, "--show-output", "ignored_"});
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      for (const char* test : {"ignored_until_asked", "ignored_and_isolated"}) {
        EXPECT_TRUE(contains(r.out, "test " + std::string(test) + " ... ok\n")) << r.out;
      }
      EXPECT_TRUE(contains(r.out, "the ignored test ran\n")) << r.out;
      EXPECT_TRUE(contains(r.out, "the ignored isolated test ran\n")) << r.out;
      EXPECT_TRUE(contains(r.out, "test result: ok. 2 passed; 0 failed; 0 ignored;")) << r.out;
    }
  }
}

// Without capture a test writes to the run's standard output and standard error as it goes, and
// its failure report goes to standard error whole: none of it lands inside the report's own text.
// Standard output is the report with the tests' own lines among its lines, whatever the format;
// TEST_NOCAPTURE asks for it as --no-capture does.
TEST(ProcessMode, WithoutCaptureOutputAndReportsGoWhereThreadModeSendsThem) {
  const std::vector<std::string> own_lines = {"output of first", "output of second", "output of third",
                                              "output of a passing test"};
  for (const Mode& mode : MODES) {
    for (const char* format : {"pretty", "terse", "json", "junit"}) {
      const std::string format_name = format;
      const bool by_variable = format_name == "terse" || format_name == "junit";
      SCOPED_TRACE(std::string(mode.name) + ", " + format + (by_variable ? ", TEST_NOCAPTURE" : ", --no-capture"));
      std::vector<std::string> args = {"-Z", "unstable-options", "--format", format, "--test-threads", "4",
                                       "fails_side_by_side", "passes_with_output"};
      if (!by_variable) args.push_back("--no-capture");
      const ProgramRun r = run(mode, args, by_variable ? EnvList{{"TEST_NOCAPTURE", "1"}} : EnvList{});
      EXPECT_EQ(r.status, 101) << r.out << r.err;
      for (const std::string& line : own_lines) EXPECT_EQ(count_of(r.out, line + "\n"), 1U) << line << "\n" << r.out;
      const std::string report = without_lines(r.out, own_lines);
      EXPECT_FALSE(contains(report, "output of")) << r.out;
      EXPECT_FALSE(contains(r.out, "panicked")) << r.out;
      EXPECT_FALSE(contains(r.out, "note: run with")) << r.out;
      for (const char* test : FAILURES) {
        const std::string which = std::string(test).substr(std::string("fails_side_by_side::").size());
        EXPECT_TRUE(contains(r.err, "error output of " + which + "\n")) << r.err;
        EXPECT_TRUE(contains(r.err, "\nthread '" + std::string(test) + "' (")) << r.err;
        EXPECT_TRUE(contains(r.err, ":\n" + which + " failed\n")) << r.err;
      }
      if (format_name == "pretty") {
        for (const char* test : FAILURES) EXPECT_TRUE(contains(report, "test " + std::string(test) + " ... FAILED\n"));
        EXPECT_TRUE(contains(report, "test passes_with_output ... ok\n")) << report;
      } else if (format_name == "terse") {
        EXPECT_TRUE(contains(report, "test result: FAILED. 1 passed; 3 failed;")) << report;
      } else if (format_name == "json") {
        // Every line parses (a failure report in the stream would not), and the failures are there.
        std::size_t failed = 0;
        for (const auto& event : report_checks::parse_json_lines(report)) {
          if (event.value("type", "") == "test" && event.value("event", "") == "failed") ++failed;
        }
        EXPECT_EQ(failed, 3U) << report;
      } else if (report_checks::host_validators_available()) {
        EXPECT_TRUE(report_checks::well_formed_xml(report)) << report;
      }
    }
  }
}

// Three tests fail at the same time: the note on backtraces comes once, with whichever report is
// first, whether the reports go to the report's failures section or to standard error.
TEST(ProcessMode, TheBacktraceNoteComesOncePerRun) {
  const std::string note = "note: run with `BACKTRACE=1` environment variable to display a backtrace\n";
  for (const Mode& mode : MODES) {
    for (const bool captured : {true, false}) {
      SCOPED_TRACE(std::string(mode.name) + (captured ? ", captured" : ", without capture"));
      std::vector<std::string> args = {"--test-threads", "3", "fails_side_by_side"};
      if (!captured) args.push_back("--no-capture");
      const ProgramRun r = run(mode, args);
      EXPECT_EQ(r.status, 101) << r.out << r.err;
      EXPECT_EQ(count_of(r.out + r.err, note), 1U) << r.out << r.err;
      // Right under a failure's message, as on a thread.
      const std::string& reports = captured ? r.out : r.err;
      EXPECT_TRUE(contains(reports, " failed\n" + note)) << reports;
    }
  }
}

// The test's thread and the reader threads of a child it runs carry the test's name from its
// start, also on a worker that ran another test just before.
TEST(ProcessMode, ThreadsCarryTheirTestsName) {
  for (const Mode& mode : MODES) {
    SCOPED_TRACE(mode.name);
    const ProgramRun r = run(mode, {"--test-threads", "1", "--exact", "passes_with_output", "thread_names"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "test thread_names ... ok\n")) << r.out;
  }
}

}  // namespace
