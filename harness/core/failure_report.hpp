#pragma once
// The failure report: what a failure at a source position says about the thread it happened on
// (its name and id), its message and the backtrace part that BACKTRACE asks for; and the end of
// the process for a fatal condition outside any test body.

#include <string>
#include <string_view>

#include "harness/source_location.hpp"

namespace harness {

// Names the calling thread for failure reports (and for the operating system where it can).
void set_current_thread_name(std::string name);
// Names the calling thread for failure reports only; the name the operating system shows stays
// as it is. For a thread that takes a new name for each test: no system call, and no allocation
// once the name's storage is large enough.
void set_report_thread_name(std::string_view name);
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

// Whether the one-line note of backtrace_part has been written in this process; and marking it
// written, for a process that runs one test for a run that has already shown it.
bool backtrace_note_written();
void mark_backtrace_note_written();

// Ends the process because of a fatal condition outside any test body: writes the failure report
// of the calling thread to standard error and exits with status 101.
[[noreturn]] void fatal_error(std::string_view message,
                              SourceLocation location = SourceLocation::current());

}  // namespace harness
