#include "harness/run/run_test.hpp"

#include <chrono>
#include <optional>
#include <string>

#include "harness/core/capture.hpp"
#include "harness/run/outcome_rules.hpp"

namespace harness {

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

bool not_run(const TestEntry& entry, const RunOptions& options) {
  return !options.run_tests || entry.ignore;
}

FinishedTest run_test(const TestEntry& entry, const RunOptions& options) {
  if (not_run(entry, options)) {
    return FinishedTest{entry, TestOutcome::ignored(), std::nullopt, {}};
  }
  std::optional<CaptureScope> capture;
  if (!options.no_capture) capture.emplace();
  std::optional<Clock::time_point> started;
  if (options.time_options) started = Clock::now();
  const BodyEnd end = invoke_body(entry);
  std::optional<Duration> exec_time;
  if (started) exec_time = std::chrono::duration_cast<Duration>(Clock::now() - *started);
  std::string output = capture ? capture->finish() : std::string();
  return FinishedTest{entry, settle_outcome(entry, end, exec_time, options.time_options),
                      exec_time, std::move(output)};
}

}  // namespace harness
