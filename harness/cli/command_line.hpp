#pragma once
// The harness's command line: parse_run_options turns the arguments (and a few environment
// variables) into RunOptions, shows help, or reports a usage error.

#include <string>
#include <variant>
#include <vector>

#include "harness/core/run_options.hpp"

namespace harness {

// The help text has been written to standard output.
struct HelpShown {};

// The command line is not valid; `message` is one line without the "error: " prefix (an argument
// it quotes is quoted as given, line breaks included).
struct UsageError {
  std::string message;
};

using ParseResult = std::variant<RunOptions, HelpShown, UsageError>;

// Parses `arguments` (the first being the program path, which is not parsed). May write the help
// text to standard output and the log-file warning to standard error; a malformed environment
// value ends the process as a fatal error.
ParseResult parse_run_options(const std::vector<std::string>& arguments);

// The warnings parse_run_options gives about a command line (a deprecated option) are not given
// again: an image that continues a run after a crash reads the command line its first image
// warned about.
void quiet_command_line_warnings();

}  // namespace harness
