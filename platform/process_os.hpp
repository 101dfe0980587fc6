#pragma once
// Pieces of the child-process runner that each operating system provides for the shared code.

#include <string_view>

namespace platform {

// The standard name of a signal ("SIGKILL"), or "" when the number has none on this system.
std::string_view signal_name(int signal);

}  // namespace platform
