#include <windows.h>

#include "helpers/test_child_os.hpp"

namespace test_child {

long long read_stdin(char* buffer, std::size_t size) {
  DWORD got = 0;
  if (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, static_cast<DWORD>(size), &got, nullptr)) {
    return got;
  }
  return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;  // a closed pipe is the end of input
}

int os_mode(std::string_view, const std::vector<std::string>&) { return 2; }

}  // namespace test_child
