// The run loop on synthetic tables: event order with one and several threads, notices,
// fail-fast, ignored and benchmark runs, the joining rule, execution times and capture.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <stdexcept>
#include <ostream>
#include <string>
#include <thread>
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
using namespace std::chrono_literals;

// Runs harness::run_tests over small synthetic tables and compares the events, results and tally
// kept by a RecordingWriter with what the run should produce. Bodies and tests meet through gates
// and atomics at namespace level; these outlive a single test, so a test that depends on one
// resets it first. Where order matters, the writer's on_event hook opens a gate on a given event,
// which forces the order instead of hoping for it. A fail-fast run may return while a body is
// still blocked, so those tests open the gate and wait for detached tests before they end.
std::atomic<int> bodies_run{0};
Gate slow_gate;     // opened by the coordinating thread when `slow` gets its notice
Gate blocker_gate;  // opened by a test when `blocker` may end

void passes() { ++bodies_run; }
void fails() {
  // Counted before the failure, so a failing body still shows up as one that ran.
  ++bodies_run;
  harness::fail("failed on purpose");
}
// Does the same as `passes`, but is paired with should_panic, where returning normally is the
// failure.
void does_not_panic() { ++bodies_run; }
// Long enough to exceed the time limit that the TimeLimitExceeded case enforces through
// ensure_time.
void sleeps_150ms() {
  ++bodies_run;
  std::this_thread::sleep_for(150ms);
}
void sleeps_100ms() { std::this_thread::sleep_for(100ms); }
void slow() {
  // Runs until it has had its notice, then long enough for a second one to be due.
  EXPECT_TRUE(slow_gate.wait());
  // With warn_after at 50ms, this leaves room for about three more periods in which a repeated
  // notice would show up.
  std::this_thread::sleep_for(150ms);
}
void blocker() { EXPECT_TRUE(blocker_gate.wait()); }

TEST(SerialRun, StartsAndReportsStrictlyInOrder) {
  // Uses a body that would pass, so an Ignored result can come from the flag alone.
  harness::TestEntry ignored = make_entry("b_ignored", harness::test_body<&passes>);
  ignored.ignore = true;
  const harness::TestEntry table[] = {
      make_entry("a_passes", harness::test_body<&passes>), ignored,
      make_entry("c_fails", harness::test_body<&fails>), make_entry("d_passes", harness::test_body<&passes>)};
  RecordingWriter writer;
  EXPECT_FALSE(harness::run_tests(RunOptions{}, table, writer, 1));
  EXPECT_EQ(writer.events,
            (Events{"run_start 4", "start a_passes", "result a_passes Ok", "start b_ignored",
                    "result b_ignored Ignored", "start c_fails", "result c_fails Failed",
                    "start d_passes", "result d_passes Ok", "finish"}));
  // The tally a result is given does not count that result yet.
  for (std::size_t i = 0; i < writer.results.size(); ++i) EXPECT_EQ(writer.results[i].counted_before, i);
  const harness::RunTally& tally = *writer.finished_tally;
  // The total takes in the ignored test: 2 passed, 1 failed and 1 ignored make 4.
  EXPECT_EQ(tally.total, 4u);
  EXPECT_EQ(tally.passed, 2u);
  EXPECT_EQ(tally.failed, 1u);
  EXPECT_EQ(tally.ignored, 1u);
  EXPECT_EQ(tally.measured, 0u);
  // The run as a whole is timed even without time_options, unlike the single results, which then
  // carry no time.
  EXPECT_TRUE(tally.exec_time.has_value());
}

TEST(SerialRun, NeverGivesNotices) {
  const harness::TestEntry table[] = {make_entry("sleeps", harness::test_body<&sleeps_100ms>)};
  harness::ExecutionSettings settings;
  // The body sleeps a hundred times longer than this, so a notice would be long overdue if serial
  // runs gave them.
  settings.warn_after = 1ms;
  RecordingWriter writer;
  harness::run_tests(RunOptions{}, table, writer, 1, settings);
  EXPECT_EQ(writer.events, (Events{"run_start 1", "start sleeps", "result sleeps Ok", "finish"}));
}

TEST(ConcurrentRun, ALongRunningTestGetsExactlyOneNoticeBeforeItsResult) {
  // The gate is shared, so one left open by an earlier pass would let `slow` end before its
  // notice.
  slow_gate.reset();
  const harness::TestEntry table[] = {make_entry("slow", harness::test_body<&slow>),
                                      make_entry("quick", harness::test_body<&passes>)};
  harness::ExecutionSettings settings;
  settings.warn_after = 50ms;
  RecordingWriter writer;
  // `slow` cannot finish until its notice is recorded, so the notice has to come before the result
  // however the threads are scheduled.
  writer.on_event = [](const std::string& event) {
    if (event == "timeout slow") slow_gate.open();
  };
  EXPECT_TRUE(harness::run_tests(RunOptions{}, table, writer, 2, settings));
  // Gives the position of an event, or events.size() if it was not recorded.
  const auto find = [&](const std::string& event) {
    return std::find(writer.events.begin(), writer.events.end(), event) - writer.events.begin();
  };
  EXPECT_EQ(std::count(writer.events.begin(), writer.events.end(), "timeout slow"), 1)
      << ::testing::PrintToString(writer.events);
  EXPECT_LT(find("start slow"), find("timeout slow"));
  EXPECT_LT(find("timeout slow"), find("result slow Ok"));
  EXPECT_EQ(writer.events.back(), "finish");
}

TEST(ConcurrentRun, TestsEndingBeforeTheirDeadlineGetNoNotice) {
  // Three tests on two threads, so one of them starts later and has its deadline counted while the
  // run is under way.
  const harness::TestEntry table[] = {make_entry("one", harness::test_body<&sleeps_100ms>),
                                      make_entry("two", harness::test_body<&sleeps_100ms>),
                                      make_entry("three", harness::test_body<&sleeps_100ms>)};
  harness::ExecutionSettings settings;
  settings.warn_after = 30s;
  RecordingWriter writer;
  harness::run_tests(RunOptions{}, table, writer, 2, settings);
  // rfind with position 0 can match only at the start of the string, so a result of 0 means the
  // event begins with "timeout".
  for (const std::string& event : writer.events) EXPECT_NE(event.rfind("timeout", 0), 0u) << event;
  EXPECT_EQ(writer.results.size(), 3u);
}

TEST(ConcurrentRun, ResultsArriveInCompletionOrder) {
  blocker_gate.reset();
  const harness::TestEntry table[] = {make_entry("blocker", harness::test_body<&blocker>),
                                      make_entry("quick", harness::test_body<&passes>)};
  RecordingWriter writer;
  // `blocker` comes first in the table but is held until the result of `quick` is recorded, so
  // reporting in table order would leave it stuck.
  writer.on_event = [](const std::string& event) {
    if (event == "result quick Ok") blocker_gate.open();
  };
  harness::run_tests(RunOptions{}, table, writer, 2);
  EXPECT_EQ(writer.events, (Events{"run_start 2", "start blocker", "start quick", "result quick Ok",
                                   "result blocker Ok", "finish"}));
}

// Tests that end only once four of them run at the same time, counting how many ever ran at once.
std::atomic<int> running_now{0};
std::atomic<int> most_at_once{0};
std::atomic<int> arrived{0};
Gate all_four_running;
void waits_for_four() {
  const int now = ++running_now;
  int most = most_at_once.load();
  // Raises the maximum without a lock. A failed exchange reloads `most`, so the loop either
  // retries or ends because another thread stored a value at least as high: with now at 3 and a
  // rival storing 4, there is nothing left to do.
  while (now > most && !most_at_once.compare_exchange_weak(most, now)) {
  }
  // The increment is atomic, so exactly one test sees 4 and opens the gate. It stays open, and the
  // tests that arrive later pass straight through.
  if (++arrived == 4) all_four_running.open();
  EXPECT_TRUE(all_four_running.wait());
  // Counted down only after the wait, so the first four are all still counted when the fourth
  // arrives.
  --running_now;
}

// Workers are created as tests wait for them: tests that take their time get every thread the run
// allows, and never more.
TEST(ConcurrentRun, TestsThatTakeTheirTimeGetEveryThreadAndNoMore) {
  // Four threads are just enough to open the gate, so a run that created fewer would leave the
  // tests waiting. Eight threads allow more than the bodies need.
  for (const std::uint64_t threads : {4u, 8u}) {
    running_now = 0;
    most_at_once = 0;
    arrived = 0;
    all_four_running.reset();
    std::vector<harness::TestEntry> table;
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
      table.push_back(make_entry(name, harness::test_body<&waits_for_four>));
    }
    RecordingWriter writer;
    EXPECT_TRUE(harness::run_tests(RunOptions{}, table, writer, threads)) << threads << " threads";
    EXPECT_EQ(writer.results.size(), 8u);
    EXPECT_LE(most_at_once.load(), static_cast<int>(threads));
    // The floor is 4 even with eight threads: once four tests have met, the rest no longer wait
    // and may run on threads that have become free.
    EXPECT_GE(most_at_once.load(), 4);
  }
}

// `name` serves twice: as the suffix of the generated test and as the outcome text expected in the
// "result failing ..." event.
struct StopCase {
  const char* name;
  harness::TestEntry failing;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class FailFastSerial : public ::testing::TestWithParam<StopCase> {};

TEST_P(FailFastSerial, StopsAfterTheFirstFailureAndStillFinishes) {
  const harness::TestEntry table[] = {make_entry("first", harness::test_body<&passes>),
                                      GetParam().failing,
                                      make_entry("never", harness::test_body<&passes>)};
  RunOptions options;
  options.fail_fast = true;
  options.time_options = harness::TimeOptions{};
  // Needed by the TimeLimitExceeded case, yet set for all three; `first` returns at once and so
  // stays within its limit.
  options.time_options->ensure_time = true;
  RecordingWriter writer;
  EXPECT_FALSE(harness::run_tests(options, table, writer, 1));
  // The six are run_start, a start and a result for `first`, the same for `failing`, and finish.
  // `never` has no event at all. The assertion also guards the indexing below.
  ASSERT_EQ(writer.events.size(), 6u) << ::testing::PrintToString(writer.events);
  EXPECT_EQ(writer.events[4], "result failing " + std::string(GetParam().name));
  EXPECT_EQ(writer.events[5], "finish");
  // The total is the size of the table, not the number of tests run: only 1 passed and 1 failed
  // out of 3.
  EXPECT_EQ(writer.finished_tally->total, 3u);
  EXPECT_EQ(writer.finished_tally->passed, 1u);
  EXPECT_EQ(writer.finished_tally->failed, 1u);
}

// A test that is expected to panic but returns normally fails with a message, which gives the
// FailedWithMessage outcome.
harness::TestEntry should_panic_entry() {
  harness::TestEntry entry = make_entry("failing", harness::test_body<&does_not_panic>);
  entry.should_panic = harness::ShouldPanicMode::yes;
  return entry;
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, FailFastSerial,
    ::testing::Values(StopCase{"Failed", make_entry("failing", harness::test_body<&fails>)},
                      StopCase{"FailedWithMessage", should_panic_entry()},
                      StopCase{"TimeLimitExceeded", make_entry("failing", harness::test_body<&sleeps_150ms>)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FailFastConcurrent, StopsWithoutWaitingForRunningTests) {
  // `blocker` holds one of the two threads until the gate opens after the run, so the run can
  // return only if it does not wait for it.
  blocker_gate.reset();
  const harness::TestEntry table[] = {make_entry("blocker", harness::test_body<&blocker>),
                                      make_entry("failing", harness::test_body<&fails>),
                                      make_entry("never", harness::test_body<&passes>)};
  RunOptions options;
  options.fail_fast = true;
  RecordingWriter writer;
  EXPECT_FALSE(harness::run_tests(options, table, writer, 2));
  EXPECT_EQ(writer.events, (Events{"run_start 3", "start blocker", "start failing",
                                   "result failing Failed", "finish"}));
  EXPECT_EQ(writer.finished_tally->failed, 1u);
  EXPECT_EQ(writer.finished_tally->passed, 0u);
  EXPECT_TRUE(harness::detached_tests_running());
  // The body still uses the shared gate, so it is released and waited for here; otherwise it could
  // run on into a later test that resets that gate.
  blocker_gate.open();
  EXPECT_TRUE(harness_test::wait_for_detached_tests());
}

TEST(NotRunTests, IgnoredAndBenchmarkRunsStartNothing) {
  for (const bool bench : {false, true}) {
    SCOPED_TRACE(bench ? "bench without --test" : "ignore flag");
    // Zeroed once per mode and read after both thread counts, so a body run under either of them
    // would show.
    bodies_run = 0;
    harness::TestEntry a = make_entry("a", harness::test_body<&passes>);
    harness::TestEntry b = make_entry("b", harness::test_body<&fails>);
    // One cause at a time: the first pass sets the ignore flag with run_tests on, the second
    // clears the flag and turns run_tests off.
    a.ignore = b.ignore = !bench;
    const harness::TestEntry table[] = {a, b};
    RunOptions options;
    options.run_tests = !bench;
    // With time options present, a missing exec_time below comes from the body not having run and
    // not from timing being off.
    options.time_options = harness::TimeOptions{};
    for (const std::uint64_t threads : {1u, 2u}) {
      RecordingWriter writer;
      EXPECT_TRUE(harness::run_tests(options, table, writer, threads));
      // With two threads both start before the first result is taken.
      const Events expected =
          threads == 1 ? Events{"run_start 2", "start a", "result a Ignored", "start b",
                                "result b Ignored", "finish"}
                       : Events{"run_start 2", "start a", "start b", "result a Ignored",
                                "result b Ignored", "finish"};
      EXPECT_EQ(writer.events, expected);
      for (const auto& result : writer.results) {
        EXPECT_FALSE(result.exec_time.has_value());
        EXPECT_EQ(result.captured_output, "");
      }
      EXPECT_EQ(writer.finished_tally->ignored, 2u);
      EXPECT_EQ(writer.finished_tally->measured, 0u);
    }
    EXPECT_EQ(bodies_run.load(), 0);
  }
}

TEST(ExecTime, MeasuredOnlyWhenTimeOptionsArePresent) {
  const harness::TestEntry table[] = {make_entry("sleeps", harness::test_body<&sleeps_100ms>)};
  RecordingWriter without;
  harness::run_tests(RunOptions{}, table, without, 1);
  EXPECT_FALSE(without.results.at(0).exec_time.has_value());

  RunOptions options;
  options.time_options = harness::TimeOptions{};
  RecordingWriter with;
  harness::run_tests(options, table, with, 2);
  ASSERT_TRUE(with.results.at(0).exec_time.has_value());
  // sleep_for blocks for at least the time asked for, so this lower bound does not depend on the
  // load of the machine.
  EXPECT_GE(*with.results.at(0).exec_time, 100ms);
  // Reported but not ensured: the unit test ran past its critical time and still passes.
  EXPECT_EQ(with.results.at(0).outcome.kind, harness::TestOutcome::Kind::Ok);
}

class JoinRule : public ::testing::TestWithParam<std::uint64_t> {};

// An exception thrown after the outcome was handed over replaces Ok with a failure and its
// message, while an outcome that is already Failed stays as it was, without a message.
TEST_P(JoinRule, FailingAfterHandingOverOkTurnsTheOutcomeIntoAFailure) {
  const harness::TestEntry table[] = {make_entry("ok_then_fails", harness::test_body<&passes>),
                                      make_entry("fails_then_fails", harness::test_body<&fails>),
                                      make_entry("ok", harness::test_body<&passes>)};
  harness::ExecutionSettings settings;
  settings.after_handover = [](const harness::TestEntry& entry) {
    // Thrown from the hook and not from the body, so the body's own outcome is already settled.
    if (entry.name != "ok") throw std::runtime_error("after the result");
  };
  RecordingWriter writer;
  harness::run_tests(RunOptions{}, table, writer, GetParam(), settings);
  ASSERT_EQ(writer.results.size(), 3u);
  EXPECT_EQ(writer.result("ok_then_fails")->outcome,
            harness::TestOutcome::failed_with_message("panicked after reporting success"));
  EXPECT_EQ(writer.result("fails_then_fails")->outcome, harness::TestOutcome::failed());
  EXPECT_EQ(writer.result("ok")->outcome, harness::TestOutcome::ok());
}

INSTANTIATE_TEST_SUITE_P(Threads, JoinRule, ::testing::Values(1u, 2u),
                         [](const auto& info) { return "N" + std::to_string(info.param); });

class ReusedWorkers : public ::testing::TestWithParam<std::uint64_t> {};

// With two threads and five tests, at least one thread has to take three, which is where a name
// left over from the previous test would show.
TEST_P(ReusedWorkers, EachTestRunsUnderItsOwnNameAndNoJobOutlivesTheRun) {
  // More tests than workers, so workers run several tests one after another.
  const harness::TestEntry table[] = {make_entry("first_fails", harness::test_body<&fails>),
                                      make_entry("second_fails", harness::test_body<&fails>),
                                      make_entry("third_fails", harness::test_body<&fails>),
                                      make_entry("fourth_fails", harness::test_body<&fails>),
                                      make_entry("fifth_fails", harness::test_body<&fails>)};
  RecordingWriter writer;
  EXPECT_FALSE(harness::run_tests(RunOptions{}, table, writer, GetParam()));
  ASSERT_EQ(writer.results.size(), 5u);
  for (const auto& result : writer.results) {
    // The closing quote and the parenthesis make the match cover the whole name and not just its
    // beginning.
    const std::string expected = "thread '" + result.name + "' (";
    EXPECT_NE(result.captured_output.find(expected), std::string::npos) << result.captured_output;
  }
  EXPECT_FALSE(harness::detached_tests_running());
}

INSTANTIATE_TEST_SUITE_P(Threads, ReusedWorkers, ::testing::Values(1u, 2u),
                         [](const auto& info) { return "N" + std::to_string(info.param); });

// A writer whose test_start shows nothing: the run announces tests ahead of the free threads.
class AnnouncedAhead : public ::testing::Test {
 protected:
  static constexpr int TESTS = 150;

  // Tests also call this themselves between thread counts, so it has to restore everything;
  // without the clear, a second call would leave 300 names.
  void SetUp() override {
    running = 0;
    most_running = 0;
    bodies_run = 0;
    names.clear();
    for (int i = 0; i < TESTS; ++i) names.push_back("t" + std::to_string(i));
  }

  static RecordingWriter ahead_writer() {
    RecordingWriter writer;
    writer.hides_starts = true;
    return writer;
  }

  // The table of TESTS entries with `body`, the one at `special` (if any) with `special_body`.
  std::vector<harness::TestEntry> table(harness::TestBody body, int special = -1,
                                        harness::TestBody special_body = nullptr) const {
    std::vector<harness::TestEntry> entries;
    // The default of -1 equals no index, so all entries then get `body` and the null special_body
    // is not used.
    for (int i = 0; i < TESTS; ++i) entries.push_back(make_entry(names[i], i == special ? special_body : body));
    return entries;
  }

  static void counted_body() {
    const int now = ++running;
    // The same lock-free maximum as in waits_for_four: a failed exchange refreshes `seen`, and the
    // loop ends once the stored value is no lower than `now`.
    for (int seen = most_running; now > seen && !most_running.compare_exchange_weak(seen, now);) {
    }
    ++bodies_run;
    // Keeps the body in progress for a moment, so that tests running side by side have a chance to
    // overlap and be counted.
    std::this_thread::sleep_for(50us);
    --running;
  }

  // Static because counted_body is a static function without access to the fixture object. The
  // values therefore carry over between tests until SetUp clears them.
  static inline std::atomic<int> running{0};
  static inline std::atomic<int> most_running{0};
  std::vector<std::string> names;
};

TEST_F(AnnouncedAhead, RunsAtMostNAtOnceAndReportsEachTestOnceAsItEnds) {
  const std::vector<harness::TestEntry> entries = table(harness::test_body<&counted_body>);
  for (const std::uint64_t threads : {1u, 2u, 3u}) {
    SCOPED_TRACE(threads);
    SetUp();
    RecordingWriter writer = ahead_writer();
    EXPECT_TRUE(harness::run_tests(RunOptions{}, entries, writer, threads));
    EXPECT_LE(most_running.load(), static_cast<int>(threads));
    EXPECT_EQ(bodies_run.load(), TESTS);
    // Tests are announced ahead: more start before the first result than can run at once.
    const auto first_result = std::find_if(writer.events.begin(), writer.events.end(),
                                           [](const std::string& e) { return e.rfind("result", 0) == 0; });
    // The index of the first result, less one for run_start, is the number of starts before it.
    // With 2 threads, at least 3 starts are needed, so the first result comes at index 4 or later.
    EXPECT_GT(first_result - writer.events.begin() - 1, static_cast<std::ptrdiff_t>(threads));
    // Every test starts once, in order, before its result, and is reported once.
    std::vector<std::string> started;
    std::vector<std::string> reported;
    for (const std::string& event : writer.events) {
      if (event.rfind("start ", 0) == 0) started.push_back(event.substr(6));
      if (event.rfind("result ", 0) == 0) {
        // Takes the name between "result " and the last space: in "result t12 Ok" that space is at
        // 10, so 10 - 7 = 3 characters give "t12".
        const std::string name = event.substr(7, event.rfind(' ') - 7);
        // `started` holds only the events read so far, so finding the name proves that its start
        // came earlier.
        EXPECT_NE(std::find(started.begin(), started.end(), name), started.end()) << name;
        reported.push_back(name);
      }
    }
    // Starts must follow table order and are compared as they came. Results come in the order
    // tests end, so both lists are sorted first; a missing or repeated name still makes them
    // differ.
    EXPECT_EQ(started, names);
    std::sort(reported.begin(), reported.end());
    std::vector<std::string> sorted_names = names;
    std::sort(sorted_names.begin(), sorted_names.end());
    EXPECT_EQ(reported, sorted_names);
    EXPECT_EQ(writer.finished_tally->passed, static_cast<std::uint64_t>(TESTS));
    EXPECT_EQ(writer.events.back(), "finish");
    EXPECT_FALSE(harness::detached_tests_running());
  }
}

Gate waiting_gate;  // opened once both `waits` tests have had their notices
void waits() { EXPECT_TRUE(waiting_gate.wait()); }

// A test that waits in the queue behind long-running ones has not started: its notice counts
// from when a thread takes it, not from its announcement.
TEST_F(AnnouncedAhead, ANoticeCountsFromWhenTheTestStartsRunning) {
  waiting_gate.reset();
  // The two waiting tests take both threads, so `queued` is announced but has no thread until the
  // gate opens.
  const harness::TestEntry entries[] = {make_entry("waits_a", harness::test_body<&waits>),
                                        make_entry("waits_b", harness::test_body<&waits>),
                                        make_entry("queued", harness::test_body<&passes>)};
  harness::ExecutionSettings settings;
  settings.warn_after = 50ms;
  RecordingWriter writer = ahead_writer();
  int notices = 0;
  writer.on_event = [&](const std::string& event) {
    // The left side is tested first, so events other than notices do not raise the count.
    if (event.rfind("timeout ", 0) == 0 && ++notices == 2) {
      // Both notices came, so `queued` has waited for more than warn_after by now.
      std::this_thread::sleep_for(20ms);
      waiting_gate.open();
    }
  };
  EXPECT_TRUE(harness::run_tests(RunOptions{}, entries, writer, 2, settings));
  EXPECT_EQ(std::count(writer.events.begin(), writer.events.end(), "timeout waits_a"), 1);
  EXPECT_EQ(std::count(writer.events.begin(), writer.events.end(), "timeout waits_b"), 1);
  EXPECT_EQ(std::count(writer.events.begin(), writer.events.end(), "timeout queued"), 0)
      << ::testing::PrintToString(writer.events);
  EXPECT_EQ(writer.events.front(), "run_start 3");
  // Index 3 follows run_start and the starts of waits_a and waits_b.
  EXPECT_EQ(writer.events[3], "start queued");  // announced before either notice
}

Gate after_failure_gate;  // opened once the fail-fast run has returned
void gated() {
  // Counted on entry, before the wait, so the counter shows how many bodies have started and not
  // how many have ended.
  ++bodies_run;
  EXPECT_TRUE(after_failure_gate.wait());
}

// Tests announced ahead of a failure never start in a fail-fast run: only those that started
// beside the failing one have run.
TEST_F(AnnouncedAhead, FailFastStartsNoTestAfterTheFailure) {
  RunOptions options;
  options.fail_fast = true;
  for (const std::uint64_t threads : {1u, 2u}) {
    SCOPED_TRACE(threads);
    SetUp();
    after_failure_gate.reset();
    RecordingWriter writer = ahead_writer();
    // The failing test is at index 0 and the other 149 block, so a body started beside it cannot
    // finish while the run is going on.
    const std::vector<harness::TestEntry> entries = table(harness::test_body<&gated>, 0, harness::test_body<&fails>);
    EXPECT_FALSE(harness::run_tests(options, entries, writer, threads));
    // With two threads the test after the failing one may have started beside it, or not.
    EXPECT_LE(bodies_run.load(), static_cast<int>(threads)) << ::testing::PrintToString(writer.events);
    // A gated test that did start is still held, so the failure is the one result that can have
    // been reported.
    EXPECT_EQ(writer.results.size(), 1u);
    EXPECT_EQ(writer.finished_tally->failed, 1u);
    // Read while the gate is still closed. Once it opens, a thread that went on to another queued
    // test would raise the counter above this value.
    const int before = bodies_run.load();
    after_failure_gate.open();
    EXPECT_TRUE(harness_test::wait_for_detached_tests());
    EXPECT_EQ(bodies_run.load(), before);  // the ended test took no other
  }
}

void prints_then_fails() {
  std::cout << "straight to the console\n";
  harness::fail("visible failure");
}

TEST(NoCapture, OutputGoesToTheConsoleAndNothingIsCaptured) {
  const harness::TestEntry table[] = {make_entry("prints_then_fails", harness::test_body<&prints_then_fails>)};
  RunOptions options;
  options.no_capture = true;
  RecordingWriter writer;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  harness::run_tests(options, table, writer, 2);
  // Both streams are taken back before the first assertion, since an ASSERT that returned early
  // would leave them redirected.
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(writer.results.size(), 1u);
  EXPECT_EQ(writer.results[0].captured_output, "");
  EXPECT_EQ(writer.results[0].outcome.kind, harness::TestOutcome::Kind::Failed);
  EXPECT_NE(out.find("straight to the console\n"), std::string::npos) << out;
  // The body's own text goes to standard output, while the thread line and the failure message go
  // to standard error, so each is looked for in its own stream.
  EXPECT_NE(err.find("\nthread 'prints_then_fails' ("), std::string::npos) << err;
  EXPECT_NE(err.find("visible failure\n"), std::string::npos) << err;
}

}  // namespace
