#pragma once
// Tests run in processes of their own: the run's side, which starts this executable again to run
// one test and judges what came back, and the side of the process so started.
//
// The private protocol (version 3): the run starts the executable with HARNESS_CHILD_PROTOCOL=3,
// HARNESS_CHILD_TEST naming the test and HARNESS_CHILD_RESULT naming memory the run shares with
// the process (outcome_memory.hpp); the process maps that memory, runs the test with its output
// going straight to its standard streams, which the run reads from one pipe (without capture
// they are the run's own), and writes its outcome to the memory whole.

#include "harness/core/outcome.hpp"
#include "harness/core/run_options.hpp"
#include "harness/test_entry.hpp"
#include "harness/test_table.hpp"

namespace harness {

// Whether `entry` runs in a process of its own in this run.
bool runs_isolated(const TestEntry& entry, const RunOptions& options);

// Runs `entry` in a process of its own and judges it: its outcome as it reported it, or a failure
// naming how its process ended (a signal, an exit without an outcome, the timeout). Everything the
// process wrote is the test's captured output; without capture the process writes to the run's own
// standard output and standard error as it goes, as a test on a thread does.
FinishedTest run_isolated(const TestEntry& entry, const RunOptions& options);

// run_isolated or run_test, as the test and the run ask.
FinishedTest run_in_its_mode(const TestEntry& entry, const RunOptions& options);

// When this process was started to run one test of `tests`, runs it, writes its outcome and ends
// the process; otherwise returns at once.
void run_if_isolated_child(TestTable tests);

}  // namespace harness
