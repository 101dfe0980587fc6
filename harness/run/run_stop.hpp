#pragma once
// Stops that a run does not choose itself: an interrupt from outside (Ctrl-C, a CI runner's
// cancel, a closed terminal) and a test that crashes the process. The run reports the tests then
// running as failed, finishes its report, and the process ends the way it was asked to.

#include <cstdint>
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
  // For a crash: what ended the process beyond its signal (std::terminate's reason, an exit call).
  std::optional<std::string> crash_note{};
};

// Makes `context` the run that stop requests go to while this lives.
class ActiveRun {
 public:
  explicit ActiveRun(RunContext& context);
  ~ActiveRun();
  ActiveRun(const ActiveRun&) = delete;
  ActiveRun& operator=(const ActiveRun&) = delete;
};

// Starts watching for stop requests on behalf of the runs of this process, and for calls of exit
// and quick_exit from a test (a crash of the process like a fatal signal: the calling thread waits
// for good while the run handles it). Call once, early.
void watch_run_stops();

// Whether a crash on the calling thread is the active run's to handle: a run is active and this is
// not its coordinating thread. std::terminate then leaves its reason as a crash note instead of
// writing the test's output to standard output.
bool run_handles_crash_here();

// The crash request that is an exit(status) or quick_exit call has this code: no signal.
inline constexpr std::uint32_t EXIT_CALL_CODE = 0;

// The failure message of the test that crashed the process by `request`: "crashed the process:
// SIGSEGV", or with a note "ended the process: {note}".
std::string crash_message(const platform::StopRequest& request, const std::optional<std::string>& note);

// The message a test still running at a stop is failed with.
std::string stop_message(const platform::StopRequest& request, const TestEntry& entry,
                         const std::string& crashed_test);

// What the user reads on standard error after an interrupted run's report: what stopped it and
// which tests were still running.
std::string stop_notice(const RunInterrupted& interrupted);

}  // namespace harness
