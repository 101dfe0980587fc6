#pragma once
// A run's report with a second reader of its events beside it: a front's own listeners
// (GoogleTest's TestEventListeners) hear the run as the report does.

#include <memory>

#include "harness/core/report_writer.hpp"

namespace harness {

// A writer that passes every event of a run to `report` and then to `observer`, on the
// coordinating thread as the report gets them. shows_test_start and run_finish's result are the
// report's; what `observer` throws ends the run as the report's own failure would. `observer`
// must outlive the writer.
std::unique_ptr<ReportWriter> with_observer(std::unique_ptr<ReportWriter> report, ReportWriter& observer);

}  // namespace harness
