#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/temp_dir.hpp"
#include "platform/os/cleanup_os.hpp"
#include "platform/os/temp_dir_os.hpp"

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
  // An empty directory goes in one call, without a walk.
  if (::rmdir(path.c_str()) == 0) return;
  // remove_all stops at its first error. A process that was just killed may finish the call it was
  // in (a mkdir) after the walk read a directory, which then is not empty; another thread may be
  // removing the same tree. Go again while the tree is still there.
  bool short_of_descriptors = false;
  try {
    for (int pass = 0; pass < 64; ++pass) {
      std::error_code error;
      std::filesystem::remove_all(path, error);
      if (!error) return;
      std::error_code missing;
      if (!std::filesystem::exists(std::filesystem::symlink_status(path, missing))) return;
      if (error.value() == EMFILE || error.value() == ENFILE) {
        short_of_descriptors = true;
        break;
      }
      if (error != std::errc::no_such_file_or_directory && error != std::errc::directory_not_empty) return;
    }
  } catch (...) {  // remove_all may still report out of memory by exception
  }
  if (!short_of_descriptors) return;
  // remove_all holds a descriptor for every level it is in; the walk of the signal handlers holds
  // two at most. With the descriptors all but used up, other threads take and release them as
  // they start processes: the walk goes again, a little later, until the tree is gone (about a
  // second at the most).
  for (int pass = 0; pass < 500; ++pass) {
    cleanup::remove_dir_in_signal(path.c_str());
    struct stat left {};
    if (::lstat(path.c_str(), &left) != 0 && errno == ENOENT) return;
    const timespec pause{0, 2'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace platform
