#pragma once
// Whether standard output reaches a terminal that a person reads.

#include <string_view>

namespace platform {

// True when standard output is a terminal: on POSIX a tty; on Windows a console (its console mode
// can be read) or the pipe that an MSYS or Cygwin terminal uses as its pseudo-terminal.
bool stdout_is_terminal();

// True when `pipe_name` names the pipe of an MSYS or Cygwin pseudo-terminal: its last
// backslash-separated component begins with "msys-" or "cygwin-" and contains "-pty".
bool is_msys_pty_pipe_name(std::wstring_view pipe_name);

}  // namespace platform
