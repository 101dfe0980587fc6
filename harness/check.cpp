#include "harness/check.hpp"

#include <atomic>
#include <cstdlib>
#include <optional>

#include "harness/capture.hpp"
#include "platform/system.hpp"

namespace harness {
namespace {

thread_local std::optional<std::string> tls_thread_name;

enum class BacktraceStyle { off, short_form, full };

BacktraceStyle backtrace_style() {
  static const BacktraceStyle style = [] {
    auto value = platform::get_env("BACKTRACE");
    if (!value || *value == "0") return BacktraceStyle::off;
    if (*value == "full") return BacktraceStyle::full;
    return BacktraceStyle::short_form;
  }();
  return style;
}

std::atomic<bool> note_written{false};

}  // namespace

void set_current_thread_name(std::string name) {
  platform::set_os_thread_name(name);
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
  if (backtrace_style() == BacktraceStyle::off) {
    if (!note_written.exchange(true)) {
      report += "note: run with `BACKTRACE=1` environment variable to display a backtrace\n";
    }
  }
  return report;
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
