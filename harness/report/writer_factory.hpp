#pragma once
// Chooses the report writer of a run or a listing from the options.

#include <cstdint>
#include <memory>

#include "harness/core/report_writer.hpp"
#include "harness/core/run_options.hpp"
#include "harness/report/output.hpp"

namespace harness {

// The writer of a run by `format`, on standard output; `concurrency` > 1 makes the pretty writer
// multi-threaded.
std::unique_ptr<ReportWriter> make_run_writer(const RunOptions& options, std::uint64_t concurrency);

// The writer of a listing by `format`, on `out`: json gives the JSON writer, terse the terse
// writer, pretty and junit the pretty writer; never coloured. `options.list_kinds` reaches the
// JSON writer only.
std::unique_ptr<ReportWriter> make_list_writer(const RunOptions& options,
                                               std::unique_ptr<OutputStream> out);

}  // namespace harness
