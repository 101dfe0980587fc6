#include "platform/console.hpp"

namespace platform {

// POSIX terminals take colour as bytes in the stream; there is no console to drive.
std::unique_ptr<NativeConsole> open_native_console() { return nullptr; }

}  // namespace platform
