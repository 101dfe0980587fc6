#include <windows.h>
#include <io.h>

#include <string>

#include "test_child_os.hpp"

namespace test_child {

long long read_stdin(char* buffer, std::size_t size) {
  DWORD got = 0;
  if (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, static_cast<DWORD>(size), &got, nullptr)) {
    return got;
  }
  return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;  // a closed pipe is the end of input
}

void close_every_descriptor() {
  for (int fd = 0; fd < 3; ++fd) (void)::_close(fd);
}

long long start_self(const std::string& self, const std::vector<std::string>& args) {
  // The program path is quoted because it may contain spaces; the arguments are joined bare, which
  // is why they must be simple words.
  std::wstring line = L"\"" + std::wstring(self.begin(), self.end()) + L"\"";
  for (const std::string& arg : args) line += L" " + std::wstring(arg.begin(), arg.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  // CreateProcessW may write to the command line, so it gets the string's mutable buffer. TRUE
  // lets the child inherit the standard handles set above.
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
    return -1;
  }
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  return info.dwProcessId;
}

int os_mode(std::string_view, const std::vector<std::string>&) { return 2; }

}  // namespace test_child
