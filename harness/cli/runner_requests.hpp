#pragma once
// The requests of a test runner that drives the executable through environment variables, as
// Bazel does for each test (its test protocol):
//   TEST_TOTAL_SHARDS, TEST_SHARD_INDEX  run one shard of the tests
//   TEST_SHARD_STATUS_FILE               created to say the shard was honoured
//   XML_OUTPUT_FILE                      the run's JUnit document
//   TESTBRIDGE_TEST_ONLY                 one more name filter
//   TEST_PREMATURE_EXIT_FILE             exists until the process ends normally
// (TEST_TMPDIR, the parent of scratch directories, is read by platform::scratch_root.) And the
// harness's own:
//   HARNESS_ISOLATION      `process`: every test in a process of its own; `thread` (the default)
//   HARNESS_TEST_TIMEOUT   seconds: every test in a process of its own, ended after that long
//   HARNESS_RETRIES        how many more times a failed test runs
//   HARNESS_WRAPPER        a command line (split as sh splits words): each test in a process of
//                          its own runs under it, as `<its words> <the executable>`

#include "harness/core/run_options.hpp"

namespace harness {

// The requests the environment makes; a variable that is unset or empty makes none. The shard
// variables go together: one without the other, a value that is not an unsigned decimal, a total
// of zero or an index not below the total ends the process as a fatal error, as does an
// isolation other than `process` or `thread`, a timeout that is not a positive number, retries
// that are not a whole number from 0 to 1000 (both numbers as parse_variable_number reads them) or
// a wrapper with an unterminated quote or no program.
RunnerRequests read_runner_requests();

}  // namespace harness
