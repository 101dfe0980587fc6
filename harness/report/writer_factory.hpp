#pragma once
// Chooses the report writer of a run or a listing from the options.

#include <cstdint>
#include <memory>

#include "harness/core/report_writer.hpp"
#include "harness/core/run_options.hpp"

namespace harness {

// The writer of a run by `format`; `concurrency` > 1 makes the pretty writer multi-threaded.
std::unique_ptr<ReportWriter> make_run_writer(const RunOptions& options, std::uint64_t concurrency);

}  // namespace harness
