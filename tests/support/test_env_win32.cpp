/*
 * Keeps the narrow-string interface by converting UTF-8 to UTF-16 for the wide Windows calls, and
 * judges a process by its exit code.
 */
#include <windows.h>

#include "platform/utf16.hpp"
#include "tests/support/test_env.hpp"

namespace platform_test {
namespace {

std::wstring wide(const std::string& text) {
  const std::u16string utf16 = platform::utf8_to_utf16(text);
  return std::wstring(utf16.begin(), utf16.end());
}

}  // namespace

void set_env(const std::string& name, const std::string& value) {
  ::SetEnvironmentVariableW(wide(name).c_str(), wide(value).c_str());
}
// A null value removes the variable.
void unset_env(const std::string& name) { ::SetEnvironmentVariableW(wide(name).c_str(), nullptr); }

bool process_running(long long pid) {
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return false;
  DWORD code = 0;
  // Read before the handle is closed; a failed query counts as not running.
  const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  ::CloseHandle(process);
  return running;
}

}  // namespace platform_test
