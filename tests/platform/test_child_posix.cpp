/*
 * Gives the test child its system calls: reading stdin, starting itself again, and reporting the
 * signal and descriptor state it inherited. main tries its own modes first and passes the rest to
 * os_mode, whose return value becomes the exit status. A report that cannot be written ends in
 * status 3.
 */
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/system.hpp"
#include "test_child_os.hpp"

namespace test_child {

long long read_stdin(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(0, buffer, size);
    // A signal arriving before any data gives EINTR, which is neither end of input nor an error,
    // so the read is repeated.
    if (n >= 0 || errno != EINTR) return n;
  }
}

void close_every_descriptor() { (void)::close_range(0, ~0U, 0); }

long long start_self(const std::string& self, const std::vector<std::string>& args) {
  std::vector<char*> argv = {const_cast<char*>(self.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  // exec keeps descriptors 0 to 2, so the new process holds the caller's pipes open. The parent
  // already has the pid, so a failed exec shows only as status 127.
  if (pid == 0) {
    ::execv(self.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

int os_mode(std::string_view mode, const std::vector<std::string>& args) {
  const auto record = [](const std::string& text) {
    if (platform::write_stdout(text) || platform::write_stdout(std::string_view("", 1))) std::exit(3);
  };
  if (mode == "kill-self") {
    ::kill(::getpid(), std::atoi(args.at(2).c_str()));
    ::pause();
    return 4;
  }
  if (mode == "signal-state") {
    struct sigaction action {};
    ::sigaction(SIGPIPE, nullptr, &action);
    sigset_t mask;
    ::sigprocmask(SIG_BLOCK, nullptr, &mask);
    bool blocked = false;
    // sigismember gives -1 for a number it rejects, so only 1 counts as blocked.
    for (int sig = 1; sig < NSIG; ++sig) blocked = blocked || sigismember(&mask, sig) == 1;
    const std::string report = std::string("pipe=") +
                               (action.sa_handler == SIG_DFL ? "default" : "other") +
                               " mask=" + (blocked ? "blocked" : "empty");
    return platform::write_stdout(report) ? 3 : 0;
  }
  if (mode == "list-fds") {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return 3;
    while (const dirent* entry = ::readdir(dir)) {
      const int fd = std::atoi(entry->d_name);
      // Skips "." and "..", the standard streams, and the descriptor opendir itself opened.
      if (entry->d_name[0] == '.' || fd <= 2 || fd == ::dirfd(dir)) continue;
      // What the descriptor refers to, so that a test can tell whose it was.
      char target[512] = {};
      const std::string link = std::string("/proc/self/fd/") + entry->d_name;
      const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
      record(std::string(entry->d_name) + "=" + (n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "?"));
    }
    ::closedir(dir);
    return 0;
  }
  return 2;
}

}  // namespace test_child
