#pragma once
// A run's JUnit document written to a file beside whatever report standard output carries, for a
// test runner that reads the file (Bazel's XML_OUTPUT_FILE).

#include <memory>
#include <string>

#include "harness/core/report_writer.hpp"

namespace harness {

// A writer that passes every event to `report` and also writes the run's JUnit document to `path`
// as the run finishes, piece by piece as it is built (platform::FileDelivery): a file is written
// under a temporary name first, then renamed, so that a reader never finds part of it; a device or
// a FIFO is written in place. run_finish returns what `report` returns; it throws IoError naming
// the variable and the path when the file cannot be written, after `report` has finished.
// `show_output`: the document has the passing tests' output too (--show-output).
std::unique_ptr<ReportWriter> with_junit_file(std::unique_ptr<ReportWriter> report, std::string path,
                                              bool show_output);

}  // namespace harness
