#pragma once
// The call stack of the calling thread, for failure reports; and the stack where an exception was
// thrown, kept from its throw to its destruction.

#include <cstdint>
#include <exception>
#include <optional>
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

// Whether an executable linked with the harness keeps the stack of each exception as it is thrown,
// for thrown_stack: off until turned on. Turning it on costs each throw a stack capture into a
// fixed table (no allocation); off, a throw costs one atomic load more.
//
// The throws seen are those that call __cxa_throw from code linked into the executable, which the
// link option --wrap=__cxa_throw redirects (given with the harness target, GCC and clang, ELF and
// MinGW alike): the program's own code, static libraries, and a C++ runtime linked statically.
// Throws inside a shared C++ runtime (std::vector::at, std::stoi, operator new of a dynamically
// linked libstdc++) and std::make_exception_ptr are not seen; nor is anything where the build has
// no such option (thrown_stack_supported).
void capture_thrown_stacks(bool on) noexcept;

// Whether this build can keep thrown stacks at all.
bool thrown_stack_supported() noexcept;

// The frames of the stack where the exception held by `error` was thrown, innermost first,
// starting at the function that threw it; std::nullopt when its throw was not seen (see
// capture_thrown_stacks), capture was off then, or the table of live exceptions was full. The stack
// lives as long as the exception object, on any thread: a rethrow (`throw;`,
// std::rethrow_exception) keeps it, a `throw e;` makes a new exception with a stack of its own.
std::optional<std::vector<StackFrame>> thrown_stack(const std::exception_ptr& error);

}  // namespace platform
