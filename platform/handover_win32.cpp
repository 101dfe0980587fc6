// The fresh image on Windows, which has no exec: the crashed process starts its executable again
// with the state in an inherited file mapping, freezes every other thread of its own, and waits to
// end with the new process's exit status.

#include <windows.h>
#include <tlhelp32.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/handover.hpp"
#include "platform/system.hpp"

namespace platform {
namespace {

void (*exit_seen)(std::optional<int>) = nullptr;

// The working directory when the process started, read as the program is loaded, before any test
// can change it.
const std::filesystem::path start_directory = [] {
  std::error_code unreadable;
  return std::filesystem::current_path(unreadable);
}();

std::string last_error_text(const char* what) { return std::string(what) + " failed with error " + std::to_string(::GetLastError()); }

// Suspends every thread of this process but the calling one: the tests still running, and the
// crashed thread, whose wait would otherwise end the process.
void suspend_other_threads() {
  const DWORD self = ::GetCurrentThreadId();
  const DWORD process = ::GetCurrentProcessId();
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self) continue;
    if (HANDLE thread = ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID)) {
      ::SuspendThread(thread);
      ::CloseHandle(thread);
    }
  }
  ::CloseHandle(snapshot);
}

// Makes a standard handle one the new process inherits.
HANDLE inheritable_std(DWORD which) {
  HANDLE handle = ::GetStdHandle(which);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

}  // namespace

bool fresh_image_supported() noexcept { return true; }

std::string exec_self_with(int, char**, const char* variable, std::string_view bytes) {
  std::wstring exe;
  try {
    exe = current_executable().wstring();
  } catch (const std::exception& error) {
    return error.what();
  }
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const std::uint64_t size = bytes.size() + sizeof(std::uint64_t);
  HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE,
                                        static_cast<DWORD>(size >> 32), static_cast<DWORD>(size & 0xFFFFFFFFu), nullptr);
  if (mapping == nullptr) return last_error_text("CreateFileMappingW");
  void* view = ::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
  if (view == nullptr) {
    const std::string reason = last_error_text("MapViewOfFile");
    ::CloseHandle(mapping);
    return reason;
  }
  const std::uint64_t length = bytes.size();
  std::memcpy(view, &length, sizeof length);
  std::memcpy(static_cast<char*>(view) + sizeof length, bytes.data(), bytes.size());
  ::UnmapViewOfFile(view);
  const std::string value = std::to_string(reinterpret_cast<std::uintptr_t>(mapping));
  ::SetEnvironmentVariableA(variable, value.c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable_std(STD_INPUT_HANDLE);
  startup.hStdOutput = inheritable_std(STD_OUTPUT_HANDLE);
  startup.hStdError = inheritable_std(STD_ERROR_HANDLE);
  std::wstring command_line = ::GetCommandLineW();
  suspend_other_threads();
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        start_directory.empty() ? nullptr : start_directory.c_str(), &startup, &started)) {
    // The threads stay suspended: the caller ends the process.
    const std::string reason = last_error_text("CreateProcessW");
    ::CloseHandle(mapping);
    return reason;
  }
  ::CloseHandle(started.hThread);
  ::CloseHandle(mapping);
  // The new process answers for the run from now on: this one ends as it does.
  ::WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = 101;
  ::GetExitCodeProcess(started.hProcess, &code);
  ::TerminateProcess(::GetCurrentProcess(), code);
  ::ExitProcess(code);  // not reached
}

std::optional<std::string> take_handed_bytes(const char* variable, std::string& error) {
  char value[64];
  const DWORD length = ::GetEnvironmentVariableA(variable, value, sizeof value);
  if (length == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
  ::SetEnvironmentVariableA(variable, nullptr);
  (void)::_putenv((std::string(variable) + "=").c_str());
  char* end = nullptr;
  const unsigned long long number = length < sizeof value ? std::strtoull(value, &end, 10) : 0;
  if (length == 0 || length >= sizeof value || end == value || *end != '\0') {
    error = std::string(variable) + " names no handle";
    return std::nullopt;
  }
  HANDLE mapping = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(number));
  const void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (view == nullptr) {
    error = last_error_text("reading the handed-over run: MapViewOfFile");
    ::CloseHandle(mapping);
    return std::nullopt;
  }
  std::uint64_t size = 0;
  std::memcpy(&size, view, sizeof size);
  std::string bytes(static_cast<const char*>(view) + sizeof size, static_cast<std::size_t>(size));
  ::UnmapViewOfFile(view);
  ::CloseHandle(mapping);
  return bytes;
}

void watch_exit_calls(void (*seen)(std::optional<int> status)) {
  if (exit_seen != nullptr) return;
  exit_seen = seen;
  // MinGW's C library has no at_quick_exit: only exit is seen.
  std::atexit([] { exit_seen(std::nullopt); });
}

}  // namespace platform
