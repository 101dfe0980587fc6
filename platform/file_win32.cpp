#include <cerrno>
#include <cstdio>

#include "platform/file.hpp"
#include "platform/win32_util.hpp"

namespace platform {

UniqueFile create_output_file(const std::string& path, std::error_code& error) {
  // "N": the C runtime creates the handle non-inheritable. The wide call takes the UTF-8 path as
  // given; the narrow one would read it in the ANSI code page.
  errno = 0;
  std::FILE* file = ::_wfopen(to_wide(path).c_str(), L"wbN");
  if (file == nullptr) {
    error = {errno != 0 ? errno : EIO, std::generic_category()};
    return nullptr;
  }
  error.clear();
  return UniqueFile(file);
}

}  // namespace platform
