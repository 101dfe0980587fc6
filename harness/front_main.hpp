#pragma once
// The process entry for a front that reads another framework's command line (fronts/): the
// front translates its flags into the harness's arguments and picks the tests, and the run is
// then the harness's own.

#include <string>
#include <vector>

#include "harness/core/run_options.hpp"
#include "harness/test_table.hpp"

namespace harness {

// As harness_main(argc, argv, table), with `arguments` (the program path first) read instead of
// the process's own, and `adjust`, when not null, applied to what the test runner asks through the
// environment before the run sees it. A run (not a listing) is made `repeat` times, each after the
// first under "Repeating all tests (iteration N) . . ." on standard output; the status is the
// first failed round's, else 0. Ends the process.
[[noreturn]] void front_main(int argc, char** argv, const std::vector<std::string>& arguments, TestTable table,
                             void (*adjust)(RunnerRequests& runner), unsigned repeat = 1);

}  // namespace harness

namespace harness {

// As front_main, with the run made once and its exit status returned rather than the process
// ended, for a main of the project's own that goes on after the run (Catch::Session::run,
// doctest::Context::run). A process started to run one isolated test still runs it and ends, and
// an interrupted run still ends the process by its signal.
int front_run(int argc, char** argv, const std::vector<std::string>& arguments, TestTable table,
              void (*adjust)(RunnerRequests& runner));

}  // namespace harness
