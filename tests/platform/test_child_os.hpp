#pragma once
// The parts of the test child that differ between operating systems.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace test_child {

// Reads up to `size` bytes of standard input; the count, 0 at its end, or -1 on an error.
long long read_stdin(char* buffer, std::size_t size);

// Starts this program again with `args` (words without spaces or quotes), inheriting the standard
// streams, and returns the new process's id without waiting for it; -1 when it cannot.
long long start_self(const std::string& self, const std::vector<std::string>& args);

// Closes every descriptor of the process, the standard streams too, as code turning itself into a
// daemon does (POSIX); on Windows the C runtime's three standard ones.
void close_every_descriptor();

// Runs a mode that only this operating system has; 2 for a mode it does not know.
int os_mode(std::string_view mode, const std::vector<std::string>& args);

}  // namespace test_child
