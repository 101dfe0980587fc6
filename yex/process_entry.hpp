#pragma once
// What yex's entry point needs from the operating system before it starts.

#include <string>
#include <vector>

namespace yex {

// Makes the standard streams binary (a line feed stays one byte) and returns the arguments after
// the program name as UTF-8. On Windows they come from the wide command line, since the runtime's
// `argv` holds only the ANSI code page; elsewhere they are `argv` as given.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace yex
