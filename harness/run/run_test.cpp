/*
 * Runs one test on the calling thread and turns what happened into a FinishedTest. The body runs
 * between the set-up of capture, clean-up record and clock and the reading of the clock; failures
 * recorded along the way are then merged into the body's own end before the outcome is settled
 * from it. An entry that is not to run returns before any of this is set up.
 */
#include "harness/run/run_test.hpp"

#include <chrono>
#include <optional>
#include <string>

#include "harness/core/capture.hpp"
#include "harness/core/running_test.hpp"
#include "harness/run/outcome_rules.hpp"
#include "platform/cleanup.hpp"

namespace harness {

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

bool not_run(const TestEntry& entry, const RunOptions& options) {
  return !options.run_tests || entry.ignore;
}

RecordedTask::RecordedTask(std::string_view name) noexcept : slot_(platform::cleanup::record_task(name)) {}

RecordedTask::~RecordedTask() { platform::cleanup::forget_task(slot_); }

FinishedTest run_test(const TestEntry& entry, const RunOptions& options) {
  if (not_run(entry, options)) {
    return FinishedTest{entry, TestOutcome::ignored(), std::nullopt, {}};
  }
  std::optional<CaptureScope> capture;
  if (!options.no_capture) capture.emplace();
  const RecordedTask task(entry.name);
  detail::RunningTest running;
  running.entry = &entry;
  running.capture = current_capture_buffer();
  std::optional<Clock::time_point> started;
  // Without time options the clock is not read, and exec_time stays empty down to the result.
  if (options.time_options) started = Clock::now();
  BodyEnd end;
  {
    const detail::RunningTestScope scope(running);
    end = invoke_body(entry);
  }
  std::optional<Duration> exec_time;
  if (started) exec_time = std::chrono::duration_cast<Duration>(Clock::now() - *started);
  // Failures recorded on the way (expect_*, harness::thread) fail a test that returned or skipped.
  const unsigned failures = end.failures + running.recorded();
  // A body that failed by itself keeps its own message; otherwise the first recorded failure
  // replaces the whole end, a skip's reason included.
  if (!end.failed) {
    if (std::optional<std::string> recorded = running.first_failure()) {
      end = BodyEnd{true, std::move(recorded), {}, std::nullopt};
    }
  }
  // Put back because the replacement above drops the count along with the rest of the end.
  end.failures = failures;
  CapturedOutput output = capture ? capture->finish() : CapturedOutput();
  FinishedTest finished{entry, settle_outcome(entry, end, exec_time, options.time_options), exec_time,
                        std::move(output)};
  finished.properties = running.take_properties();
  if (end.skipped && finished.outcome.kind == TestOutcome::Kind::Ignored) {
    // The reports show a run-time skip's reason where they show an ignore's.
    finished.entry.has_ignore_message = true;
    // Changes the result's own copy of the entry; the caller's stays as it was.
    finished.entry.ignore_message = intern(std::move(*end.skipped));
    finished.skipped = true;
  }
  return finished;
}

}  // namespace harness
