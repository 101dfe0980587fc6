#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/file.hpp"
#include "platform/os/unique_fd_posix.hpp"

namespace platform {
namespace {

std::error_code errno_code() { return {errno != 0 ? errno : EIO, std::generic_category()}; }

}  // namespace

namespace {

UniqueFile open_output_file(const std::string& path, int mode, const char* stream_mode, std::error_code& error) {
  // O_CLOEXEC at the open itself: set afterwards, a child spawned by another thread in between
  // would still inherit the descriptor. O_NONBLOCK because opening a FIFO for writing otherwise
  // waits for a reader, possibly forever; the descriptor is made blocking again at once.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | mode | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    error = errno_code();
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  std::FILE* file = nullptr;
  if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) file = ::fdopen(fd, stream_mode);
  if (file == nullptr) {
    error = errno_code();
    ::close(fd);
    return nullptr;
  }
  error.clear();
  return UniqueFile(file);
}

}  // namespace

UniqueFile create_output_file(const std::string& path, std::error_code& error) {
  return open_output_file(path, O_TRUNC, "wb", error);
}

UniqueFile append_output_file(const std::string& path, std::error_code& error) {
  return open_output_file(path, O_APPEND, "ab", error);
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

FileDelivery::FileDelivery(std::string path, std::error_code& error) : path_(std::move(path)) {
  struct stat status {};
  if (::stat(path_.c_str(), &status) != 0 || S_ISREG(status.st_mode)) {
    // The process id keeps two processes that deliver the same file apart, as in replace_file.
    partial_ = path_ + ".partial-" + std::to_string(::getpid());
  }
  file_ = create_output_file(partial_.empty() ? path_ : partial_, error);
  if (error) partial_.clear();  // nothing was made, nothing to remove
  error_ = error;
}

FileDelivery::~FileDelivery() {
  if (file_ == nullptr) return;
  file_.reset();
  if (!partial_.empty()) ::unlink(partial_.c_str());
}

std::error_code FileDelivery::write(std::string_view bytes) noexcept {
  if (!error_ && !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
    error_ = errno_code();
  }
  return error_;
}

std::error_code FileDelivery::finish() noexcept {
  if (file_ == nullptr) return error_;
  if (std::fclose(file_.release()) != 0 && !error_) error_ = errno_code();
  if (!partial_.empty()) {
    if (!error_ && ::rename(partial_.c_str(), path_.c_str()) != 0) error_ = errno_code();
    if (error_) ::unlink(partial_.c_str());
  }
  return error_;
}

std::optional<std::string> read_regular_file(const std::string& path, std::size_t limit, std::error_code& error) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, possibly forever.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.valid()) {
    error = errno_code();
    return std::nullopt;
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) {
    error = errno_code();
    return std::nullopt;
  }
  if (!S_ISREG(status.st_mode)) {
    error = std::make_error_code(std::errc::invalid_argument);
    return std::nullopt;
  }
  if (status.st_size < 0 || static_cast<std::uintmax_t>(status.st_size) > limit) {
    error = std::make_error_code(std::errc::file_too_large);
    return std::nullopt;
  }
  // The size is checked again as the bytes come: the file may grow after the fstat.
  std::string content(static_cast<std::size_t>(status.st_size) + 1, '\0');
  std::size_t got = 0;
  for (;;) {
    if (got == content.size()) {
      if (got > limit) {
        error = std::make_error_code(std::errc::file_too_large);
        return std::nullopt;
      }
      content.resize(std::min(limit + 1, content.size() * 2));
    }
    const ssize_t n = ::read(fd.get(), content.data() + got, content.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno_code();
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  content.resize(got);
  error.clear();
  return content;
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
