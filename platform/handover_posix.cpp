// The fresh image on POSIX: a memory file inherited across execve of /proc/self/exe.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/error.hpp"
#include "platform/handover.hpp"
#include "platform/system.hpp"

extern char** environ;

namespace platform {
namespace {

std::string errno_text(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void (*exit_seen)(std::optional<int>) = nullptr;
// The process that registered the handlers: a child forked from it that calls exit ends as asked.
pid_t watching_pid = 0;

// The working directory when the process started, read as the program is loaded, before any test
// can change it.
const std::filesystem::path start_directory = [] {
  std::error_code unreadable;
  return std::filesystem::current_path(unreadable);
}();

}  // namespace

bool fresh_image_supported() noexcept { return true; }

std::string exec_self_with(int argc, char** argv, const char* variable, std::string_view bytes) {
  std::string exe;
  try {
    exe = current_executable().string();
  } catch (const std::exception& error) {
    return error.what();
  }
  // Not close-on-exec: the fresh image reads it.
  const int fd = ::memfd_create("harness-handover", 0);
  if (fd < 0) return errno_text("memfd_create");
  if (!write_all(fd, bytes) || ::lseek(fd, 0, SEEK_SET) != 0) {
    const std::string reason = errno_text("writing the handover");
    ::close(fd);
    return reason;
  }
  const std::string assignment = std::string(variable) + "=" + std::to_string(fd);
  const std::size_t name_size = std::strlen(variable);
  std::vector<char*> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, variable, name_size) == 0 && (*entry)[name_size] == '=') continue;
    env.push_back(*entry);
  }
  env.push_back(const_cast<char*>(assignment.c_str()));
  env.push_back(nullptr);
  std::vector<char*> args(argv, argv + argc);
  args.push_back(nullptr);
  // A test may have changed the working directory: relative paths of the command line and of the
  // environment mean what they meant at the start.
  if (!start_directory.empty()) (void)::chdir(start_directory.c_str());
  ::execve(exe.c_str(), args.data(), env.data());
  const std::string reason = errno_text("execve");
  ::close(fd);
  return reason;
}

std::optional<std::string> take_handed_bytes(const char* variable, std::string& error) {
  const char* value = std::getenv(variable);
  if (value == nullptr) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long fd = std::strtol(value, &end, 10);
  ::unsetenv(variable);
  if (errno != 0 || end == value || *end != '\0' || fd < 0 || fd > 1'000'000) {
    error = std::string(variable) + " names no descriptor: `" + value + "`";
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(fd), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno_text("reading the handed-over run");
      ::close(static_cast<int>(fd));
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(static_cast<int>(fd));
  return bytes;
}

void watch_exit_calls(void (*seen)(std::optional<int> status)) {
  if (exit_seen != nullptr) return;
  exit_seen = seen;
  watching_pid = ::getpid();
#ifdef __GLIBC__
  // on_exit gives the status, which atexit does not.
  ::on_exit(
      [](int status, void*) {
        if (::getpid() == watching_pid) exit_seen(status);
      },
      nullptr);
#else
  std::atexit([] {
    if (::getpid() == watching_pid) exit_seen(std::nullopt);
  });
#endif
  std::at_quick_exit([] {
    if (::getpid() == watching_pid) exit_seen(std::nullopt);
  });
}

}  // namespace platform
