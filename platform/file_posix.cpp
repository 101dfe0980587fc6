#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/file.hpp"
#include "platform/os/unique_fd_posix.hpp"

namespace platform {
namespace {

std::error_code errno_code() { return {errno != 0 ? errno : EIO, std::generic_category()}; }

}  // namespace

UniqueFile create_output_file(const std::string& path, std::error_code& error) {
  // O_CLOEXEC at the open itself: set afterwards, a child spawned by another thread in between
  // would still inherit the descriptor. O_NONBLOCK because opening a FIFO for writing otherwise
  // waits for a reader, possibly forever; the descriptor is made blocking again at once.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    error = errno_code();
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  std::FILE* file = nullptr;
  if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    error = errno_code();
    ::close(fd);
    return nullptr;
  }
  error.clear();
  return UniqueFile(file);
}

std::error_code replace_file(const std::string& path, std::string_view bytes) {
  // The process id keeps two processes that replace the same file apart.
  const std::string partial = path + ".partial-" + std::to_string(::getpid());
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return errno_code();
  std::error_code error = write_fd(fd, bytes);
  if (::close(fd) != 0 && !error) error = errno_code();
  if (!error && ::rename(partial.c_str(), path.c_str()) != 0) error = errno_code();
  if (error) ::unlink(partial.c_str());
  return error;
}

std::error_code deliver_file(const std::string& path, std::string_view bytes) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return replace_file(path, bytes);
  // Renaming over a device or a FIFO would destroy the node: the bytes go to it instead. No
  // O_TRUNC: it means nothing for these, and a directory is refused by the open (EISDIR).
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno_code();
  std::error_code error;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) error = errno_code();
  if (!error) error = write_fd(fd, bytes);
  if (::close(fd) != 0 && !error) error = errno_code();
  return error;
}

std::error_code touch_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return errno_code();
  ::close(fd);
  return {};
}

std::error_code remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno_code();
  return {};
}

}  // namespace platform
