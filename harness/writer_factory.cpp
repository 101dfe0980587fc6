/*
 * Turns the run's chosen report format into a writer over a new stdout stream, with console output
 * for whatever is neither JSON nor JUnit.
 */
#include "harness/writer_factory.hpp"

#include "harness/json_writer.hpp"
#include "harness/junit_writer.hpp"
#include "harness/output.hpp"
#include "harness/pretty_writer.hpp"

namespace harness {

std::unique_ptr<ReportWriter> make_run_writer(const RunOptions& options, std::uint64_t concurrency) {
  if (options.format == ReportFormat::json) {
    return std::make_unique<JsonReportWriter>(std::make_unique<StdoutStream>());
  }
  if (options.format == ReportFormat::junit) {
    return std::make_unique<JunitReportWriter>(std::make_unique<StdoutStream>());
  }
  auto console = std::make_unique<PlainConsole>(std::make_unique<StdoutStream>());
  // Concurrency matters only here, and only as a yes or no: 0 and 1 pass false, 2 passes true.
  return std::make_unique<PrettyWriter>(std::move(console), false, concurrency > 1,
                                        options.time_options);
}

}  // namespace harness
