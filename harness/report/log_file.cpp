/*
 * Opens the run's log file and builds and writes its lines. A caller gets a LogFile from one of
 * the factories, which differ in whether earlier content survives, then passes each finished line
 * to write(). Failures to open or write surface as IoError.
 */
#include "harness/report/log_file.hpp"

#include <cerrno>
#include <system_error>

#include "harness/report/console_common.hpp"
#include "harness/core/io_error.hpp"

namespace harness {
namespace {

[[noreturn]] void throw_errno() {
  // A short write may leave errno at zero, which as an error code would mean success; EIO stands
  // in for it.
  throw IoError(std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
}

}  // namespace

std::optional<LogFile> LogFile::create_if_asked(const std::optional<std::string>& path) {
  if (!path) return std::nullopt;
  return create(*path);
}

LogFile LogFile::create(const std::string& path) {
  std::error_code error;
  platform::UniqueFile file = platform::create_output_file(path, error);
  if (!file) throw IoError(error);
  return LogFile(std::move(file));
}

std::optional<LogFile> LogFile::continue_if_asked(const std::optional<std::string>& path) {
  if (!path) return std::nullopt;
  std::error_code error;
  platform::UniqueFile file = platform::append_output_file(*path, error);
  if (!file) throw IoError(error);
  return LogFile(std::move(file));
}

void LogFile::write(std::string_view line) {
  // Cleared first, so that a value left by an earlier call is not reported as this write's error.
  errno = 0;
  if (std::fwrite(line.data(), 1, line.size(), file_.get()) != line.size()) throw_errno();
  if (std::fflush(file_.get()) != 0) throw_errno();
}

std::string log_line(const TestEntry& entry, const TestOutcome& outcome,
                     std::optional<Duration> exec_time) {
  std::string line;
  switch (outcome.kind) {
    case TestOutcome::Kind::Ok: line = "ok"; break;
    case TestOutcome::Kind::Failed: line = "failed"; break;
    case TestOutcome::Kind::FailedWithMessage: line = "failed: " + outcome.message; break;
    case TestOutcome::Kind::Ignored:
      line = "ignored";
      if (entry.has_ignore_message) line += ": " + std::string(entry.ignore_message);
      break;
    case TestOutcome::Kind::TimeLimitExceeded: line = "failed (time limit exceeded)"; break;
  }
  line += ' ';
  line += entry.name;
  // With a time of 12 ms, a test "a::b" that failed with message "boom" gives "failed: boom a::b
  // <0.012s>".
  if (exec_time) line += " <" + format_seconds(*exec_time, 3) + ">";
  line += '\n';
  return line;
}

}  // namespace harness
