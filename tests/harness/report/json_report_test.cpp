// The JSON report: string escaping, the duration form and the exact line of every event.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "harness/core/text.hpp"
#include "harness/report/duration_text.hpp"
#include "harness/report/json_text.hpp"
#include "harness/report/json_writer.hpp"
#include "tests/support/report_checks.hpp"
#include "tests/support/synthetic.hpp"

namespace harness {
namespace {

using namespace std::chrono_literals;
using harness_test::named_entry;

TEST(EscapeJsonString, EscapesQuotesBackslashesAndEveryControlCharacter) {
  // The text is a std::string and not a char pointer so that a case can hold a NUL byte. The
  // control character case passes its length, 5, because a constructor that looks for the end
  // would stop at the leading \x00 and test an empty string.
  const struct {
    std::string text;
    std::string escaped;
  } cases[] = {
      {"say \"hi\"\x1b[0m \xC3\xA9t\xC3\xA9", "say \\\"hi\\\"\\u001b[0m \xC3\xA9t\xC3\xA9"},
      {"a\\b/c", "a\\\\b/c"},
      {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
      {std::string("\x00\x01\x0b\x1f\x7f", 5), "\\u0000\\u0001\\u000b\\u001f\\u007f"},
      {"\x20~\x80\xff", "\x20~\x80\xff"},  // bytes from 0x80 up are copied as they are
  };
  for (const auto& c : cases) EXPECT_EQ(escape_json_string(c.text), c.escaped) << c.text;
}

TEST(DurationSeconds, ShortestRoundTripDecimalWithoutExponent) {
  // The values cover what default floating-point formatting gets wrong: 12us could come out as
  // 1.2e-05 and 100000s as 1e+05, where the report needs plain decimals. Duration(123456789) reads
  // as 0.123456789, so one count is a nanosecond, and trailing zeros are dropped: 1500ms is 1.5.
  const struct {
    Duration duration;
    const char* text;
  } cases[] = {
      {0ns, "0"},
      {2s, "2"},
      {1500ms, "1.5"},
      {12us, "0.000012"},
      {1ns, "0.000000001"},
      {3s + 1ns, "3.000000001"},
      {100000s, "100000"},
      {Duration(123456789), "0.123456789"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_duration_seconds(c.duration), c.text) << c.duration.count();
}

// Records every write separately, so that a line written in pieces is seen.
class WriteLog final : public OutputStream {
 public:
  // Each call adds one element, and the bytes are copied into a string of its own, so the view may
  // end with the call. Joining the elements gives the stream's text; counting them gives the
  // number of writes.
  void write(std::string_view bytes) override { writes.emplace_back(bytes); }
  std::vector<std::string> writes;
};

// The line is kept without its line feed, which the tests add themselves. It serves twice: as the
// exact text expected from the writer and as input for the parser and the schema check.
struct EventCase {
  const char* what;
  std::function<void(JsonReportWriter&)> event;
  std::string line;
  bool show_output = false;  // the writer shows passing tests' output (--show-output)
};

// The entries that the lambdas name directly are static because those lambdas outlive this call: a
// static needs no capture and is still there when the event runs. The tallies are locals, so the
// lambdas that use them copy them.
std::vector<EventCase> event_cases() {
  static const TestEntry plain = named_entry("stdin_body_accepted");
  static const TestEntry odd = named_entry("odd \"name\"\x1b \xC3\xA9");
  static TestEntry ignored_with_message = [] {
    TestEntry e = named_entry("slow");
    e.ignore = true;
    e.has_ignore_message = true;
    e.ignore_message = "needs \"network\"";
    return e;
  }();
  // An ignored test with no message set: the expected line still has an "ignore_message" member,
  // empty. The backslashes in the path are there to be escaped in "source_path".
  static TestEntry listed = [] {
    TestEntry e = named_entry("a_test");
    e.ignore = true;
    e.source_file = "tests\\win\\suite.cpp";
    e.start_line = 7;
    e.start_col = 6;
    e.end_line = 7;
    e.end_col = 12;
    return e;
  }();
  // With exec_time set, the suite line ends in "exec_time": 1.5. The failed tally below leaves it
  // unset, and its line has no such member.
  RunTally finished_ok;
  finished_ok.passed = 3;
  finished_ok.exec_time = 1500ms;
  RunTally finished_failed;
  finished_failed.passed = 1;
  finished_failed.failed = 2;
  finished_failed.ignored = 1;
  finished_failed.filtered_out = 4;

  // Builds an event that reports one finished test. The returned lambda captures by copy, since
  // the parameters are gone by the time it runs, and it copies the output again on each call, so
  // that the event could be run more than once.
  const auto result = [](const TestEntry& e, TestOutcome outcome, std::optional<Duration> time,
                         std::string output) {
    return [=](JsonReportWriter& w) { w.test_result(harness::FinishedTest{e, outcome, time, std::string(output)}, RunTally{}); };
  };
  // The order matters: EveryEventParsesAndMatchesTheSchema picks lines by position, counted from
  // 0: 3 is the escaped name, 9 the invalid UTF-8 and 17 the discovered test. A case added before
  // one of these shifts the numbers there.
  return {
      {"suite started", [](auto& w) { w.run_start(3, std::nullopt); },
       R"({ "type": "suite", "event": "started", "test_count": 3 })"},
      {"suite started, shuffled", [](auto& w) { w.run_start(0, 42); },
       R"({ "type": "suite", "event": "started", "test_count": 0, "shuffle_seed": 42 })"},
      {"test started", [](auto& w) { w.test_start(plain); },
       R"({ "type": "test", "event": "started", "name": "stdin_body_accepted" })"},
      {"escaped name", [](auto& w) { w.test_start(odd); },
       "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"odd \\\"name\\\"\\u001b \xC3\xA9\" }"},
      {"timeout", [](auto& w) { w.test_timeout(plain); },
       R"({ "type": "test", "event": "timeout", "name": "stdin_body_accepted" })"},
      {"ok, output not shown", result(plain, TestOutcome::ok(), std::nullopt, "printed\n"),
       R"({ "type": "test", "name": "stdin_body_accepted", "event": "ok" })"},
      {"ok, output shown", result(plain, TestOutcome::ok(), 2s, "printed\n"),
       R"({ "type": "test", "name": "stdin_body_accepted", "event": "ok", "exec_time": 2, "stdout": "printed\n" })", true},
      {"ok, nothing printed, shown", result(plain, TestOutcome::ok(), std::nullopt, ""),
       R"({ "type": "test", "name": "stdin_body_accepted", "event": "ok" })", true},
      {"failed, nothing printed", result(plain, TestOutcome::failed(), std::nullopt, ""),
       R"({ "type": "test", "name": "stdin_body_accepted", "event": "failed" })"},
      {"failed with invalid UTF-8", result(plain, TestOutcome::failed(), 0ns, "bad \xff\tend"),
       "{ \"type\": \"test\", \"name\": \"stdin_body_accepted\", \"event\": \"failed\", \"exec_time\": 0, "
       "\"stdout\": \"bad \xEF\xBF\xBD\\tend\" }"},
      {"failed with message",
       result(plain, TestOutcome::failed_with_message("test did not panic as expected"), std::nullopt, "x"),
       R"({ "type": "test", "name": "stdin_body_accepted", "event": "failed", "stdout": "x", "message": "test did not panic as expected" })"},
      {"ignored with message", result(ignored_with_message, TestOutcome::ignored(), std::nullopt, ""),
       R"({ "type": "test", "name": "slow", "event": "ignored", "message": "needs \"network\"" })"},
      {"ignored without message", result(plain, TestOutcome::ignored(), std::nullopt, ""),
       R"({ "type": "test", "name": "stdin_body_accepted", "event": "ignored" })"},
      {"time limit exceeded", result(plain, TestOutcome::time_limit_exceeded(), 1500ms, "slow\n"),
       R"({ "type": "test", "name": "stdin_body_accepted", "event": "failed", "exec_time": 1.5, "stdout": "slow\n", "reason": "time limit exceeded" })"},
      {"suite ok", [=](auto& w) { w.run_finish(finished_ok, RunResults{}); },
       R"({ "type": "suite", "event": "ok", "passed": 3, "failed": 0, "ignored": 0, "measured": 0, "filtered_out": 0, "exec_time": 1.5 })"},
      {"suite failed", [=](auto& w) { w.run_finish(finished_failed, RunResults{}); },
       R"({ "type": "suite", "event": "failed", "passed": 1, "failed": 2, "ignored": 1, "measured": 0, "filtered_out": 4 })"},
      {"discovery", [](auto& w) { w.listing_start(); }, R"({ "type": "suite", "event": "discovery" })"},
      {"discovered", [](auto& w) { w.test_listed(listed, "test"); },
       R"({ "type": "test", "event": "discovered", "name": "a_test", "ignore": true, "ignore_message": "", )"
       R"("source_path": "tests\\win\\suite.cpp", "start_line": 7, "start_col": 6, "end_line": 7, "end_col": 12 })"},
      {"completed", [](auto& w) { w.listing_finish(ListingTally{5, 2}); },
       R"({ "type": "suite", "event": "completed", "tests": 5, "benchmarks": 0, "total": 5, "ignored": 2 })"},
  };
}

// Each event is one exact line, written at once; a test's output goes in pieces, streamed (below).
TEST(JsonReportWriter, WritesEachEventAsOneExactLine) {
  for (const EventCase& c : event_cases()) {
    auto log = std::make_unique<WriteLog>();
    // The pointer is taken before the log moves into the writer, which owns it from then on. It is
    // good only while the writer lives, so the checks stay inside the loop body.
    WriteLog* writes = log.get();
    JsonReportWriter writer(std::move(log), JsonReportOptions{.show_output = c.show_output});
    c.event(writer);
    std::string joined;
    for (const std::string& piece : writes->writes) joined += piece;
    EXPECT_EQ(joined, c.line + "\n") << c.what;
    // The joined text cannot show how it was cut up, so the number of writes is checked apart.
    // Cases whose line carries a "stdout" member are exempt, as output may go in pieces; for the
    // rest one write must hold the whole line, line feed included.
    if (c.line.find("\"stdout\"") == std::string::npos) {
      EXPECT_EQ(writes->writes.size(), 1u) << c.what;
    }
  }
}

// A long output is decoded and escaped a piece at a time, never whole, and the line reads as if it
// were not: characters and invalid sequences that straddle the pieces' ends come out the same.
TEST(JsonReportWriter, LongOutputIsStreamedInPiecesWithTheSameBytes) {
  std::string output;
  const std::string units[] = {"a", "\xC3\xA9", "\xE2\x9C\x93", "\xF0\x9F\x98\x80", "\xE2\x9C", "\xFF", "\x80\x80",
                               std::string("\0", 1), "\"", "\n"};
  // The index mixes the units so that neighbours vary. i * 7 alone would repeat after 10 units;
  // with i / 3 added the pattern runs 0, 7, 4, 2, 9, 6, 4, 1, 8, 6, 3, 0, 8, 5, 2 and repeats
  // after 15, with all ten units in it. Units of one to four bytes make piece ends likely to fall
  // inside a sequence.
  for (std::size_t i = 0; output.size() < 300 * 1024; ++i) output += units[(i * 7 + i / 3) % std::size(units)];
  auto log = std::make_unique<WriteLog>();
  WriteLog* writes = log.get();
  JsonReportWriter writer(std::move(log));
  RunTally tally;
  // The output is written although no option asks for it, because the test failed.
  writer.test_result(harness::FinishedTest{harness::TestEntry{.name = "long"}, TestOutcome::failed(), std::nullopt, output},
                     tally);
  std::string joined;
  std::size_t largest = 0;
  for (const std::string& piece : writes->writes) {
    joined += piece;
    largest = std::max(largest, piece.size());
  }
  EXPECT_GT(writes->writes.size(), 4u);
  EXPECT_LT(largest, 64u * 1024 * 6 + 64);  // one piece of input, escaped at worst
  // The reference decodes and escapes the whole output in one go, so a sequence broken at the end
  // of a piece would show up as a difference here.
  EXPECT_EQ(joined, "{ \"type\": \"test\", \"name\": \"long\", \"event\": \"failed\", \"stdout\": \"" +
                        harness::escape_json_string(harness::decode_utf8_lossy(output)) + "\" }\n");
}

TEST(JsonReportWriter, EveryEventParsesAndMatchesTheSchema) {
  std::string stream;
  // The stream is made from the expected lines, not from a writer. WritesEachEventAsOneExactLine
  // ties the two together, so a changed line has to pass both tests.
  for (const EventCase& c : event_cases()) stream += c.line + "\n";
  const auto lines = report_checks::parse_json_lines(stream);
  // This must stop the test on a mismatch, since the checks below index into the lines.
  ASSERT_EQ(lines.size(), event_cases().size());
  // The parser reads the escaped name and output back to the original text.
  EXPECT_EQ(lines[3]["name"], "odd \"name\"\x1b \xC3\xA9");
  EXPECT_EQ(lines[9]["stdout"], "bad \xEF\xBF\xBD\tend");
  EXPECT_EQ(lines[17]["source_path"], "tests\\win\\suite.cpp");
  if (report_checks::host_validators_available()) {
    EXPECT_TRUE(report_checks::valid_json_events(stream));
  }
}

// The result depends on the tally's failed count: 2 passed and 0 failed gives true, and raising
// failed to 1 gives false while passed stays at 2.
TEST(JsonReportWriter, RunFinishTellsWhetherAnyTestFailed) {
  JsonReportWriter writer(std::make_unique<StringStream>());
  RunTally tally;
  tally.passed = 2;
  EXPECT_TRUE(writer.run_finish(tally, RunResults{}));
  tally.failed = 1;
  EXPECT_FALSE(writer.run_finish(tally, RunResults{}));
}

TEST(JsonEventSchema, RejectsMalformedEvents) {
  if (!report_checks::host_validators_available()) GTEST_SKIP() << report_checks::NO_HOST_VALIDATORS;
  // Four cases carry no remark: a reason on a test that is ok, an ok suite with 1 failed, a
  // negative test count, and a benchmark count of 1. In the last one the total, 2, matches 1 + 1,
  // so the sum is not what gets it rejected.
  const char* bad[] = {
      R"({ "type": "test", "event": "started" })",                                  // no name
      R"({ "type": "test", "event": "started", "name": "a", "extra": 1 })",         // unknown member
      R"({ "type": "test", "name": "a", "event": "passed" })",                      // unknown event
      R"({ "type": "test", "name": "a", "event": "ok", "reason": "time limit exceeded" })",
      R"({ "type": "suite", "event": "ok", "passed": 0, "failed": 1, "ignored": 0, "measured": 0, "filtered_out": 0 })",
      R"({ "type": "suite", "event": "started", "test_count": -1 })",
      R"({ "type": "suite", "event": "completed", "tests": 1, "benchmarks": 1, "total": 2, "ignored": 0 })",
      R"({ "type": "suite", "event": "started", "test_count": 1)",                  // not JSON
  };
  std::string stream;
  for (const char* line : bad) stream += std::string(line) + "\n";
  const auto verdict = report_checks::validate_json_events(stream);
  EXPECT_FALSE(verdict.all_valid);
  // all_valid is false as soon as one line is bad, so each line's own verdict is looked up too.
  // The report numbers lines from 1, hence the loop's start.
  for (std::size_t i = 1; i <= std::size(bad); ++i) {
    EXPECT_NE(verdict.report.find("line " + std::to_string(i) + ": invalid"), std::string::npos)
        << "line " << i << " accepted:\n" << verdict.report;
  }
}

}  // namespace
}  // namespace harness
