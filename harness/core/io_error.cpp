#include "harness/core/io_error.hpp"

#include "platform/error.hpp"

namespace harness {

std::string IoError::debug() const { return platform::error_debug(code()); }

}  // namespace harness
