#pragma once
// List mode: prints the selected tests instead of running them.

#include <span>

#include "harness/core/report_writer.hpp"
#include "harness/core/run_options.hpp"
#include "harness/plan/run_plan.hpp"
#include "harness/report/log_file.hpp"
#include "harness/report/output.hpp"
#include "harness/test_entry.hpp"
#include "harness/test_table.hpp"

namespace harness {

// Lists the tests of `plan` in its order on `out`, and writes "test {name}\n" per test to
// `log_file` when there is one. Throws IoError at the first failing write.
void list_tests(const RunOptions& options, const RunPlan& plan, OutputStream& out, LogFile* log_file);

// The listing from the options and a table alone, as the harness's own tests make it: the plan of
// the listing, the log file that `options.logfile` names (when it cannot be created nothing is
// written to `out` at all), then the listing.
void list_tests(const RunOptions& options, TestTable table, OutputStream& out);

}  // namespace harness
