#include <dlfcn.h>
#include <execinfo.h>

#include "platform/backtrace.hpp"
#include "platform/backtrace_symbolizer.hpp"

namespace platform {

std::vector<StackFrame> capture_stack(std::size_t max_frames) {
  // libbacktrace finds the program through /proc/self/exe, and shared libraries as loaded.
  static const Symbolizer symbolizer(nullptr);
  // One more than asked for: the first frame is capture_stack itself.
  std::vector<void*> addresses(max_frames + 1);
  const int count = ::backtrace(addresses.data(), static_cast<int>(addresses.size()));
  std::vector<StackFrame> frames;
  for (int i = 1; i < count && frames.size() < max_frames; ++i) {
    StackFrame located;
    located.address = reinterpret_cast<std::uintptr_t>(addresses[static_cast<std::size_t>(i)]);
    // A return address points just past the call; one byte back stays inside the calling
    // function even when the call was its last instruction.
    const std::uintptr_t call = located.address - 1;
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(call), &info) != 0) {
      // The dynamic symbol's name, should libbacktrace find none.
      if (info.dli_sname != nullptr) located.function = demangle(info.dli_sname);
      if (info.dli_fname != nullptr) located.module = info.dli_fname;
      located.offset = located.address - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    }
    symbolizer.append_frames(call, located, frames);
  }
  if (frames.size() > max_frames) frames.resize(max_frames);
  return frames;
}

}  // namespace platform
