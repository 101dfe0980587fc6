/*
 * Builds the report for a failed check and ends either the test or the process. fail() sends the
 * report through the thread's capture and throws, while fatal_error() writes straight to standard
 * error and exits with 101. Both get their text from failure_report(), which closes it with a
 * backtrace or a one-time hint.
 */
#include "harness/check.hpp"

#include <atomic>
#include <cstdlib>
#include <optional>

#include "harness/backtrace_text.hpp"
#include "harness/capture.hpp"
#include "platform/backtrace.hpp"
#include "platform/system.hpp"

namespace harness {
namespace {

thread_local std::optional<std::string> tls_thread_name;

std::atomic<bool> note_written{false};

}  // namespace

void set_current_thread_name(std::string name) {
  platform::set_os_thread_name(name);
  // The move comes last because the line above still reads the name.
  tls_thread_name = std::move(name);
}

std::string current_thread_name() { return tls_thread_name ? *tls_thread_name : "<unnamed>"; }

std::string failure_report(std::string_view message, SourceLocation location) {
  std::string report = "\nthread '";
  report += current_thread_name();
  report += "' (";
  report += std::to_string(platform::current_thread_id());
  report += ") panicked at ";
  report += location.file;
  report += ':';
  report += std::to_string(location.line);
  report += ':';
  report += std::to_string(location.column);
  report += ":\n";
  report += message;
  report += '\n';
  report += backtrace_part();
  return report;
}

std::string backtrace_part() {
  const BacktraceStyle style = backtrace_style();
  if (style != BacktraceStyle::off) return format_backtrace(platform::capture_stack(), style);
  // The exchange is atomic, so when several threads fail at once just one gets the hint; with
  // backtraces on, the flag stays untouched.
  if (note_written.exchange(true)) return {};
  return "note: run with `BACKTRACE=1` environment variable to display a backtrace\n";
}

void fail(std::string message, SourceLocation location) {
  write_thread_stderr(failure_report(message, location));
  throw TestFailure(std::move(message), location);
}

void fatal_error(std::string_view message, SourceLocation location) {
  (void)platform::write_stderr(failure_report(message, location));
  std::exit(101);
}

}  // namespace harness
