#pragma once
// The yex command line.

#include <cstdint>
#include <ostream>
#include <span>
#include <string>

namespace yex {

// Exit statuses of yex.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_REFUSED = 1;  // invalid request or storage failure; nothing stored
inline constexpr int EXIT_USAGE = 2;    // no or unknown command, or an MSYS-mangled body

// The help text printed by --help.
std::string usage_text();

// Runs yex with `args` (the arguments after the program name) at Unix time `now`: writes help to
// `out` and every diagnostic and status line to `err`, reads the body from standard input when
// no other source is given, and returns the exit status.
int run_cli(std::span<const std::string> args, std::ostream& out, std::ostream& err,
            std::int64_t now);

}  // namespace yex
