#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "platform/temp_dir.hpp"
#include "platform/temp_dir_os.hpp"

namespace platform {

std::filesystem::path system_temp_dir() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::filesystem::path dir = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  std::error_code ignored;
  std::filesystem::path absolute = std::filesystem::absolute(dir, ignored);
  return absolute.empty() ? dir : absolute;
}

std::error_code create_private_directory(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0700) != 0) return {errno, std::system_category()};
  return {};
}

void remove_tree(const std::filesystem::path& path) noexcept {
  try {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  } catch (...) {  // remove_all may still report out of memory by exception
  }
}

}  // namespace platform
