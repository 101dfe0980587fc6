#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

#include "platform/backtrace.hpp"

namespace platform {
namespace {

std::string demangle(const char* symbol) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(symbol, nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(symbol);
}

}  // namespace

std::vector<StackFrame> capture_stack(std::size_t max_frames) {
  // One more than asked for: the first frame is capture_stack itself.
  std::vector<void*> addresses(max_frames + 1);
  const int count = ::backtrace(addresses.data(), static_cast<int>(addresses.size()));
  std::vector<StackFrame> frames;
  for (int i = 1; i < count; ++i) {
    StackFrame frame;
    frame.address = reinterpret_cast<std::uintptr_t>(addresses[static_cast<std::size_t>(i)]);
    Dl_info info{};
    // A return address points just past the call; one byte back stays inside the calling
    // function even when the call was its last instruction.
    if (::dladdr(reinterpret_cast<void*>(frame.address - 1), &info) != 0) {
      if (info.dli_sname != nullptr) frame.function = demangle(info.dli_sname);
      if (info.dli_fname != nullptr) frame.module = info.dli_fname;
      frame.offset = frame.address - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

}  // namespace platform
