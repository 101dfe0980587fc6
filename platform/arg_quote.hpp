#pragma once
// Command lines for Windows programs, which receive one string and split it themselves.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// `argument` quoted so that the standard splitting rules of the Windows C runtime give it back as
// exactly one argument: left as it is when it is non-empty and holds no space, tab, newline,
// vertical tab or quote; otherwise in double quotes, with every quote escaped by a backslash and
// the backslashes before a quote or before the closing quote doubled.
std::string quote_windows_argument(std::string_view argument);

// The whole command line: the program in double quotes (the runtime takes the program name up to
// the next quote, without escapes) followed by each argument quoted, separated by spaces.
// Returns "" when the program itself holds a quote, which no command line can express.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

}  // namespace platform
