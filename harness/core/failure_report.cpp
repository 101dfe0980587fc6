/*
 * Builds the text of failure reports and ends the process on fatal conditions. A report is a head
 * made from the calling thread's name, its id and the location, then the message, then either a
 * stack or a one-line note, as backtrace_style() selects. The name is kept per thread, while two
 * process-wide atomic flags settle which report carries the note, so threads that fail together
 * need no lock.
 */
#include "harness/core/failure_report.hpp"

#include <atomic>
#include <cstdlib>
#include <optional>

#include "harness/core/backtrace_text.hpp"
#include "harness/core/running_test.hpp"
#include "platform/backtrace.hpp"
#include "platform/cleanup.hpp"
#include "platform/system.hpp"

namespace harness {
namespace {

thread_local std::string_view tls_thread_name;
// Tells a thread named with an empty string from one never named; the view is empty in both cases.
thread_local bool tls_thread_named = false;

std::atomic<bool> note_written{false};
std::atomic<bool> note_deferred{false};

constexpr std::string_view BACKTRACE_NOTE =
    "note: run with `BACKTRACE=1` environment variable to display a backtrace\n";

}  // namespace

void set_current_thread_name(std::string_view name) {
  platform::set_os_thread_name(name);
  set_report_thread_name(name);
}

void set_report_thread_name(std::string_view name) {
  tls_thread_name = name;
  tls_thread_named = true;
}

std::string_view current_thread_name_view() { return tls_thread_name; }

std::string current_thread_name() { return tls_thread_named ? std::string(tls_thread_name) : "<unnamed>"; }

// Kept apart from the message so that callers can write head, message and backtrace as separate
// pieces without copying a long message.
std::string failure_report_head(SourceLocation location) {
  std::string head = "\nthread '";
  head += current_thread_name();
  head += "' (";
  head += std::to_string(platform::current_thread_id());
  head += ") panicked at ";
  head += location.file;
  head += ':';
  head += std::to_string(location.line);
  head += ':';
  head += std::to_string(location.column);
  head += ":\n";
  return head;
}

std::string failure_report(std::string_view message, SourceLocation location) {
  std::string report = failure_report_head(location);
  report += message;
  report += '\n';
  report += backtrace_part();
  return report;
}

namespace {

std::string stack_text(const std::vector<platform::StackFrame>& frames, BacktraceStyle style) {
  // Frames in the running test's project are named relative to its root, as its position is.
  const detail::RunningTest* test = detail::running_test();
  const std::string root = test != nullptr ? project_root(frames, test->entry->source_file) : std::string();
  return format_backtrace(frames, style, root);
}

std::string backtrace_note() {
  // The exchange must come first: it records that a report came to the note even when deferral
  // then suppresses the text. Of several threads arriving together, just one gets false from it.
  if (note_written.exchange(true) || note_deferred.load()) return {};
  return std::string(BACKTRACE_NOTE);
}

}  // namespace

std::string backtrace_part() {
  const BacktraceStyle style = backtrace_style();
  if (style == BacktraceStyle::off) return backtrace_note();
  return stack_text(platform::capture_stack(), style);
}

std::string backtrace_part(const std::exception_ptr& thrown) {
  const BacktraceStyle style = backtrace_style();
  if (style == BacktraceStyle::off) return backtrace_note();
  if (std::optional<std::vector<platform::StackFrame>> frames = platform::thrown_stack(thrown)) {
    return stack_text(*frames, style);
  }
  // Thrown where the capture does not reach (a shared C++ runtime), or with its table full: the
  // stack where it was caught, said to be that, lest the harness's own catch be taken for the throw.
  std::string text = thrown ? "note: the stack where this exception was thrown was not kept; where it was caught:\n"
                            : std::string();
  // With a null `thrown` there is no explaining line, just the calling thread's stack.
  return text + stack_text(platform::capture_stack(), style);
}


bool backtrace_note_written() { return note_written.load(); }

void mark_backtrace_note_written() { note_written.store(true); }

void defer_backtrace_note() { note_deferred.store(true); }

// Unlike backtrace_note(), this ignores note_deferred; a second call returns an empty string.
std::string claim_backtrace_note() { return note_written.exchange(true) ? std::string() : std::string(BACKTRACE_NOTE); }

// A failed write is ignored, so the exit status is 101 either way. std::exit does not unwind the
// stack, so destructors of the callers' local objects do not run.
void fatal_error(std::string_view message, SourceLocation location) {
  (void)platform::write_stderr(failure_report(message, location));
  platform::dismiss_watcher();
  std::exit(101);
}

void exit_with_error(std::string_view message) {
  (void)platform::write_stderr("error: " + std::string(message) + "\n");
  platform::dismiss_watcher();
  std::exit(101);
}

}  // namespace harness
