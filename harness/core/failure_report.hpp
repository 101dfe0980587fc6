#pragma once
// The failure report: what a failure at a source position says about the thread it happened on
// (its name and id), its message and the backtrace part that BACKTRACE asks for; and the end of
// the process for a fatal condition outside any test body.
//
// How failures travel, in the harness and in the platform layer alike:
// - Returned: what a caller meets in ordinary use and decides on. A bad command line (UsageError
//   in ParseResult, which the entry prints and answers with status 101); a platform call whose
//   failure is ordinary (std::error_code or std::optional: a file that cannot be written, a
//   variable that is not set).
// - Thrown: what ends an operation under way, which must unwind. A report's output or the log file
//   failing (IoError), a stop request (RunInterrupted), a child that cannot be started
//   (platform::SpawnError), a temporary directory that cannot be made (filesystem_error), memory
//   that cannot be had (bad_alloc), a test's failure or skip (TestFailure, TestSkipped). Each is
//   caught in one place: the entry for IoError and RunInterrupted, invoke_body for what a test's
//   body throws, the code that asked for a child or a directory for theirs.
// - The process ends, with status 101, only for what nothing can recover from and only here:
//   fatal_error for a condition of the process's own set-up (an argument or an environment value
//   that is not valid, a runner's file that cannot be created, a clock before the epoch, a worker
//   thread that cannot be started), as a failure report of the thread that found it; exit_with_error
//   for input the executable cannot run at all (a table with two tests of one name, a private
//   protocol it does not speak), as one "error: ..." line. The platform layer never ends the
//   process but in its stop and crash handlers. Code that a test calls never ends it.

#include <exception>
#include <string>
#include <string_view>

#include "harness/source_location.hpp"

namespace harness {

// Names the calling thread for failure reports (and for the operating system where it can).
// `name` must outlive the thread's use of it, as a test's name in the run's table or a literal
// does: the thread keeps a view of it.
void set_current_thread_name(std::string_view name);
// Names the calling thread for failure reports only, as above; the name the operating system
// shows stays as it is. For a thread that takes a new name for each test: no system call, and no
// allocation. The name's storage is a plain view: a thread that sets it registers nothing for its
// exit, which glibc does with memory it may not get, ending the process when it does not.
void set_report_thread_name(std::string_view name);
// The view set_current_thread_name or set_report_thread_name last gave, empty on a thread never
// named: to name the thread so again later.
std::string_view current_thread_name_view();
// The calling thread's name: the test's name on a test thread, "main" on the coordinating
// thread, "<unnamed>" on a thread that was never named.
std::string current_thread_name();

// The head of a failure report at `location` on the calling thread:
// "\nthread '{name}' ({id}) panicked at {file}:{line}:{column}:\n".
std::string failure_report_head(SourceLocation location);

// The failure report for a failure at `location` on the calling thread, as it is written:
// "\nthread '{name}' ({id}) panicked at {file}:{line}:{column}:\n{message}\n", followed by the
// backtrace part chosen by the BACKTRACE variable (read once per process). Unset or "0": a note,
// only on the first report of the process.
std::string failure_report(std::string_view message, SourceLocation location);

// What follows the message in a failure report made on the calling thread, as BACKTRACE (read
// once per process) asks: unset or "0" — the one-line note, only the first time in the process;
// "full" — the whole stack; any other value — the stack from the failure up to the test body.
std::string backtrace_part();
// As backtrace_part(), for a failure caused by the exception `thrown`: the stack shown is the one
// where it was thrown, when that was captured (platform::thrown_stack), else the calling thread's
// after the line "note: the stack where this exception was thrown was not kept; where it was caught:".
std::string backtrace_part(const std::exception_ptr& thrown);

// Whether the one-line note of backtrace_part has been written in this process (once deferred:
// whether a failure report came to it); and marking it written.
bool backtrace_note_written();
void mark_backtrace_note_written();
// From now on failure reports made in this process leave the note out, while
// backtrace_note_written() still says whether one came to it: for a test's own process, whose run
// shows the note for it, so that a run shows it once however many of its processes fail at once.
void defer_backtrace_note();
// The note, when this run has not shown it yet (it then counts as shown); empty otherwise. For the
// run, after a test whose process deferred it reported a failure that came to it.
std::string claim_backtrace_note();

// Ends the process because of a fatal condition outside any test body: writes the failure report
// of the calling thread to standard error and exits with status 101.
[[noreturn]] void fatal_error(std::string_view message,
                              SourceLocation location = SourceLocation::current());

// Ends the process because the input it was given cannot be run at all: writes "error: {message}\n"
// to standard error and exits with status 101.
[[noreturn]] void exit_with_error(std::string_view message);

}  // namespace harness
