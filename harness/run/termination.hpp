#pragma once
// What happens when a failure cannot be caught (std::terminate, e.g. an exception leaving a
// noexcept function inside a test body): the process ends, but the failing test's output is not
// lost.

#include <string>

namespace harness {

// Installs the process's terminate handler; idempotent. On std::terminate on a thread of a test in
// a run (run_handles_crash_here), it writes the termination report where the thread writes its
// standard error (its capture buffer when it captures), leaves the reason as the crash note of
// the thread and aborts: the run reports the test's crash with its output. Elsewhere it holds both
// standard streams so that nothing interleaves, writes the calling thread's captured output (when
// it captures) to standard output, then the termination report to standard error, and aborts.
void install_terminate_handler();

// The termination report of the calling thread: "\nthread '{name}' ({id}) ended the process:
// {reason}\n" and the backtrace part. The reason names the exception in flight (its type and,
// for a std::exception, its text) or says that no exception was in flight.
std::string report_termination();

}  // namespace harness
