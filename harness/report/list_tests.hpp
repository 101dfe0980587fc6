#pragma once
// List mode: prints the selected tests instead of running them.

#include <span>

#include "harness/report/output.hpp"
#include "harness/core/report_writer.hpp"
#include "harness/core/run_options.hpp"
#include "harness/test_entry.hpp"
#include "harness/test_table.hpp"

namespace harness {

// Lists the tests that `options` selects from `table`, in selection order (never shuffled), on
// `out`, and writes "test {name}\n" per entry to the log file when `options.logfile` is set.
// Throws IoError at the first failing write; when the log file cannot be created nothing is
// written to `out` at all.
void list_tests(const RunOptions& options, TestTable table, OutputStream& out);

// list_tests on the process's standard output.
void list_tests(const RunOptions& options, TestTable table);

}  // namespace harness
