#pragma once
// Stops that a run does not choose itself: an interrupt from outside (Ctrl-C, a CI runner's
// cancel, a closed terminal) and a test that crashes the process. The run reports the tests then
// running as failed, finishes its report, and the process ends the way it was asked to.

#include <optional>
#include <string>
#include <vector>

#include "harness/core/io_error.hpp"
#include "harness/test_entry.hpp"
#include "platform/stop_signals.hpp"

namespace harness {

class RunContext;

// Thrown by run_tests after a stop request, once the tests still running have been reported and
// the report is finished.
struct RunInterrupted {
  platform::StopRequest request;
  std::vector<std::string> running;  // the tests that were running, in start order
  std::string crashed_test;          // for a crash: the test whose thread crashed, when known
  std::optional<IoError> io_error;   // the report could not be finished
};

// Makes `context` the run that stop requests go to while this lives.
class ActiveRun {
 public:
  explicit ActiveRun(RunContext& context);
  ~ActiveRun();
  ActiveRun(const ActiveRun&) = delete;
  ActiveRun& operator=(const ActiveRun&) = delete;
};

// Starts watching for stop requests on behalf of the runs of this process. Call once, early.
void watch_run_stops();

// The message a test still running at a stop is failed with.
std::string stop_message(const platform::StopRequest& request, const TestEntry& entry,
                         const std::string& crashed_test);

// What the user reads on standard error after an interrupted run's report: what stopped it and
// which tests were still running.
std::string stop_notice(const RunInterrupted& interrupted);

}  // namespace harness
