#include <windows.h>

#include "platform/temp_dir.hpp"
#include "platform/os/temp_dir_os.hpp"
#include "platform/os/win32_util.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Clears the read-only attribute of everything below `path`, which otherwise refuses deletion.
void make_writable(const fs::path& path) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    const DWORD attributes = ::GetFileAttributesW(it->path().c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      ::SetFileAttributesW(it->path().c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
  }
}

}  // namespace

fs::path system_temp_dir() {
  // GetTempPath2W (Windows 11, Server 2022) gives SYSTEM processes a private directory; where it
  // is missing GetTempPathW answers the same for everyone else.
  using GetTempPathFn = DWORD(WINAPI*)(DWORD, LPWSTR);
  static const GetTempPathFn get_temp_path = [] {
    const auto newer = system_function<GetTempPathFn>(L"kernel32.dll", "GetTempPath2W");
    return newer != nullptr ? newer : &::GetTempPathW;
  }();
  std::wstring buffer(MAX_PATH + 1, L'\0');
  const DWORD length = get_temp_path(static_cast<DWORD>(buffer.size()), buffer.data());
  buffer.resize(length < buffer.size() ? length : 0);
  fs::path dir(buffer);
  // The answer ends in a separator; without it, names join onto it with exactly one.
  if (dir.has_relative_path() && !dir.has_filename()) dir = dir.parent_path();
  std::error_code ignored;
  fs::path absolute = fs::absolute(dir, ignored);
  return absolute.empty() ? dir : absolute;
}

std::error_code create_private_directory(const fs::path& path) {
  // Default security: the new directory inherits the access rules of its parent, which for the
  // user's temporary directory already keeps other users out.
  if (!::CreateDirectoryW(path.c_str(), nullptr)) return last_error();
  return {};
}

bool directory_holds_only(const fs::path& dir, std::string_view name) noexcept {
  try {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((dir / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    const std::wstring wanted = to_wide(name);
    bool seen = false;
    bool other = false;
    do {
      const std::wstring_view entry = found.cFileName;
      if (entry == L"." || entry == L"..") continue;
      const bool directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                             (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
      if (!name.empty() && !seen && directory && entry == wanted) {
        seen = true;
      } else {
        other = true;
      }
    } while (!other && ::FindNextFileW(search, &found));
    ::FindClose(search);
    return !other && (name.empty() || seen);
  } catch (...) {  // the paths are made with memory that may be refused
    return false;
  }
}

void remove_tree(const fs::path& path) noexcept {
  try {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (!ec) return;
    make_writable(path);
    fs::remove_all(path, ec);
  } catch (...) {  // remove_all may still report out of memory by exception
  }
}

}  // namespace platform
