#pragma once
// Tests run in processes of their own: the run's side, which starts this executable again to run
// one test and judges what came back, and the side of the process so started.
//
// The private protocol (version 3): the run starts the executable with HARNESS_CHILD_PROTOCOL=3,
// HARNESS_CHILD_TEST naming the test and HARNESS_CHILD_RESULT naming a file in a temporary
// directory of the run's; the process runs that test with its output going straight to its
// standard streams, which the run reads from one pipe, and writes its outcome to the file whole.

#include "harness/core/outcome.hpp"
#include "harness/core/run_options.hpp"
#include "harness/test_entry.hpp"
#include "harness/test_table.hpp"

namespace harness {

// Whether `entry` runs in a process of its own in this run.
bool runs_isolated(const TestEntry& entry, const RunOptions& options);

// Runs `entry` in a process of its own and judges it: its outcome as it reported it, or a failure
// naming how its process ended (a signal, an exit without an outcome, the timeout). Everything the
// process wrote is the test's captured output (written out at the test's end when capture is off).
FinishedTest run_isolated(const TestEntry& entry, const RunOptions& options);

// run_isolated or run_test, as the test and the run ask.
FinishedTest run_in_its_mode(const TestEntry& entry, const RunOptions& options);

// When this process was started to run one test of `tests`, runs it, writes its outcome and ends
// the process; otherwise returns at once.
void run_if_isolated_child(TestTable tests);

}  // namespace harness
