#pragma once
// Names, source files and lines for the addresses of a captured stack, read with libbacktrace
// from the program's symbol table and DWARF debug information. Shared by the POSIX and Windows
// captures of backtrace.hpp.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backtrace.hpp"

struct backtrace_state;

namespace platform {

// `symbol` demangled ("_ZN7harness4failEv" -> "harness::fail()"); a name that is not a mangled
// C++ name ("main") as it is.
std::string demangle(const char* symbol);

class Symbolizer {
 public:
  // Reads `executable` (nullptr: the running program, as the system finds it) when first asked
  // for frames, once; the name must stay valid until then. Never throws: a program it cannot read
  // leaves frames as they were located.
  explicit Symbolizer(const char* executable) noexcept;

  // Appends the frames at `lookup` (an address inside a call instruction, as the program's file
  // places it) to `frames`: one per call inlined there, innermost first, then the function that
  // holds it. Each is a copy of `located` (address, module) with name, file and line filled in
  // where known; when nothing is known, `located` itself. Safe to call from any thread: calls
  // take turns.
  void append_frames(std::uintptr_t lookup, const StackFrame& located, std::vector<StackFrame>& frames) const;

 private:
  // Reading the debug information takes a tenth of a second or more; threads that fail at once
  // wait for the first to read it rather than each read their own copy, as libbacktrace's
  // threaded mode would.
  mutable std::mutex mutex_;
  backtrace_state* state_;
};

}  // namespace platform
