#pragma once
// The call stack of the calling thread, for failure reports.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One frame of a call stack. `function` and `module` are empty when the system cannot name them.
struct StackFrame {
  std::uintptr_t address = 0;  // the return address (instruction pointer of the frame)
  std::string function;        // the demangled function name, e.g. "harness::fail(...)"
  std::string module;          // the executable or shared library that holds the address
  std::uintptr_t offset = 0;   // `address` relative to the module's load address
};

// The frames of the calling thread's stack, innermost first, starting at the caller of
// capture_stack. At most `max_frames` frames. Never throws for lack of symbols: unnamed frames
// keep their address only. Names come from the dynamic symbol table, so executables should be
// linked with their symbols exported.
std::vector<StackFrame> capture_stack(std::size_t max_frames = 128);

}  // namespace platform
