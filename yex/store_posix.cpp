// POSIX implementation of store.hpp.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <system_error>

#include "yex/diagnostics.hpp"
#include "yex/store.hpp"

namespace yex {
namespace {

std::string system_error_text(int error) { return std::generic_category().message(error); }

std::string failure_text(std::string_view what, const std::filesystem::path& path, int error) {
  // Paths are shown whole: a cut path would not tell which directory is at fault.
  return std::string(what) + " " + quote_for_diagnostic(path.string(), path.native().size()) +
         ": " + system_error_text(error);
}

// Flushes a directory's entries to disk. Returns 0 or the error number; file systems that
// cannot flush a directory (EINVAL) count as success, there being nothing more to do.
int sync_directory(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  if (::fsync(fd) != 0 && errno != EINVAL) error = errno;
  ::close(fd);
  return error;
}

// Writes all of `content`, resuming after short writes and interruptions. Returns 0 or errno.
int write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Reads from `fd` until its end or `limit` bytes.
Result<std::string> read_all(int fd, std::size_t limit) {
  std::string data;
  char buffer[8192];
  while (data.size() < limit) {
    const std::size_t wanted = std::min(sizeof buffer, limit - data.size());
    const ssize_t got = ::read(fd, buffer, wanted);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Result<std::string>::failure(system_error_text(errno));
    }
    if (got == 0) break;
    data.append(buffer, static_cast<std::size_t>(got));
  }
  return Result<std::string>::success(std::move(data));
}

// A name no other process or call uses at the same time: the process id, a per-process counter
// and random bits. It begins with '.', which no alarm id does, so it never meets an alarm file.
std::string temporary_name(const std::string& name) {
  static std::atomic<unsigned> counter{0};
  static std::mt19937_64 random{std::random_device{}()};
  return "." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(random() % 1000000007);
}

}  // namespace

std::optional<std::string> environment_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> create_private_directories(const std::filesystem::path& dir) {
  std::filesystem::path current;
  for (const std::filesystem::path& part : dir) {
    current /= part;
    if (part.empty() || part == current.root_path()) continue;
    if (::mkdir(current.c_str(), 0700) == 0) {
      const std::filesystem::path parent = current.has_parent_path() ? current.parent_path() : ".";
      if (const int error = sync_directory(parent)) {
        return failure_text("cannot sync directory", parent, error);
      }
      continue;
    }
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && ::stat(current.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) continue;
      return failure_text("cannot create directory", current, ENOTDIR);
    }
    return failure_text("cannot create directory", current, error);
  }
  return std::nullopt;
}

PublishResult publish_new_file(const std::filesystem::path& dir, const std::string& name,
                               std::string_view content) {
  const std::filesystem::path target = dir / name;
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = dir / temporary_name(name);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && (errno != EEXIST || attempt == 100)) {
      return {PublishStatus::failed,
              failure_text("cannot create temporary file", temporary, errno)};
    }
  }

  const auto abandon = [&](std::string_view step, int error) {
    ::unlink(temporary.c_str());
    return PublishResult{PublishStatus::failed, failure_text(step, temporary, error)};
  };
  if (const int error = write_all(fd, content)) {
    ::close(fd);
    return abandon("cannot write", error);
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return abandon("cannot sync", error);
  }
  if (::close(fd) != 0) return abandon("cannot close", errno);

  // link() gives the complete file its final name and fails with EEXIST instead of replacing an
  // existing file, which rename() would do.
  if (::link(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    if (error == EEXIST) return {PublishStatus::already_exists, {}};
    return {PublishStatus::failed, failure_text("cannot create", target, error)};
  }
  // The alarm is in place; should removing the temporary name fail, it stays as a hidden file.
  ::unlink(temporary.c_str());
  if (const int error = sync_directory(dir)) {
    return {PublishStatus::failed, failure_text("cannot sync directory", dir, error)};
  }
  return {PublishStatus::published, {}};
}

Result<std::string> read_file(const std::filesystem::path& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Result<std::string>::failure(system_error_text(errno));
  Result<std::string> data = read_all(fd, limit);
  ::close(fd);
  return data;
}

Result<std::string> read_standard_input(std::size_t limit) { return read_all(STDIN_FILENO, limit); }

}  // namespace yex
