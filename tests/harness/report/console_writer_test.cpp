// The pretty and terse writers driven directly with constructed events: result words and their
// colours, the time annotation, the sections, the terse line rule and the summary.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "harness/report/console_common.hpp"
#include "harness/report/pretty_writer.hpp"
#include "harness/report/terse_writer.hpp"
#include "recording_console.hpp"
#include "tests/support/golden.hpp"
#include "tests/support/synthetic.hpp"

namespace {

using namespace std::chrono_literals;
using console_test::RecordingConsole;
using harness::Duration;
using harness::RunResults;
using harness::RunTally;
using harness::TestEntry;
using harness::TestOutcome;
using harness_test::named_entry;

// Calls the writers and their shared helpers with hand-built entries, outcomes and tallies, then
// compares the exact text, with no test body run. A Recorded keeps the string while its console
// moves into a writer, so the text can be read at any point between calls. Colours show up in that
// string as marks such as {green} and {reset}. Most cases send only the events they need, but the
// terse writer takes the total for its progress notes from run_start, so that call comes before
// results.
struct Recorded {
  std::shared_ptr<std::string> text = std::make_shared<std::string>();
  std::unique_ptr<harness::ConsoleOutput> console() { return std::make_unique<RecordingConsole>(text); }
};

TEST(ConsoleNamePiece, ModeFollowsTheEntryFlagsInOrder) {
  struct Case {
    bool ignore;
    harness::ShouldPanicMode panic;
    bool compile_fail;
    bool no_run;
    const char* expected;
  };
  const auto yes = harness::ShouldPanicMode::yes;
  const auto with_text = harness::ShouldPanicMode::yes_with_message;
  const auto no = harness::ShouldPanicMode::no;
  // The rows fix the precedence of the flags. Ignored wins over everything: the second row sets
  // all four flags and still gets the bare name. Should panic comes next, then compile fail, and
  // no_run decides only when none of the others is set.
  for (const Case& c : std::vector<Case>{
           {false, no, false, false, "test t ... "},
           {true, yes, true, true, "test t ... "},
           {false, yes, true, true, "test t - should panic ... "},
           {false, with_text, false, false, "test t - should panic ... "},
           {false, no, true, true, "test t - compile fail ... "},
           {false, no, false, true, "test t - compile ... "},
       }) {
    TestEntry e = named_entry("t");
    e.ignore = c.ignore;
    e.should_panic = c.panic;
    e.compile_fail = c.compile_fail;
    e.no_run = c.no_run;
    EXPECT_EQ(harness::name_piece(e), c.expected);
  }
}

TEST(ConsoleRunHeader, NounAndSeedNote) {
  // Only a count of exactly 1 takes the singular noun; zero is plural.
  EXPECT_EQ(harness::run_header(0, std::nullopt), "\nrunning 0 tests\n");
  EXPECT_EQ(harness::run_header(1, std::nullopt), "\nrunning 1 test\n");
  // The seed is the largest unsigned 64-bit value, so a conversion to a signed or narrower type on
  // the way to the text would show here.
  EXPECT_EQ(harness::run_header(2, 18446744073709551615u),
            "\nrunning 2 tests (shuffle seed: 18446744073709551615)\n");
}

TEST(ConsoleSummary, TwoDecimalsAndColouredResult) {
  struct Case {
    std::optional<Duration> exec_time;
    std::uint64_t failed;
    const char* expected;
  };
  // Seconds are rounded, not cut: 61999ms is 61.999s and prints as 62.00s, where truncation would
  // give 61.99s. Without a time the whole "finished in" part disappears, along with its semicolon.
  for (const Case& c : std::vector<Case>{
           {500ms, 0, "\ntest result: {green}ok{reset}. 1 passed; 0 failed; 2 ignored; 0 measured; 4 filtered out; finished in 0.50s\n\n"},
           {61999ms, 3, "\ntest result: {red}FAILED{reset}. 1 passed; 3 failed; 2 ignored; 0 measured; 4 filtered out; finished in 62.00s\n\n"},
           {std::nullopt, 0, "\ntest result: {green}ok{reset}. 1 passed; 0 failed; 2 ignored; 0 measured; 4 filtered out\n\n"},
       }) {
    Recorded out;
    auto console = out.console();
    RunTally tally;
    tally.passed = 1;
    tally.failed = c.failed;
    tally.ignored = 2;
    tally.filtered_out = 4;
    tally.exec_time = c.exec_time;
    // The returned value is the verdict of the run: true exactly when the tally has no failures.
    // The two ignored and four filtered-out tests do not affect it.
    EXPECT_EQ(harness::write_summary(*console, tally, true), c.failed == 0);
    EXPECT_EQ(*out.text, c.expected);
  }
}

TEST(PrettyWriter, ResultWordsAndColours) {
  const TestEntry with_message = harness_test::ignored(named_entry("skipped"), "needs a network");
  struct Case {
    TestEntry entry;
    TestOutcome outcome;
    const char* expected;
  };
  // The message of a failure, "m" here, stays out of the result line, while the reason of an
  // ignored test is written inside the yellow part. A time limit failure has its own wording but
  // the same red.
  for (const Case& c : std::vector<Case>{
           {named_entry("a"), TestOutcome::ok(), "test a ... {green}ok{reset}\n"},
           {named_entry("a"), TestOutcome::failed(), "test a ... {red}FAILED{reset}\n"},
           {named_entry("a"), TestOutcome::failed_with_message("m"), "test a ... {red}FAILED{reset}\n"},
           {named_entry("a"), TestOutcome::time_limit_exceeded(), "test a ... {red}FAILED (time limit exceeded){reset}\n"},
           {named_entry("b"), TestOutcome::ignored(), "test b ... {yellow}ignored{reset}\n"},
           {with_message, TestOutcome::ignored(), "test skipped ... {yellow}ignored, needs a network{reset}\n"},
       }) {
    Recorded out;
    harness::PrettyWriter writer(out.console(), {.use_color = true, .multi_threaded = true});
    writer.test_start(c.entry);
    // The 3ms are passed but not shown, because the writer was given no time options.
    writer.test_result(harness::FinishedTest{c.entry, c.outcome, 3ms, ""}, RunTally{});
    EXPECT_EQ(*out.text, c.expected);
  }
}

TEST(PrettyWriter, SingleThreadedWritesTheNameBeforeTheTestRuns) {
  Recorded out;
  // Default options mean one test at a time and no colour. The name goes out at test_start, and
  // test_result only completes the line, so a reader sees which test is running.
  harness::PrettyWriter writer(out.console(), {});
  writer.test_start(named_entry("stdin_body_accepted"));
  EXPECT_EQ(*out.text, "test stdin_body_accepted ... ");
  writer.test_result(harness::FinishedTest{named_entry("stdin_body_accepted"), TestOutcome::ok(), std::nullopt, ""}, RunTally{});
  EXPECT_EQ(*out.text, "test stdin_body_accepted ... ok\n");

  Recorded multi;
  // With several threads test_start writes nothing and the name waits for the result; otherwise
  // the unfinished lines of parallel tests would run into each other.
  harness::PrettyWriter threaded(multi.console(), {.multi_threaded = true});
  threaded.test_start(named_entry("stdin_body_accepted"));
  EXPECT_EQ(*multi.text, "");
  // The timeout message carries the name itself, since no line has been opened for the test yet.
  threaded.test_timeout(named_entry("stdin_body_accepted"));
  EXPECT_EQ(*multi.text, "test stdin_body_accepted has been running for over 60 seconds\n");
}

TEST(PrettyWriter, TimeAnnotationColourFollowsTheThresholdsOfTheKind) {
  struct Case {
    harness::TestKind kind;
    Duration time;
    bool color;
    const char* annotation;
  };
  const auto integration = harness::TestKind::integration;
  const auto unknown = harness::TestKind::unknown;
  // Default thresholds depend on the kind, and a time equal to one counts as reaching it: for
  // integration 500ms is already yellow and 1000ms already red, while 100ms has no colour. The
  // same 1200ms that is red for integration is plain for the unknown kind. With colour off the
  // annotation stays and only the marks go. The leading space belongs to the coloured part.
  for (const Case& c : std::vector<Case>{
           {integration, 100ms, true, " <0.100s>"},
           {integration, 700ms, true, "{yellow} <0.700s>{reset}"},
           {integration, 500ms, true, "{yellow} <0.500s>{reset}"},
           {integration, 1200ms, true, "{red} <1.200s>{reset}"},
           {integration, 1000ms, true, "{red} <1.000s>{reset}"},
           {integration, 1200ms, false, " <1.200s>"},
           {harness::TestKind::unit, 70ms, true, "{yellow} <0.070s>{reset}"},
           {unknown, 1200ms, true, " <1.200s>"},
           {unknown, 61s, true, "{yellow} <61.000s>{reset}"},
           {unknown, 120s, true, "{red} <120.000s>{reset}"},
       }) {
    Recorded out;
    harness::PrettyWriter writer(out.console(),
                                 {.use_color = c.color, .multi_threaded = true, .time_options = harness::TimeOptions{}});
    // No test_start is needed first: in multi-threaded mode test_result writes the name as well.
    writer.test_result(harness::FinishedTest{named_entry("t", c.kind), TestOutcome::ok(), c.time, ""}, RunTally{});
    const std::string word = c.color ? "{green}ok{reset}" : "ok";
    EXPECT_EQ(*out.text, "test t ... " + word + c.annotation + "\n") << c.time.count();
  }
}

// Thresholds whose nanoseconds overflow 64 bits (up to TEST_TIME_*=0,18446744073709551615) are
// never reached by a measured time.
TEST(PrettyWriter, TimeAnnotationThresholdsPastTheNanosecondRange) {
  using std::chrono::milliseconds;
  struct Case {
    milliseconds warn;
    milliseconds critical;
    const char* annotation;
  };
  // 9'223'372'036'855ms is the smallest whole number of milliseconds whose nanosecond count
  // exceeds the signed 64-bit maximum; one less still fits. If the conversion wrapped to a
  // negative number, the measured 5s would pass the critical threshold and turn red. In the first
  // two rows the zero warning threshold makes it yellow; in the last two the warning threshold is
  // out of reach as well, so no colour appears.
  for (const Case& c : std::vector<Case>{
           {0ms, milliseconds(9'223'372'036'855), "{yellow} <5.000s>{reset}"},
           {0ms, milliseconds::max(), "{yellow} <5.000s>{reset}"},
           {milliseconds(9'223'372'036'855), milliseconds::max(), " <5.000s>"},
           {milliseconds::max(), milliseconds::max(), " <5.000s>"},
       }) {
    Recorded out;
    harness::TimeOptions time;
    time.integration = {c.warn, c.critical};
    harness::PrettyWriter writer(out.console(), {.use_color = true, .multi_threaded = true, .time_options = time});
    writer.test_result(harness::FinishedTest{named_entry("t"), TestOutcome::ok(), 5s, ""}, RunTally{});
    EXPECT_EQ(*out.text, std::string("test t ... {green}ok{reset}") + c.annotation + "\n")
        << c.warn.count() << "," << c.critical.count();
  }
}

TEST(PrettyWriter, NoAnnotationWithoutTimeOptionsOrTime) {
  Recorded out;
  // Both writers record into the same string, each through its own console, so the expected text
  // holds their lines one after the other. The first has a time but no time options, the second
  // has options but no time; an annotation needs both.
  harness::PrettyWriter without_options(out.console(), {.multi_threaded = true});
  without_options.test_result(harness::FinishedTest{named_entry("t"), TestOutcome::ok(), 2s, ""}, RunTally{});
  harness::PrettyWriter without_time(out.console(),
                                     {.multi_threaded = true, .time_options = harness::TimeOptions{}});
  without_time.test_result(harness::FinishedTest{named_entry("t"), TestOutcome::ignored(), std::nullopt, ""}, RunTally{});
  EXPECT_EQ(*out.text, "test t ... ok\ntest t ... ignored\n");
}

// Sections over constructed lists: blocks in list order, names sorted by bytes, empty captures
// without a block, invalid UTF-8 shown with U+FFFD, the time-limit section after the failures.
TEST(PrettyWriter, FinishSectionsGolden) {
  Recorded out;
  harness::PrettyWriter writer(out.console(), {.multi_threaded = true, .show_output = true});
  // The four failures in the tally are the three ordinary ones plus the one over the time limit,
  // which are kept in separate lists below.
  RunTally tally;
  tally.passed = 2;
  tally.failed = 4;
  tally.exec_time = 1234ms;
  RunResults results;
  results.successes = {{named_entry("zeta_prints"), "zeta says hi\n"}, {named_entry("alpha_quiet"), ""}};
  // The list is deliberately out of name order: blocks keep this order, while the list of names
  // becomes Z_upper, a_first, b_second, because an upper-case Z has a smaller byte value than any
  // lower-case letter. The last output has no newline at its end.
  results.failures = {{named_entry("b_second"), "bad byte \xff here\n"},
                      {named_entry("Z_upper"), ""},
                      {named_entry("a_first"), "first output"}};
  results.time_failures = {{named_entry("slow"), ""}};
  EXPECT_FALSE(writer.run_finish(tally, results));
  EXPECT_TRUE(golden::matches("console/pretty_finish_sections.txt", *out.text));
}

// A console that also keeps where the bytes of each write lay.
class PlacesConsole final : public harness::ConsoleOutput {
 public:
  // The pointers are kept only to be compared as addresses. They are not read through later, as
  // the bytes they point to may be gone once the write returns; the text is a separate copy.
  void write(std::string_view bytes) override {
    text.append(bytes);
    places.push_back(bytes.data());
  }
  void set_color(harness::Color) override {}
  void reset() override {}
  std::string text;
  std::vector<const char*> places;
};

// Long outputs among short ones: the section's bytes follow the same rule, and a long output that
// is valid UTF-8 is written from where the run's results hold it, not from a copy.
TEST(PrettyWriter, LongOutputsAreWrittenWhereTheyLie) {
  // Both long outputs lack a final newline. The second ends in a byte that is not valid UTF-8, so
  // it cannot go out unchanged: the expected text has the three bytes of U+FFFD in its place.
  const std::string long_valid(100 * 1024, 'v');
  const std::string long_invalid = std::string(70 * 1024, 'i') + "\xff";
  RunResults results;
  results.failures = {{named_entry("a"), long_valid},
                      {named_entry("b"), "short"},
                      {named_entry("c"), ""},
                      {named_entry("d"), long_invalid},
                      {named_entry("e"), "tail"}};
  PlacesConsole out;
  harness::write_section(out, "failures", results.failures);
  // Entry c has an empty capture and therefore no block, yet its name still stands in the closing
  // list. A newline separates each output here from what follows, although none of them ends with
  // one.
  EXPECT_EQ(out.text, "\nfailures:\n\n---- a stdout ----\n" + long_valid + "\n---- b stdout ----\nshort\n" +
                          "---- d stdout ----\n" + std::string(70 * 1024, 'i') + "\xEF\xBF\xBD\n" +
                          "---- e stdout ----\ntail\n\nfailures:\n    a\n    b\n    c\n    d\n    e\n");
  // The address comes from the results and not from long_valid, because the section is written
  // from what the results store. The search covers every write, so the check does not depend on
  // how many pieces precede the long output.
  const char* const held = results.failures[0].second.pieces()[0].data();
  EXPECT_NE(std::find(out.places.begin(), out.places.end(), held), out.places.end())
      << "the long output was copied before it was written";
}

TEST(PrettyWriter, TimeFailuresAloneSkipTheEmptyFailuresSection) {
  Recorded out;
  harness::PrettyWriter writer(out.console(), {.multi_threaded = true});
  RunTally tally;
  tally.failed = 1;
  RunResults results;
  // The heading is expected twice: once for the output blocks, of which there are none because the
  // capture is empty, and once above the names. The ordinary failures section, having no entries,
  // is left out entirely, headings included.
  results.time_failures = {{named_entry("slow"), ""}};
  writer.run_finish(tally, results);
  EXPECT_EQ(*out.text,
            "\nfailures (time limit exceeded):\n\nfailures (time limit exceeded):\n    slow\n"
            "\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out\n\n");
}

TEST(PrettyWriter, ListingLines) {
  // The blank line before the totals appears only if at least one test was listed, so a count of 0
  // gives the totals alone. Colour is switched on to show that listing lines carry none. The count
  // also serves as the index into the expected texts.
  for (std::uint64_t count : {0u, 1u, 2u}) {
    Recorded out;
    harness::PrettyWriter writer(out.console(), {.use_color = true, .multi_threaded = true});
    writer.listing_start();
    for (std::uint64_t i = 0; i < count; ++i) writer.test_listed(named_entry("t"), "test");
    writer.listing_finish(harness::ListingTally{count, 0});
    const std::vector<std::string> expected = {"0 tests, 0 benchmarks\n",
                                               "t: test\n\n1 test, 0 benchmarks\n",
                                               "t: test\nt: test\n\n2 tests, 0 benchmarks\n"};
    EXPECT_EQ(*out.text, expected[count]);
  }
}

// The terse writer fed `oks` passing results, then `failures` failing ones, then `more` passes.
std::string terse_results(std::uint64_t total, std::uint64_t oks, std::uint64_t failures,
                          std::uint64_t more, bool color = false) {
  Recorded out;
  harness::TerseWriter writer(out.console(), color);
  // The total is just the number announced in the header and used in the progress notes. Callers
  // may send fewer results than that, which leaves the text in the middle of a line, and
  // run_finish is not called, so no summary follows.
  writer.run_start(total, std::nullopt);
  for (std::uint64_t i = 0; i < oks; ++i) writer.test_result(harness::FinishedTest{named_entry("t"), TestOutcome::ok(), 1s, ""}, {});
  for (std::uint64_t i = 0; i < failures; ++i) {
    writer.test_result(harness::FinishedTest{named_entry("broken"), TestOutcome::failed(), 1s, ""}, {});
  }
  for (std::uint64_t i = 0; i < more; ++i) writer.test_result(harness::FinishedTest{named_entry("t"), TestOutcome::ok(), 1s, ""}, {});
  return *out.text;
}

TEST(TerseWriter, EightySevenResultsPerLine) {
  const std::string line87(87, '.');
  EXPECT_EQ(terse_results(87, 87, 0, 0), "\nrunning 87 tests\n" + line87 + " 87/87\n");
  // 175 results are two full lines of 87 and one more: the notes say 87/200 and 174/200, and the
  // last dot stands alone without a note. In the last case below, two passes are closed by the
  // note 2/200, which does not yet count the failure. The failure makes three, and a full line of
  // 87 brings the count to 90; of the 88 later passes one dot remains.
  EXPECT_EQ(terse_results(200, 175, 0, 0),
            "\nrunning 200 tests\n" + line87 + " 87/200\n" + line87 + " 174/200\n.");
  // A failure right after a full line needs no second progress note.
  EXPECT_EQ(terse_results(90, 87, 1, 2),
            "\nrunning 90 tests\n" + line87 + " 87/90\nbroken --- FAILED\n..");
  // After a failure the column restarts, so the next line again holds 87 results.
  EXPECT_EQ(terse_results(200, 2, 1, 88),
            "\nrunning 200 tests\n.. 2/200\nbroken --- FAILED\n" + line87 + " 90/200\n.");
}

TEST(TerseWriter, ColoursAndNoExecutionTime) {
  Recorded out;
  harness::TerseWriter writer(out.console(), true);
  writer.run_start(3, 7);
  // The terse writer adds nothing to the text at test_start; the dot comes with the result. The 5s
  // given with the results do not appear either.
  writer.test_start(named_entry("a"));
  writer.test_result(harness::FinishedTest{named_entry("a"), TestOutcome::ok(), 5s, ""}, {});
  writer.test_result(harness::FinishedTest{named_entry("b"), TestOutcome::ignored(), std::nullopt, ""}, {});
  // The timeout message follows the i on the same line and ends with a newline, but it does not
  // reset the column. The failure after it therefore still writes the note 2/3, counting the pass
  // and the ignored test, before its own line.
  writer.test_timeout(named_entry("c"));
  // Unlike in the pretty report, a time limit failure is written with the plain word FAILED.
  writer.test_result(harness::FinishedTest{named_entry("c"), TestOutcome::time_limit_exceeded(), 5s, ""}, {});
  EXPECT_EQ(*out.text,
            "\nrunning 3 tests (shuffle seed: 7)\n{green}.{reset}{yellow}i{reset}"
            "test c has been running for over 60 seconds\n 2/3\nc --- {red}FAILED{reset}\n");
}

TEST(TerseWriter, IgnoreMessageLineOnlyForASingleIgnoredTest) {
  const TestEntry with_message = harness_test::ignored(named_entry("later"), "flaky on CI");
  const TestEntry without_message = harness_test::ignored(named_entry("later"));
  struct Case {
    std::uint64_t total;
    std::vector<harness::TestOutputPair> ignores;
    bool line;
  };
  // The line needs three things together: a total of one, one ignored test and a message on it.
  // The third row has a single ignored test with a message but a total of two, so it gets no line.
  for (const Case& c : std::vector<Case>{
           {1, {{with_message, ""}}, true},
           {1, {{without_message, ""}}, false},
           {2, {{with_message, ""}}, false},
           {2, {{with_message, ""}, {with_message, ""}}, false},
       }) {
    Recorded out;
    harness::TerseWriter writer(out.console(), false);
    writer.run_start(c.total, std::nullopt);
    RunTally tally;
    tally.ignored = c.ignores.size();
    RunResults results;
    results.ignores = c.ignores;
    // Ignored tests do not make a run fail, so the verdict is true in every row.
    EXPECT_TRUE(writer.run_finish(tally, results));
    const std::string tail = "filtered out\n\ntest: later, ignore_message: flaky on CI\n\n";
    // The tail starts with the end of the summary, which pins the message line directly after it
    // and at the very end of the text. Comparing with c.line checks its absence as well as its
    // presence.
    EXPECT_EQ(out.text->ends_with(tail), c.line) << *out.text;
  }
}

TEST(TerseWriter, WriteErrorsEndTheOperation) {
  // The stream refuses output, and its error must travel through the plain console and the writer
  // to the caller as harness::IoError.
  harness::TerseWriter writer(
      std::make_unique<harness::PlainConsole>(std::make_unique<console_test::FullStream>()), false);
  EXPECT_THROW(writer.run_start(1, std::nullopt), harness::IoError);
  // The same writer is used after its first failure: an earlier error does not make later calls
  // silently succeed.
  EXPECT_THROW(writer.run_finish(RunTally{}, RunResults{}), harness::IoError);
}

}  // namespace
