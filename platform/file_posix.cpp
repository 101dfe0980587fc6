#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file.hpp"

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

}  // namespace platform
