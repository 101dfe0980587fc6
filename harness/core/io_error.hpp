#pragma once
// The failure of a report's output or of the log file; ends the run or the listing.

#include <string>
#include <system_error>

namespace harness {

class IoError : public std::system_error {
 public:
  explicit IoError(std::error_code code) : std::system_error(code) {}
  // The detailed diagnostic form: kind, system code and message.
  std::string debug() const;
};

}  // namespace harness
