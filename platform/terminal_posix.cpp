#include <unistd.h>

#include "platform/terminal.hpp"

namespace platform {

bool stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace platform
