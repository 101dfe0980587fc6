#pragma once
// The failure of a report's output or of the log file; ends the run or the listing.

#include <string>
#include <system_error>
#include <utility>

namespace harness {

class IoError : public std::system_error {
 public:
  explicit IoError(std::error_code code) : std::system_error(code) {}
  // A failure of something other than the report on standard output or the log file, described
  // by `failed` ("cannot write ... to ..."), which the error message then names.
  IoError(std::error_code code, std::string failed) : std::system_error(code), failed_(std::move(failed)) {}
  // The detailed diagnostic form: kind, system code and message.
  std::string debug() const;
  // The line that reports this error on standard error, line end included: "error: io error when
  // listing tests: {debug}", or "error: {failed}: {debug}" when the failure was described.
  std::string message() const;

 private:
  std::string failed_;
};

}  // namespace harness
