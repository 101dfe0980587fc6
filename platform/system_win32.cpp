#include <fcntl.h>
#include <io.h>
// windows.h first: shellapi.h needs its types.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/system.hpp"
#include "platform/utf8.hpp"
#include "platform/os/win32_util.hpp"

namespace platform {
namespace {

// The variable's raw value, or nothing when it is unset.
std::optional<std::wstring> raw_env(const std::string& name) {
  const std::wstring wide_name = to_wide(name);
  std::wstring value(128, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD needed = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                   static_cast<DWORD>(value.size()));
    if (needed == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::wstring();  // set but empty
    }
    if (needed < value.size()) {
      value.resize(needed);
      return value;
    }
    value.resize(needed);  // too small: `needed` counts the terminating NUL
  }
}

// Names `thread` for the system where it keeps names (Windows 10 1607 and later; older systems
// simply show no name).
void set_thread_description(HANDLE thread, const std::string& name) {
  using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto set_description =
      system_function<SetThreadDescriptionFn>(L"kernel32.dll", "SetThreadDescription");
  if (set_description == nullptr) return;
  const std::wstring wide = to_wide(name.substr(0, name.find('\0')));
  // Some systems report success with a value other than S_OK; a failure is ignored either way.
  (void)SUCCEEDED(set_description(thread, wide.c_str()));
}

std::error_code write_handle(DWORD which, std::string_view bytes) {
  const HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return {ERROR_INVALID_HANDLE, std::system_category()};
  }
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) {
    // A console shows text as UTF-16 whatever its code page: hand it the characters.
    const std::wstring wide = to_wide(bytes);
    std::wstring_view rest = wide;
    while (!rest.empty()) {
      DWORD written = 0;
      if (!::WriteConsoleW(handle, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr)) {
        return last_error();
      }
      rest.remove_prefix(written);
    }
    return {};
  }
  return write_whole(handle, bytes);
}

}  // namespace

std::optional<std::string> get_env_bytes(const std::string& name) {
  const std::optional<std::wstring> value = raw_env(name);
  if (!value) return std::nullopt;
  return from_wide(*value);
}

void unset_env(const std::string& name) {
  const std::wstring wide_name = to_wide(name);
  (void)::SetEnvironmentVariableW(wide_name.c_str(), nullptr);
  // The C runtime keeps a copy of the environment of its own, which getenv reads.
  (void)::_wputenv_s(wide_name.c_str(), L"");
}

std::optional<std::string> get_env(const std::string& name) {
  std::optional<std::string> value = get_env_bytes(name);
  if (value && !is_valid_utf8(*value)) return std::nullopt;
  return value;
}

std::filesystem::path path_from_bytes(std::string_view bytes) { return std::filesystem::path(to_wide(bytes)); }

std::string path_bytes(const std::filesystem::path& path) { return from_wide(path.native()); }

std::vector<std::pair<std::string, std::string>> environment() {
  std::vector<std::pair<std::string, std::string>> variables;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (block == nullptr) return variables;
  for (const wchar_t* entry = block; *entry != L'\0';) {
    const std::wstring_view text(entry);
    entry += text.size() + 1;
    // Names of the per-drive current directories begin with '=' ("=C:"): look past it.
    const std::size_t equals = text.find(L'=', 1);
    if (equals == std::wstring_view::npos) continue;
    variables.emplace_back(from_wide(text.substr(0, equals)), from_wide(text.substr(equals + 1)));
  }
  ::FreeEnvironmentStringsW(block);
  return variables;
}

bool env_names_equal(std::string_view a, std::string_view b) {
  const std::wstring wide_a = to_wide(a);
  const std::wstring wide_b = to_wide(b);
  // The comparison Windows itself uses for variable names: ordinal, upper-cased.
  return ::CompareStringOrdinal(wide_a.data(), static_cast<int>(wide_a.size()), wide_b.data(),
                                static_cast<int>(wide_b.size()), TRUE) == CSTR_EQUAL;
}

std::filesystem::path current_executable() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string_view executable_suffix() { return ".exe"; }

std::string_view target_runner_variable() { return "TARGET_X86_64_PC_WINDOWS_MSVC_RUNNER"; }

std::uint64_t current_thread_id() { return ::GetCurrentThreadId(); }

namespace {
// The name this thread last gave itself, for the threads it starts (name_for_new_thread).
thread_local std::string own_thread_name;
}  // namespace

void set_os_thread_name(std::string_view name) {
  own_thread_name.assign(name);
  set_thread_description(::GetCurrentThread(), own_thread_name);
}

// A new thread starts without a description here: it takes its creator's.
std::string name_for_new_thread() { return own_thread_name; }

void set_os_thread_name(std::uint64_t thread_id, const std::string& name) {
  const UniqueHandle thread(
      ::OpenThread(THREAD_SET_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(thread_id)));
  if (thread.get() == nullptr) return;
  set_thread_description(thread.get(), name);
}

int current_processor() { return -1; }

void move_to_processor(int) {}

unsigned processor_count() {
  const DWORD count = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  if (count != 0) return count;
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  return info.dwNumberOfProcessors;
}

void init_process() {
  // The C runtime's text mode would turn every "\n" into "\r\n".
  (void)_setmode(_fileno(stdin), _O_BINARY);
  (void)_setmode(_fileno(stdout), _O_BINARY);
  (void)_setmode(_fileno(stderr), _O_BINARY);
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  // The runtime's argv is in the ANSI code page; the wide command line holds every character.
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(from_wide(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

std::error_code write_stdout(std::string_view bytes) {
  // One write at a time across both streams, so that a terminate handler's report or a concurrent
  // writer never lands in the middle of this one.
  const auto held = hold_standard_streams();
  return write_handle(STD_OUTPUT_HANDLE, bytes);
}

std::error_code write_stderr(std::string_view bytes) {
  const auto held = hold_standard_streams();
  return write_handle(STD_ERROR_HANDLE, bytes);
}

}  // namespace platform
