#pragma once
// The log file that --logfile asks for: created (or emptied) when a run or listing begins, one
// line appended per event.

#include <optional>
#include <string>
#include <string_view>

#include "harness/core/outcome.hpp"
#include "platform/file.hpp"

namespace harness {

class LogFile {
 public:
  // Creates `path`, replacing an existing file; child processes never inherit it. Throws IoError
  // when it cannot be created.
  static LogFile create(const std::string& path);
  // The log file that --logfile asks for (created as above), or none when it asks for none.
  static std::optional<LogFile> create_if_asked(const std::optional<std::string>& path);
  // The same for a run that goes on in a fresh image: the file is written at its end, what the run
  // logged before kept.
  static std::optional<LogFile> continue_if_asked(const std::optional<std::string>& path);

  // Appends `line` (which carries its own line end) and flushes it. Throws IoError.
  void write(std::string_view line);

 private:
  explicit LogFile(platform::UniqueFile file) : file_(std::move(file)) {}
  platform::UniqueFile file_;
};

// The log line of one result: "{result} {name}", " <{seconds with three decimals}s>" when
// `exec_time` is present, and a line end. {result} is "ok", "failed", "failed: {message}",
// "ignored" (", "ignored: {ignore message}" when the entry has one) or
// "failed (time limit exceeded)".
std::string log_line(const TestEntry& entry, const TestOutcome& outcome,
                     std::optional<Duration> exec_time);

}  // namespace harness
