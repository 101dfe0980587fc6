#include "harness/core/check.hpp"

#include "harness/core/capture.hpp"
#include "harness/core/failure_report.hpp"

namespace harness {

void fail(std::string message, SourceLocation location) {
  // Written in pieces rather than as a report built apart: a long message is then held twice
  // (in the capture buffer and in the failure value), not three times.
  write_thread_stderr({failure_report_head(location), message, "\n", backtrace_part()});
  throw TestFailure(std::move(message), location);
}

}  // namespace harness
