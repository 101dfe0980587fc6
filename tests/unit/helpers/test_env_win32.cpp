/*
 * Changes the test process's environment through the wide Windows calls, converting UTF-8 names
 * and values to UTF-16 first; a null value removes the variable.
 */
#include <windows.h>

#include "helpers/test_env.hpp"
#include "platform/utf16.hpp"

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
void unset_env(const std::string& name) { ::SetEnvironmentVariableW(wide(name).c_str(), nullptr); }

}  // namespace platform_test
