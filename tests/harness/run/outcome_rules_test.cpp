// How the way a body ends becomes an outcome: every should-panic mode, the failure values, the
// termination status adapter and the time check.

#include <gtest/gtest.h>

#include <stdexcept>
#include <ostream>
#include <string>
#include <vector>

#include "harness/check.hpp"
#include "harness/report/log_file.hpp"
#include "harness/run/execution.hpp"
#include "tests/support/recording_writer.hpp"
#include "tests/support/synthetic.hpp"

namespace {

using harness::ShouldPanicMode;
using harness::TestOutcome;
using namespace std::chrono_literals;

// Thrown as a value that holds no text. The row text_widget expects its name, unnamed namespace
// included, spelled out in the message, so renaming or moving this type changes that row's
// expected text.
struct Widget {};

void returns() {}
// The text is searched for again in FailedCheckReportNamesThreadAndPosition, which also expects
// the report to name this source file, so this body has to stay in it.
void check_fails() { harness::fail("the check failed"); }
// Holds a tab, quotes, a backslash and a newline so that two rows can tell matching from printing:
// text_contained finds the raw `"q" back` in it, while text_quoted expects the same text with each
// of those characters escaped.
void fails_with_escapes() { harness::fail("tab\there \"q\" back\\slash\nnext"); }
void fails_with_upper() { harness::fail("Alpha"); }
// A body can fail without throwing: a status other than 0 counts as a failure. Under
// yes_with_message its text is matched as "non-zero status code (3)", yet no report reaches the
// captured output.
int status_three() { return 3; }
void throws_int() { throw 42; }
void throws_widget() { throw Widget{}; }
void throws_runtime_error() { throw std::runtime_error("boom from what"); }
void throws_string() { throw std::string("string payload"); }
void throws_c_string() { throw "c string payload"; }

// One way for a body to end, combined with one should-panic mode, and the outcome that must come
// of it. The name is also the key by which the result is looked up after the run, so it has to be
// unique among the rows.
struct OutcomeCase {
  const char* name;
  harness::TestBody body;
  ShouldPanicMode mode;
  // Matched as a case-sensitive substring of the failure's text, and only under yes_with_message;
  // rows of the other modes leave it empty.
  const char* expected;      // the expected panic text
  // When empty, the "did not panic" message ends without a position, as in text_returns;
  // yes_returns sets it and gets " at tests/x.cpp:7:4" appended.
  const char* source_file;
  TestOutcome outcome;
  // Follows from how the body ended and not from the outcome: a failed check or a thrown value is
  // reported even where the mode turns it into a pass, while a plain return or a status writes
  // nothing.
  bool report_in_output;     // a failure report is in the captured output
};

TestOutcome fwm(std::string message) { return TestOutcome::failed_with_message(std::move(message)); }

const std::vector<OutcomeCase>& outcome_cases() {
  using M = ShouldPanicMode;
  // Built once and kept, so the loop that fills the table and the loop that checks the results
  // walk the same rows, and the returned reference stays valid.
  static const std::vector<OutcomeCase> cases = {
      {"returns", harness::test_body<&returns>, M::no, "", "", TestOutcome::ok(), false},
      {"check_fails", harness::test_body<&check_fails>, M::no, "", "", TestOutcome::failed(), true},
      // A failure status is a failure whose text is written nowhere.
      {"status_three", harness::test_body<&status_three>, M::no, "", "", TestOutcome::failed(), false},
      {"throws_int", harness::test_body<&throws_int>, M::no, "", "", TestOutcome::failed(), true},
      {"yes_check_fails", harness::test_body<&check_fails>, M::yes, "", "", TestOutcome::ok(), true},
      {"yes_throws_int", harness::test_body<&throws_int>, M::yes, "", "", TestOutcome::ok(), true},
      {"yes_status", harness::test_body<&status_three>, M::yes, "", "", TestOutcome::ok(), false},
      {"yes_returns", harness::test_body<&returns>, M::yes, "", "tests/x.cpp",
       fwm("test did not panic as expected at tests/x.cpp:7:4"), false},
      {"text_returns", harness::test_body<&returns>, M::yes_with_message, "x", "",
       fwm("test did not panic as expected"), false},
      {"text_contained", harness::test_body<&fails_with_escapes>, M::yes_with_message,
       "\"q\" back", "", TestOutcome::ok(), true},
      {"text_case_differs", harness::test_body<&fails_with_upper>, M::yes_with_message, "alpha", "",
       fwm("panic did not contain expected string\n      panic message: \"Alpha\"\n"
           " expected substring: \"alpha\""),
       true},
      {"text_quoted", harness::test_body<&fails_with_escapes>, M::yes_with_message, "x\ty\x01", "",
       fwm("panic did not contain expected string\n"
           "      panic message: \"tab\\there \\\"q\\\" back\\\\slash\\nnext\"\n"
           " expected substring: \"x\\ty\\u{1}\""),
       true},
      {"text_int", harness::test_body<&throws_int>, M::yes_with_message, "x", "",
       fwm("expected panic with string value,\n found non-string value: `int`\n"
           "     expected substring: \"x\""),
       true},
      {"text_widget", harness::test_body<&throws_widget>, M::yes_with_message, "x", "",
       fwm("expected panic with string value,\n found non-string value: "
           "`(anonymous namespace)::Widget`\n     expected substring: \"x\""),
       true},
      {"text_status", harness::test_body<&status_three>, M::yes_with_message,
       "non-zero status code (3)", "", TestOutcome::ok(), false},
      {"text_what", harness::test_body<&throws_runtime_error>, M::yes_with_message, "from what", "",
       TestOutcome::ok(), true},
      {"text_string", harness::test_body<&throws_string>, M::yes_with_message, "string payload", "",
       TestOutcome::ok(), true},
      {"text_c_string", harness::test_body<&throws_c_string>, M::yes_with_message, "c string", "",
       TestOutcome::ok(), true},
  };
  return cases;
}

// Runs all rows as one table in a single run, then looks up each recorded result by its row's name
// and compares kind, message and captured output.
TEST(OutcomeRules, EveryWayABodyEndsGivesItsOutcome) {
  std::vector<harness::TestEntry> table;
  for (const OutcomeCase& c : outcome_cases()) {
    harness::TestEntry entry = harness_test::make_entry(c.name, c.body);
    entry.should_panic = c.mode;
    entry.expected_panic_message = c.expected;
    entry.source_file = c.source_file;
    // Every entry gets the same position, but it shows only in yes_returns, the one row that has a
    // source file: hence the 7:4 in its message.
    entry.start_line = 7;
    entry.start_col = 4;
    table.push_back(entry);
  }
  harness_test::RecordingWriter writer;
  // The run as a whole must report failure, since several rows are meant to fail.
  EXPECT_FALSE(harness::run_tests(harness::RunOptions{}, table, writer, 1));

  for (const OutcomeCase& c : outcome_cases()) {
    SCOPED_TRACE(c.name);
    const harness_test::RecordedResult* result = writer.result(c.name);
    // Ends the test here when a row has no result, because the lines below dereference the
    // pointer.
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(harness_test::kind_name(result->outcome.kind), harness_test::kind_name(c.outcome.kind));
    EXPECT_EQ(result->outcome.message, c.outcome.message);
    const std::string report_start = "\nthread '" + std::string(c.name) + "' (";
    if (c.report_in_output) {
      // Searching backwards from position 0 can match only at the very start, so this checks a
      // prefix: nothing may come before the report in the captured output.
      EXPECT_EQ(result->captured_output.rfind(report_start, 0), 0u) << result->captured_output;
    } else {
      EXPECT_EQ(result->captured_output, "");
    }
  }

  // The run's failures list keeps the message of FailedWithMessage as a note after the output.
  ASSERT_TRUE(writer.finished_results);
  // Without this flag the loop would pass unnoticed if yes_returns were absent from the failures
  // list.
  bool found = false;
  for (const auto& [entry, output] : writer.finished_results->failures) {
    if (entry.name != "yes_returns") continue;
    found = true;
    // The body printed nothing, so the note stands alone here, with no output or line break before
    // it.
    EXPECT_EQ(output, "note: test did not panic as expected at tests/x.cpp:7:4");
  }
  EXPECT_TRUE(found);
}

TEST(OutcomeRules, FailedCheckReportNamesThreadAndPosition) {
  const harness::TestEntry table[] = {harness_test::make_entry("check_fails", harness::test_body<&check_fails>)};
  harness_test::RecordingWriter writer;
  harness::run_tests(harness::RunOptions{}, table, writer, 1);
  ASSERT_EQ(writer.results.size(), 1u);
  const std::string& output = writer.results[0].captured_output;
  // "\nthread 'check_fails' (TID) panicked at tests/harness/run/outcome_rules_test.cpp:LINE:COL:\n..."
  const std::string tail = ") panicked at tests/harness/run/outcome_rules_test.cpp:";
  // The position of the tail marks the end of the thread id, which starts after the 23 characters
  // of "\nthread 'check_fails' (". With the tail at 28, for instance, the id is the 5 characters
  // between.
  const std::size_t at = output.find(tail);
  ASSERT_NE(at, std::string::npos) << output;
  const std::string tid = output.substr(std::string("\nthread 'check_fails' (").size(),
                                        at - std::string("\nthread 'check_fails' (").size());
  EXPECT_FALSE(tid.empty());
  EXPECT_EQ(tid.find_first_not_of("0123456789"), std::string::npos) << tid;
  // Line and column are left unchecked, so that edits above check_fails do not break the test;
  // only the colon and line break after them and the failure text are matched.
  EXPECT_NE(output.find(":\nthe check failed\n", at), std::string::npos) << output;
}

struct TimeCase {
  // Serves as the suffix of the generated test's name, so it must be unique and made of letters,
  // digits and underscores, as GoogleTest requires.
  const char* label;
  harness::TestKind kind;
  harness::Duration exec_time;
  bool ensure_time;
  ShouldPanicMode mode;
  bool body_failed;
  TestOutcome::Kind expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TimeCase; failures then show the label instead of the object's bytes.
void PrintTo(const TimeCase& c, std::ostream* out) { *out << c.label; }

class TimeCheck : public ::testing::TestWithParam<TimeCase> {};

// Hands an invented end and an invented time straight to settle_outcome. No body runs, which is
// why the entry has none and why cases of 120 s cost no waiting.
TEST_P(TimeCheck, CriticalTimeIsReachedAtExactlyItsValue) {
  const TimeCase& c = GetParam();
  harness::TestEntry entry = harness_test::make_entry("timed", nullptr, c.kind);
  entry.should_panic = c.mode;
  harness::BodyEnd end;
  end.failed = c.body_failed;
  // Only a body that failed has a text; for one that returned it stays unset.
  if (c.body_failed) end.text.emplace("failure");
  harness::TimeOptions time;
  time.ensure_time = c.ensure_time;
  EXPECT_EQ(harness_test::kind_name(harness::settle_outcome(entry, end, c.exec_time, time).kind),
            harness_test::kind_name(c.expected));
}

using K = harness::TestKind;
using O = TestOutcome::Kind;
// The limits come from default TimeOptions: 100 ms for unit, 1000 ms for integration and
// doc_example, 120 s for unknown. Reaching the limit is enough to exceed it, and 1000 ms less 1 ns
// still passes, so the time must not be rounded up to whole milliseconds before the comparison.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, TimeCheck,
    ::testing::Values(
        TimeCase{"IntegrationAtCritical", K::integration, 1000ms, true, ShouldPanicMode::no, false, O::TimeLimitExceeded},
        TimeCase{"IntegrationOneMsBelow", K::integration, 999ms, true, ShouldPanicMode::no, false, O::Ok},
        TimeCase{"IntegrationOneNsBelow", K::integration, 1000ms - 1ns, true, ShouldPanicMode::no, false, O::Ok},
        TimeCase{"DocExampleAtCritical", K::doc_example, 1000ms, true, ShouldPanicMode::no, false, O::TimeLimitExceeded},
        TimeCase{"UnitAtCritical", K::unit, 100ms, true, ShouldPanicMode::no, false, O::TimeLimitExceeded},
        TimeCase{"UnitBelow", K::unit, 99ms, true, ShouldPanicMode::no, false, O::Ok},
        TimeCase{"UnknownAtCritical", K::unknown, 120s, true, ShouldPanicMode::no, false, O::TimeLimitExceeded},
        TimeCase{"UnknownBelow", K::unknown, 119s, true, ShouldPanicMode::no, false, O::Ok},
        // Only --report-time: times are measured but never change an outcome.
        TimeCase{"ReportOnly", K::unit, 10s, false, ShouldPanicMode::no, false, O::Ok},
        // Only Ok becomes TimeLimitExceeded; a should-panic test that panicked is Ok first.
        TimeCase{"FailedStaysFailed", K::unit, 10s, true, ShouldPanicMode::no, true, O::Failed},
        TimeCase{"ShouldPanicOkChecked", K::unit, 10s, true, ShouldPanicMode::yes, true, O::TimeLimitExceeded},
        TimeCase{"DidNotPanicStays", K::unit, 10s, true, ShouldPanicMode::yes, false, O::FailedWithMessage}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(OutcomeRules, ThresholdsComeFromTheTimeOptionsOfTheRun) {
  harness::TestEntry entry = harness_test::make_entry("timed", nullptr, K::integration);
  harness::TimeOptions time;
  time.ensure_time = true;
  time.integration = {300ms, 400ms};
  // Only the second value of the pair decides: 399 ms is past the first, 300 ms, and still Ok.
  // Without any time options even 400 ms changes nothing.
  EXPECT_EQ(harness::settle_outcome(entry, {}, 400ms, time).kind, O::TimeLimitExceeded);
  EXPECT_EQ(harness::settle_outcome(entry, {}, 399ms, time).kind, O::Ok);
  EXPECT_EQ(harness::settle_outcome(entry, {}, 400ms, std::nullopt).kind, O::Ok);
}

// 9,223,372,036,855 ms is the first millisecond count with no nanosecond equivalent in 64 bits;
// TEST_TIME_*=0,18446744073709551615 gives the largest millisecond count of all.
TEST(OutcomeRules, CriticalTimesPastTheNanosecondRangeAreComparedWithoutOverflow) {
  using std::chrono::milliseconds;
  struct Case {
    milliseconds critical;
    harness::Duration exec_time;
    O expected;
  };
  harness::TestEntry entry = harness_test::make_entry("timed", nullptr, K::integration);
  harness::TimeOptions time;
  time.ensure_time = true;
  // The largest 64-bit nanosecond count is 9,223,372,036,854,775,807, which is 9,223,372,036,854
  // ms and 775,807 ns. It therefore reaches a limit ending in 854 but not one ending in 855.
  // Converting the latter to nanoseconds would overflow and could make a 5 s test look too slow.
  for (const Case& c : std::vector<Case>{
           {milliseconds(9'223'372'036'855), 5s, O::Ok},
           {milliseconds(9'223'372'036'855), harness::Duration::max(), O::Ok},
           {milliseconds::max(), 5s, O::Ok},
           {milliseconds::max(), harness::Duration::max(), O::Ok},
           // The longest measurable time still reaches the largest threshold it can.
           {milliseconds(9'223'372'036'854), harness::Duration::max(), O::TimeLimitExceeded},
       }) {
    time.integration = {0ms, c.critical};
    EXPECT_STREQ(harness_test::kind_name(harness::settle_outcome(entry, {}, c.exec_time, time).kind),
                 harness_test::kind_name(c.expected))
        << c.critical.count() << " ms, " << c.exec_time.count() << " ns";
  }
}

// An outcome with its optional extras, and the exact log line they must give, line break included.
struct LogCase {
  TestOutcome outcome;
  bool has_ignore_message;
  // When unset, the line has no time part; when set, the time follows the name in seconds with
  // three decimals, so 125 ms reads <0.125s>.
  std::optional<harness::Duration> exec_time;
  const char* line;
};

TEST(LogLine, OneLinePerResultInTheStatedForm) {
  const std::vector<LogCase> cases = {
      {TestOutcome::ok(), false, std::nullopt, "ok t\n"},
      {TestOutcome::ok(), false, 125ms, "ok t <0.125s>\n"},
      {TestOutcome::failed(), false, 1500ms, "failed t <1.500s>\n"},
      {fwm("test did not panic as expected"), false, std::nullopt,
       "failed: test did not panic as expected t\n"},
      {TestOutcome::ignored(), false, std::nullopt, "ignored t\n"},
      {TestOutcome::ignored(), true, std::nullopt, "ignored: not today t\n"},
      {TestOutcome::time_limit_exceeded(), false, 2s, "failed (time limit exceeded) t <2.000s>\n"},
  };
  for (const LogCase& c : cases) {
    harness::TestEntry entry = harness_test::make_entry("t", nullptr);
    entry.has_ignore_message = c.has_ignore_message;
    // Set in every row, so that the ignored row without the flag proves that has_ignore_message,
    // and not a filled message, decides whether the text is printed.
    entry.ignore_message = "not today";
    EXPECT_EQ(harness::log_line(entry, c.outcome, c.exec_time), c.line);
  }
}

}  // namespace
