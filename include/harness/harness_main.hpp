#pragma once
// The harness entry that ties the command line, the listing and the run together.

#include <span>
#include <string>
#include <vector>

#include "harness/test_table.hpp"

namespace harness {

// What the command line and a test runner ask for (harness/core/run_options.hpp); declared here
// only, so that a file of tests, which includes this header through harness.hpp, does not compile
// all that it holds.
struct RunOptions;
struct RunnerRequests;

// Runs the harness over `table` with the process arguments and returns the exit status: 0 for
// success, help and listing, 101 for a usage error, a failed test or an I/O error of a report.
// Fatal conditions (invalid arguments, malformed environment values) end the process with 101.
int run_harness(const std::vector<std::string>& arguments, TestTable table);
// The same with `runner`, what a test runner asks through the environment (the command line
// cannot).
int run_harness(const std::vector<std::string>& arguments, TestTable table, const RunnerRequests& runner);

// Lists or runs the tests of `table` as `options` ask and returns the exit status: 0 for a listing
// or a run in which every test passed, 101 for a failed test or an I/O error of a report or the
// log file (after "error: io error when listing tests: {error}" on standard error). A run that
// honours the runner's shard first creates its shard status file; failing to is fatal.
int run_with_options(const RunOptions& options, TestTable table);

// The process entry's call: puts the tests of `table` in name order (two tests of the same name end
// the process with status 101 before anything runs), reads the test runner's requests from the
// environment (read_runner_requests), prepares the process, runs the harness and ends the process
// with its status. The runner's premature-exit file exists from before the run until this normal
// end: a crash, an interrupt or a test that ends the process leaves it behind.
[[noreturn]] void harness_main(int argc, char** argv, TestTable table);

// harness_main over the tests declared with HARNESS_TEST in the executable.
[[noreturn]] void harness_main(int argc, char** argv);

}  // namespace harness
