#pragma once
// Small helpers shared by the Windows sources: an owned HANDLE, wide-string conversions, the
// calling thread's last error as an error code and a whole write to a handle.

#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/utf16.hpp"

namespace platform {

// An owned kernel handle: move-only, closed when its owner ends.
class UniqueHandle {
 public:
  UniqueHandle() noexcept = default;
  explicit UniqueHandle(HANDLE handle) noexcept : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  HANDLE get() const noexcept { return handle_; }
  // Gives up ownership: the caller closes the handle, or keeps it for the process's life.
  HANDLE release() noexcept { return std::exchange(handle_, nullptr); }
  void reset() noexcept {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// UTF-8 (or the lossless form of utf16_to_wtf8) as a wide string for the W functions.
inline std::wstring to_wide(std::string_view text) {
  const std::u16string wide = utf8_to_utf16(text);
  return std::wstring(wide.begin(), wide.end());
}

// A wide string from the system as lossless UTF-8; see utf16_to_wtf8.
inline std::string from_wide(std::wstring_view text) {
  return utf16_to_wtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

// The calling thread's last Windows error.
inline std::error_code last_error() {
  return {static_cast<int>(::GetLastError()), std::system_category()};
}

// Writes all of `bytes` to the file or pipe `handle` (not a console), going on after a partial
// write. Returns the error of the first failed write.
inline std::error_code write_whole(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return last_error();
    bytes.remove_prefix(written);
  }
  return {};
}

// A function exported by a system DLL, or nullptr where this version of Windows lacks it.
template <typename Fn>
Fn system_function(const wchar_t* module, const char* name) {
  const HMODULE handle = ::GetModuleHandleW(module);
  if (handle == nullptr) return nullptr;
  // Through a plain function pointer type: converting FARPROC straight to another function type
  // draws a warning although the call is sound.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(handle, name)));
}

}  // namespace platform
