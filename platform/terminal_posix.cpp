#include <unistd.h>

#include "platform/terminal.hpp"

namespace platform {

bool stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

// POSIX terminals take colour as bytes in the stream; there is no console to drive.
std::unique_ptr<NativeConsole> open_native_console() { return nullptr; }

}  // namespace platform
