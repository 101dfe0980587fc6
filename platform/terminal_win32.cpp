#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal.hpp"

namespace platform {
namespace {

// The name of the pipe behind `handle`, or an empty string when it cannot be read.
std::wstring pipe_name(HANDLE handle) {
  // FILE_NAME_INFO holds a length and the name's UTF-16 units, not NUL-terminated.
  std::vector<std::byte> buffer(sizeof(FILE_NAME_INFO) + 1024 * sizeof(WCHAR));
  auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
  if (!GetFileInformationByHandleEx(handle, FileNameInfo, info, static_cast<DWORD>(buffer.size()))) {
    return {};
  }
  return std::wstring(info->FileName, info->FileNameLength / sizeof(WCHAR));
}

}  // namespace

bool stdout_is_terminal() {
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) return true;
  if (GetFileType(handle) != FILE_TYPE_PIPE) return false;
  return is_msys_pty_pipe_name(pipe_name(handle));
}

}  // namespace platform
