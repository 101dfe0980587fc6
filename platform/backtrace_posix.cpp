#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>

#include "platform/backtrace.hpp"
#include "platform/backtrace_symbolizer.hpp"
#include "platform/os/backtrace_os.hpp"

namespace platform {

[[gnu::noinline]] std::size_t stack_addresses(void** addresses, std::size_t capacity, std::size_t skip) noexcept {
  // backtrace() writes the whole window it is given; the frames skipped (this function's first)
  // are read into the window and moved out. 256 frames: deeper stacks lose their outer frames.
  void* window[256];
  const std::size_t wanted = std::min(capacity + skip + 1, sizeof window / sizeof window[0]);
  const int count = ::backtrace(window, static_cast<int>(wanted));
  std::size_t written = 0;
  for (std::size_t i = skip + 1; i < static_cast<std::size_t>(count) && written < capacity; ++i) {
    addresses[written++] = window[i];
  }
  return written;
}

std::vector<StackFrame> capture_stack(std::size_t max_frames) {
  std::vector<void*> addresses(max_frames);
  // One frame skipped: capture_stack itself.
  addresses.resize(stack_addresses(addresses.data(), addresses.size(), 1));
  return frames_at(addresses.data(), addresses.size(), max_frames);
}

std::vector<StackFrame> frames_at(void* const* addresses, std::size_t count, std::size_t max_frames) {
  // libbacktrace finds the program through /proc/self/exe, and shared libraries as loaded.
  static const Symbolizer symbolizer(nullptr);
  std::vector<StackFrame> frames;
  for (std::size_t i = 0; i < count && frames.size() < max_frames; ++i) {
    StackFrame located;
    located.address = reinterpret_cast<std::uintptr_t>(addresses[i]);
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
