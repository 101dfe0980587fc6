#include "platform/backtrace_symbolizer.hpp"

#include <backtrace.h>
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace platform {

std::string demangle(const char* symbol) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(symbol, nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(symbol);
}

namespace {

// A program without debug information, or with parts libbacktrace cannot read, still has its
// frames: they keep the names and modules they were located with.
void ignore_error(void*, const char*, int) {}

struct SourcePosition {
  std::string function;  // as the debug information has it: mangled, or a plain name
  std::string file;
  unsigned line = 0;
};

// The callbacks run inside libbacktrace's C code, which an exception must not cross: out of
// memory, they stop the lookup and keep what they have.
int on_position(void* data, std::uintptr_t, const char* file, int line, const char* function) noexcept {
  // Both null: the address lies outside the debug information.
  if (file == nullptr && function == nullptr) return 0;
  try {
    static_cast<std::vector<SourcePosition>*>(data)->push_back(
        {function != nullptr ? function : "", file != nullptr ? file : "",
         line > 0 ? static_cast<unsigned>(line) : 0u});
    return 0;
  } catch (...) {
    return 1;
  }
}

void on_symbol(void* data, std::uintptr_t, const char* symbol, std::uintptr_t, std::uintptr_t) noexcept {
  if (symbol == nullptr) return;
  try {
    *static_cast<std::string*>(data) = symbol;
  } catch (...) {
  }
}

}  // namespace

Symbolizer::Symbolizer(const char* executable) noexcept
    : state_(::backtrace_create_state(executable, /*threaded=*/0, ignore_error, nullptr)) {}

void Symbolizer::append_frames(std::uintptr_t lookup, const StackFrame& located,
                               std::vector<StackFrame>& frames) const {
  if (state_ == nullptr) {
    frames.push_back(located);
    return;
  }
  std::vector<SourcePosition> positions;
  // The symbol table names the outermost function fully, anonymous namespace and parameters
  // included; debug information gives a function with internal linkage its plain name only.
  std::string symbol;
  {
    const std::lock_guard lock(mutex_);
    ::backtrace_pcinfo(state_, lookup, on_position, ignore_error, &positions);
    ::backtrace_syminfo(state_, lookup, on_symbol, ignore_error, &symbol);
  }
  if (positions.empty()) positions.emplace_back();
  for (std::size_t i = 0; i < positions.size(); ++i) {
    StackFrame frame = located;
    const bool outermost = i + 1 == positions.size();
    if (outermost && !symbol.empty()) {
      frame.function = demangle(symbol.c_str());
    } else if (!positions[i].function.empty()) {
      frame.function = demangle(positions[i].function.c_str());
    } else if (!outermost) {
      frame.function.clear();  // `located` names the function it was inlined into
    }
    frame.file = std::move(positions[i].file);
    frame.line = positions[i].line;
    frames.push_back(std::move(frame));
  }
}

}  // namespace platform
