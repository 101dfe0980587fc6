#pragma once
// The call stack of the calling thread, for failure reports.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One frame of a call stack. `function`, `module` and `file` are empty (and `line` 0) when the
// system cannot tell them. A call inlined into its caller is a frame of its own, with the same
// address as the frame of the function it was inlined into, which follows it.
struct StackFrame {
  std::uintptr_t address = 0;  // the return address (instruction pointer of the frame)
  std::string function;        // the demangled function name, e.g. "harness::fail(...)"
  std::string module;          // the executable or shared library that holds the address
  std::uintptr_t offset = 0;   // `address` relative to the module's load address
  std::string file;            // the source file of the call, as the debug information names it
  unsigned line = 0;           // its line in `file`
};

// The frames of the calling thread's stack, innermost first, starting at the caller of
// capture_stack. At most `max_frames` frames. Never throws for lack of symbols: unnamed frames
// keep their address only.
//
// Names come from the program's symbol table, so functions in anonymous namespaces are named
// too, as "(anonymous namespace)::f()"; a function inlined into its caller is named as its debug
// information names it, which for a function with internal linkage is its plain name ("f").
// Files and lines come from the debug information (built with -g; without it, names only).
// On Windows only the executable's own frames are named, not those of system DLLs.
std::vector<StackFrame> capture_stack(std::size_t max_frames = 128);

}  // namespace platform
