#pragma once
// How a test body fails: a failed check writes the failure report to the test thread's standard
// error (the capture buffer while capture is on) and ends the body at once by throwing TestFailure,
// which the harness catches.

#include <cstdint>
#if !__has_builtin(__builtin_COLUMN)
#include <source_location>
#endif
#include <string>
#include <string_view>

namespace harness {

// A position in a source file; `current()` as a default argument gives the caller's position.
struct SourceLocation {
  const char* file = "";
  unsigned line = 0;
  unsigned column = 0;

#if __has_builtin(__builtin_COLUMN)
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          unsigned line = __builtin_LINE(),
                                          unsigned column = __builtin_COLUMN()) {
    return SourceLocation{file, line, column};
  }
#else
  static constexpr SourceLocation current(std::source_location at = std::source_location::current()) {
    return SourceLocation{at.file_name(), at.line(), at.column()};
  }
#endif
};

// The failure value of a failed check: its message text. Deliberately not derived from
// std::exception so that test code catching std::exception does not swallow a failed check.
class TestFailure {
 public:
  TestFailure(std::string message, SourceLocation location)
      : message_(std::move(message)), location_(location) {}
  const std::string& message() const { return message_; }
  const SourceLocation& location() const { return location_; }
  // Moves the message out: the harness takes it once it has caught the failure, so that a long
  // message is not copied.
  std::string take_message() && { return std::move(message_); }

 private:
  std::string message_;
  SourceLocation location_;
};

// Fails the running test with `message`: writes the failure report and throws TestFailure.
[[noreturn]] void fail(std::string message, SourceLocation location = SourceLocation::current());

// Fails the running test with `message` unless `condition` holds.
inline void check(bool condition, std::string_view message,
                  SourceLocation location = SourceLocation::current()) {
  if (!condition) fail(std::string(message), location);
}

// Names the calling thread for failure reports (and for the operating system where it can).
void set_current_thread_name(std::string name);
// The calling thread's name: the test's name on a test thread, "main" on the coordinating
// thread, "<unnamed>" on a thread that was never named.
std::string current_thread_name();

// The failure report for a failure at `location` on the calling thread, as it is written:
// "\nthread '{name}' ({id}) panicked at {file}:{line}:{column}:\n{message}\n", followed by the
// backtrace part chosen by the BACKTRACE variable (read once per process). Unset or "0": a note,
// only on the first report of the process.
std::string failure_report(std::string_view message, SourceLocation location);

// What follows the message in a failure report made on the calling thread, as BACKTRACE (read
// once per process) asks: unset or "0" — the one-line note, only the first time in the process;
// "full" — the whole stack; any other value — the stack from the failure up to the test body.
std::string backtrace_part();

// Ends the process because of a fatal condition outside any test body: writes the failure report
// of the calling thread to standard error and exits with status 101.
[[noreturn]] void fatal_error(std::string_view message,
                              SourceLocation location = SourceLocation::current());

}  // namespace harness
