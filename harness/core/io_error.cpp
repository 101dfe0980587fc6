/*
 * Builds the texts of an IoError from its error code; an empty description selects the listing
 * wording.
 */
#include "harness/core/io_error.hpp"

#include "platform/error.hpp"

namespace harness {

std::string IoError::debug() const { return platform::error_debug(code()); }

std::string IoError::message() const {
  if (failed_.empty()) return "error: io error when listing tests: " + debug() + "\n";
  return "error: " + failed_ + ": " + debug() + "\n";
}

}  // namespace harness
