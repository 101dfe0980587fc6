// POSIX implementation of store.hpp.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "yex/diagnostics.hpp"
#include "yex/store.hpp"
#include "yex/store_posix.hpp"
#include "yex/temporary_files.hpp"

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

// Closes the descriptor when its owner ends.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { close(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now; 0 or the error number.
  int close() {
    if (!valid()) return 0;
    return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

PublishResult failed(std::string_view step, const std::filesystem::path& path, int error) {
  return {PublishStatus::failed, failure_text(step, path, error)};
}

// A new regular file in `dir` that has no name (Linux's O_TMPFILE), open for writing, or -1 with
// errno set; EOPNOTSUPP where the system has no such files.
int open_unnamed_file(const std::filesystem::path& dir) {
#ifdef O_TMPFILE
  return ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
#else
  errno = EOPNOTSUPP;
  return -1;
#endif
}

// publish_new_file through a file that has no name until linkat gives it its final one, once it
// is complete: until then the kernel frees it with its last descriptor, so a crash at any step
// leaves nothing in `dir`. Returns nothing when no unnamed file can be made or named here, for
// the caller to use a named temporary file instead.
std::optional<PublishResult> publish_through_unnamed_file(const std::filesystem::path& dir,
                                                          const std::string& name,
                                                          std::string_view content) {
  const std::filesystem::path target = dir / name;
  Descriptor file(open_unnamed_file(dir));
  if (!file.valid()) {
    const int error = errno;
    // EOPNOTSUPP: the file system has no unnamed files. EISDIR: a kernel older than O_TMPFILE
    // read it as O_DIRECTORY. EINVAL: how some file systems refuse the flag.
    if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL) return std::nullopt;
    return failed("cannot create temporary file in", dir, error);
  }
  if (const int error = write_all(file.get(), content)) {
    return failed("cannot write", target, error);
  }
  if (::fsync(file.get()) != 0) return failed("cannot sync", target, errno);

  // Linking the descriptor's /proc entry names the file without the privilege that AT_EMPTY_PATH
  // needs. Like link(), linkat fails with EEXIST instead of replacing an existing file.
  const std::string self = "/proc/self/fd/" + std::to_string(file.get());
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    const int error = errno;
    if (error == EEXIST) return PublishResult{PublishStatus::already_exists, {}};
    // Without /proc the file cannot be named; a named temporary file still can.
    if (error == ENOENT && ::access("/proc/self/fd", F_OK) != 0) return std::nullopt;
    return failed("cannot create", target, error);
  }
  // fsync has already reported any write error, so a failing close loses nothing.
  file.close();
  if (const int error = sync_directory(dir)) return failed("cannot sync directory", dir, error);
  return PublishResult{PublishStatus::published, {}};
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
  if (std::optional<PublishResult> result = publish_through_unnamed_file(dir, name, content)) {
    return std::move(*result);
  }
  // A named temporary file outlives a crash of its writer: clear those of earlier crashes first.
  remove_stale_temporaries(dir);
  return publish_through_named_file(dir, name, content);
}

PublishResult publish_through_named_file(const std::filesystem::path& dir,
                                         const std::string& name, std::string_view content) {
  const std::filesystem::path target = dir / name;
  std::filesystem::path temporary;
  int created = -1;
  for (int attempt = 0; created < 0; ++attempt) {
    temporary = dir / temporary_name(name, static_cast<std::uint64_t>(::getpid()));
    created = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (created < 0 && (errno != EEXIST || attempt == 100)) {
      return failed("cannot create temporary file", temporary, errno);
    }
  }
  Descriptor file(created);

  const auto abandon = [&](std::string_view step, int error) {
    file.close();
    ::unlink(temporary.c_str());
    return failed(step, temporary, error);
  };
  if (const int error = write_all(file.get(), content)) return abandon("cannot write", error);
  if (::fsync(file.get()) != 0) return abandon("cannot sync", errno);
  if (const int error = file.close()) return abandon("cannot close", error);

  // link() gives the complete file its final name and fails with EEXIST instead of replacing an
  // existing file, which rename() would do.
  if (::link(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    if (error == EEXIST) return {PublishStatus::already_exists, {}};
    return failed("cannot create", target, error);
  }
  // The alarm is in place; should removing the temporary name fail, a later
  // remove_stale_temporaries removes it once this process has ended and the file is old.
  ::unlink(temporary.c_str());
  if (const int error = sync_directory(dir)) return failed("cannot sync directory", dir, error);
  return {PublishStatus::published, {}};
}

bool process_may_be_running(std::uint64_t pid) {
  // Numbers no pid_t can hold name no process; 0 would mean this process group.
  if (pid == 0 || pid > static_cast<std::uint64_t>(INT_MAX)) return false;
  // EPERM: the process exists but belongs to another user.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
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
