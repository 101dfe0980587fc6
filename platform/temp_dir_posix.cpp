#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/temp_dir.hpp"
#include "platform/os/cleanup_os.hpp"
#include "platform/os/dir_entries_posix.hpp"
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

namespace {

// Removes the tree at `top` with one descriptor open at a time, where remove_all holds one per
// level: each directory is opened by its path, read until its first subdirectory, closed, and
// the walk goes on by path into that subdirectory, or back to the parent once the directory is
// empty. Returns false, to be tried again, when even one descriptor is refused; true when the
// tree is gone or cannot go (a directory that cannot be emptied is passed over, not retried).
bool remove_holding_one_descriptor(const std::string& top) noexcept {
  try {
    std::string path = top;
    std::vector<std::string> stuck;
    for (long step = 0; step < (1L << 20); ++step) {
      const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (dir < 0) {
        if (errno == EMFILE || errno == ENFILE) return false;
        if (path == top) return true;
        stuck.push_back(path);
        path.resize(path.rfind('/'));
        continue;
      }
      std::string subdirectory;
      dir_entries::visit_entries(dir, [&](ino64_t, const char* name) {
        if (::unlinkat(dir, name, 0) == 0) return false;
        const std::string below = path + "/" + name;
        if (std::find(stuck.begin(), stuck.end(), below) != stuck.end()) return false;
        subdirectory = below;
        return true;
      });
      ::close(dir);
      if (!subdirectory.empty()) {
        path = std::move(subdirectory);
        continue;
      }
      if (::rmdir(path.c_str()) != 0 && errno != ENOENT) stuck.push_back(path);
      if (path == top) return true;
      path.resize(path.rfind('/'));
    }
  } catch (...) {  // out of memory for a path: the tree stays
  }
  return true;
}

}  // namespace

bool directory_holds_only(const std::filesystem::path& dir, std::string_view name) noexcept {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool seen = false;
  bool other = false;
  (void)dir_entries::visit_entries(fd, [&](ino64_t, const char* entry) {
    struct stat status {};
    // Not every file system fills in an entry's type; the entry itself is looked at then.
    const bool directory = name == entry && !seen && ::fstatat(fd, entry, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISDIR(status.st_mode);
    if (directory) {
      seen = true;
    } else {
      other = true;
    }
    return other;
  });
  ::close(fd);
  return !other && (name.empty() || seen);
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
      if (error != std::errc::no_such_file_or_directory && error != std::errc::directory_not_empty) break;
    }
  } catch (...) {  // remove_all may report out of memory by exception, or by its error code
  }
  if (!short_of_descriptors) {
    // Out of memory, or what remove_all could not remove: the walk of the signal handlers, which
    // allocates nothing, takes what can go.
    cleanup::remove_dir_in_signal(path.c_str());
    return;
  }
  // With the descriptors all but used up, other threads take and release them as they start
  // processes: the walk that holds one goes again, a little later, until the tree is gone (about a
  // second at the most).
  for (int pass = 0; pass < 500; ++pass) {
    if (remove_holding_one_descriptor(path.native())) return;
    const timespec pause{0, 2'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace platform
