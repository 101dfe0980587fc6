#include <windows.h>

#include <algorithm>

#include "platform/backtrace.hpp"
#include "platform/win32_util.hpp"

namespace platform {

// Addresses and modules only: naming functions would need the debug help library and the
// program's symbol files.
std::vector<StackFrame> capture_stack(std::size_t max_frames) {
  // RtlCaptureStackBackTrace takes at most 62 frames in one call on older systems.
  constexpr std::size_t per_call = 62;
  std::vector<StackFrame> frames;
  std::vector<void*> addresses(per_call);
  ULONG skip = 1;  // capture_stack itself
  while (frames.size() < max_frames) {
    const auto wanted = static_cast<ULONG>(std::min(per_call, max_frames - frames.size()));
    const USHORT count = ::CaptureStackBackTrace(skip, wanted, addresses.data(), nullptr);
    if (count == 0) break;
    for (USHORT i = 0; i < count; ++i) {
      StackFrame frame;
      frame.address = reinterpret_cast<std::uintptr_t>(addresses[i]);
      HMODULE module = nullptr;
      if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                   GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               reinterpret_cast<LPCWSTR>(addresses[i]), &module) != 0) {
        wchar_t path[MAX_PATH];
        const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
        if (length != 0) frame.module = from_wide(std::wstring_view(path, length));
        frame.offset = frame.address - reinterpret_cast<std::uintptr_t>(module);
      }
      frames.push_back(std::move(frame));
    }
    if (count < wanted) break;
    skip += count;
  }
  return frames;
}

}  // namespace platform
