#include "harness/core/backtrace_text.hpp"

#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/system.hpp"

namespace harness {
namespace {

// Functions that build the failure report rather than fail: the top of the stack in every report.
constexpr std::string_view REPORTING_FRAMES[] = {
    "platform::capture_stack",
    "harness::backtrace_part",
    "harness::failure_report",
    "harness::fail",
    "harness::record_failure",
    "harness::(anonymous namespace)::write_report",
    "harness::fatal_error",
    "harness::foreign_failure",
    "harness::report_termination",
    "harness::detail::compare",
    "harness::detail::comparison_failed",
    "harness::detail::near",
    "harness::detail::nearness_failed",
    "harness::detail::(anonymous namespace)::failed",
    "harness::detail::(anonymous namespace)::throws_failed",
    "harness::detail::nothing_thrown",
    "harness::detail::other_exception_thrown",
    "harness::detail::pass_harness_exceptions_through",
    "harness::detail::throws_returned",
    "harness::detail::throws_other_in_handler",
    "harness::detail::throws_unmatched_in_handler",
    "harness::detail::nothrow_failed_in_handler",
    "harness::detail::caught_exception",
    "harness::detail::exception_caught",
    "harness::detail::throws",
    // The checks themselves: the report names their call's place already.
    "harness::check",
    "harness::check_eq",
    "harness::check_ne",
    "harness::check_lt",
    "harness::check_le",
    "harness::check_gt",
    "harness::check_ge",
    "harness::check_near",
    "harness::check_throws",
    "harness::check_nothrow",
    "harness::expect_throws",
    "harness::expect_nothrow",
    "harness::expect",
    "harness::expect_eq",
    "harness::expect_ne",
    "harness::expect_lt",
    "harness::expect_le",
    "harness::expect_gt",
    "harness::expect_ge",
    "harness::expect_near",
};

// The lines under a frame's function line that say where it is.
constexpr std::string_view LOCATION_INDENT = "             ";

// Whether `function` (a demangled name) is the function `name`, whatever its parameters, template
// arguments, return type or ABI tag ("harness::fail(...)", "harness::failure_report[abi:cxx11](...)",
// "harness::detail::compare<...>(...)").
bool names(std::string_view function, std::string_view name) {
  // A template's name follows its return type: "void harness::detail::compare<...>(...)".
  if (!function.starts_with(name)) {
    const std::size_t space = function.find(' ');
    if (space == std::string_view::npos || function.find('(') < space) return false;
    function.remove_prefix(space + 1);
    if (!function.starts_with(name)) return false;
  }
  return function.size() > name.size() &&
         (function[name.size()] == '(' || function[name.size()] == '[' || function[name.size()] == '<');
}

bool is_reporting_frame(const platform::StackFrame& frame) {
  for (std::string_view name : REPORTING_FRAMES) {
    if (names(frame.function, name)) return true;
  }
  return false;
}

// Below the test body: the harness's run loop and the thread start-up (from the call of the body
// on), and the functions that a table test's declaration adds to call a row's body
// ("...harness_rows_<name>()::{lambda...}").
bool is_below_body(const platform::StackFrame& frame) {
  return names(frame.function, "harness::invoke_body") || names(frame.function, "harness::invoke_once") ||
         frame.function.find("::harness_rows_") != std::string::npos ||
         frame.function.starts_with("harness_rows_");
}

std::string hex(std::uintptr_t value) {
  char text[2 + 2 * sizeof value + 1];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

std::string module_name(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

BacktraceStyle backtrace_style_for(const std::optional<std::string>& value) {
  if (!value || *value == "0") return BacktraceStyle::off;
  if (*value == "full") return BacktraceStyle::full;
  return BacktraceStyle::short_form;
}

BacktraceStyle backtrace_style() {
  static const BacktraceStyle style = backtrace_style_for(platform::get_env("BACKTRACE"));
  return style;
}

std::string project_root(const std::vector<platform::StackFrame>& frames, std::string_view source_file) {
  if (source_file.empty() || source_file.front() == '/' || source_file.find(':') != std::string_view::npos) {
    return {};
  }
  for (const platform::StackFrame& frame : frames) {
    const std::string_view file = frame.file;
    if (file.size() <= source_file.size() || !file.ends_with(source_file)) continue;
    const char before = file[file.size() - source_file.size() - 1];
    if (before == '/' || before == '\\') return std::string(file.substr(0, file.size() - source_file.size()));
  }
  return {};
}

std::string format_backtrace(const std::vector<platform::StackFrame>& frames, BacktraceStyle style,
                             std::string_view root) {
  std::size_t first = 0;
  std::size_t last = frames.size();
  if (style == BacktraceStyle::short_form) {
    while (first < last && is_reporting_frame(frames[first])) ++first;
    for (std::size_t i = first; i < last; ++i) {
      if (is_below_body(frames[i])) {
        last = i;
        break;
      }
    }
  }
  std::string text = "stack backtrace:\n";
  for (std::size_t i = first; i < last; ++i) {
    const platform::StackFrame& frame = frames[i];
    const std::string number = std::to_string(i - first);
    text += std::string(number.size() < 4 ? 4 - number.size() : 0, ' ') + number + ": ";
    if (style == BacktraceStyle::full) text += hex(frame.address) + " - ";
    text += frame.function.empty() ? "<unknown>" : frame.function;
    if (style != BacktraceStyle::full && frame.function.empty() && !frame.module.empty()) {
      text += " (" + module_name(frame.module) + " +" + hex(frame.offset) + ")";
    }
    text += '\n';
    // Where the call is in the source, then (full form) in the binary.
    if (!frame.file.empty()) {
      std::string_view file = frame.file;
      if (!root.empty() && file.starts_with(root)) file.remove_prefix(root.size());
      text += std::string(LOCATION_INDENT) + "at ";
      text += file;
      if (frame.line != 0) text += ':' + std::to_string(frame.line);
      text += '\n';
    }
    if (style == BacktraceStyle::full && !frame.module.empty()) {
      text += std::string(LOCATION_INDENT) + "at " + frame.module + " +" + hex(frame.offset) + '\n';
    }
  }
  if (style == BacktraceStyle::short_form) {
    text += "note: Some details are omitted, run with `BACKTRACE=full` for a verbose backtrace.\n";
  }
  return text;
}

}  // namespace harness
