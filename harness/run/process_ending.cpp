/*
 * Decides what a test's process amounts to from its exit status, the timeout and the outcome it
 * reported. Tests that expect an outcome are judged by judge_reporting, the others in judge_ending
 * itself. In both, a timeout outweighs a reported pass or failure, and a report is weighed before
 * the bare status.
 */
#include "harness/run/process_ending.hpp"

#include <sstream>
#include <string>
#include <utility>

namespace harness {
namespace {

EndingVerdict failed(std::string note) { return EndingVerdict{EndingVerdict::Take::failed, std::move(note)}; }

// Divides as double to keep fractions: 1500 gives "1.5" and 2000 gives "2".
std::string seconds_text(unsigned milliseconds) {
  std::ostringstream text;
  text << static_cast<double>(milliseconds) / 1000;
  return text.str();
}

// A test that takes the outcome its process reports.
EndingVerdict judge_reporting(const platform::ExitStatus& status, bool timed_out, std::optional<ReportedEnd> reported,
                              unsigned timeout_ms) {
  // Tested first, so a process that reported a pass and then hung still fails, and the note names
  // the timeout rather than how the process was ended.
  if (timed_out) {
    return failed("note: the test did not end within its timeout of " + seconds_text(timeout_ms) +
                  " s; its process was ended\n");
  }
  if (reported) {
    // Taking the report does not mean passing: a reported failure followed by status 0 stands as
    // that failure.
    if (status.success()) return EndingVerdict{EndingVerdict::Take::reported, {}};
    // What the process did after reporting counts too: a wrapper's verdict (valgrind's
    // --error-exitcode), a crash while the process tore itself down.
    return failed("note: the test reported its outcome, but its process then " + platform::ending_text(status) +
                  "\n");
  }
  if (status.signal) {
    return failed("note: the test's process was ended by " + platform::signal_text(*status.signal) + "\n");
  }
  if (status.code && *status.code != 0) {
    return failed("note: the test's process " + platform::ending_text(status) + " before it reported an outcome\n");
  }
  // Status 0 without a report lands here, as when the body calls exit(0), so exiting with 0 alone
  // is no pass.
  return failed("note: the test's process ended without reporting a valid outcome\n");
}

}  // namespace

EndingVerdict judge_ending(const ExpectedEnd& expected, const platform::ExitStatus& status, bool timed_out,
                           std::optional<ReportedEnd> reported, unsigned timeout_ms) {
  if (expected.by == ExpectedEnd::By::outcome) return judge_reporting(status, timed_out, reported, timeout_ms);
  // A skip stands whatever the status or timeout; with no report this comparison is false.
  if (reported == ReportedEnd::skipped) return EndingVerdict{EndingVerdict::Take::reported, {}};
  const bool exits = expected.by == ExpectedEnd::By::exit;
  const std::string should = "note: the test's process should have " +
                             (exits ? "exited with status " + std::to_string(expected.value)
                                    : "been ended by " + platform::signal_text(expected.value)) +
                             ", but ";
  if (timed_out) {
    return failed(should + "it did not end within its timeout of " + seconds_text(timeout_ms) + " s and was ended\n");
  }
  // Fails even when the status matches: if status 3 is expected, a body that returns normally
  // fails although its process then exits with 3.
  if (reported) {
    return failed(should + (reported == ReportedEnd::failed ? "the test failed\n" : "the test returned normally\n"));
  }
  // The code is read only once it is known to be present and no signal ended the process.
  const bool as_expected = exits ? !status.signal && status.code && *status.code == expected.value
                                 : platform::died_of(status, expected.value);
  if (as_expected) return EndingVerdict{EndingVerdict::Take::passed, {}};
  return failed(should + "it " + platform::ending_text(status) + "\n");
}

}  // namespace harness
