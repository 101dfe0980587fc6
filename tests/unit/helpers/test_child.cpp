// A stand-in child for the process runner's tests; its first argument names what it does.
//   echo-args A...     each argument to stdout, each followed by a NUL byte
//   emit-out N         N bytes to stdout          emit-err N   N bytes to stderr
//   emit-both N        N bytes to each of stdout and stderr, alternating in 64 KiB pieces
//   exit CODE          exits with CODE            kill-self SIG  ends by signal SIG
//   cat                copies stdin to stdout     no-read-exit   exits at once, stdin unread
//   print-env [NAME...] NAME=VALUE NUL-terminated for each name (all variables without names;
//                      "NAME" alone when unset)
//   signal-state       "pipe=default|other mask=empty|blocked"
//   list-fds           each open descriptor above 2, NUL-terminated
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

extern char** environ;

namespace {

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) std::exit(3);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void write_record(std::string_view text) {
  write_all(1, text.data(), text.size());
  write_all(1, "", 1);
}

void emit(std::size_t out_bytes, std::size_t err_bytes) {
  const std::string piece(64 * 1024, 'x');
  while (out_bytes > 0 || err_bytes > 0) {
    const std::size_t to_out = std::min(out_bytes, piece.size());
    write_all(1, piece.data(), to_out);
    out_bytes -= to_out;
    const std::size_t to_err = std::min(err_bytes, piece.size());
    write_all(2, piece.data(), to_err);
    err_bytes -= to_err;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string_view mode = argv[1];
  const auto number = [&] { return argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 0ULL; };
  if (mode == "echo-args") {
    for (int i = 2; i < argc; ++i) write_record(argv[i]);
  } else if (mode == "emit-out") {
    emit(number(), 0);
  } else if (mode == "emit-err") {
    emit(0, number());
  } else if (mode == "emit-both") {
    emit(number(), number());
  } else if (mode == "exit") {
    return argc > 2 ? std::atoi(argv[2]) : 0;
  } else if (mode == "kill-self") {
    ::kill(::getpid(), std::atoi(argv[2]));
    ::pause();
    return 4;
  } else if (mode == "cat") {
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(0, buffer, sizeof buffer)) > 0) write_all(1, buffer, static_cast<std::size_t>(n));
    return n < 0 ? 3 : 0;
  } else if (mode == "no-read-exit") {
    return 0;
  } else if (mode == "print-env") {
    if (argc == 2) {
      for (char** entry = environ; *entry != nullptr; ++entry) write_record(*entry);
    }
    for (int i = 2; i < argc; ++i) {
      const char* value = std::getenv(argv[i]);
      write_record(value ? std::string(argv[i]) + "=" + value : std::string(argv[i]));
    }
  } else if (mode == "signal-state") {
    struct sigaction action {};
    ::sigaction(SIGPIPE, nullptr, &action);
    sigset_t mask;
    ::sigprocmask(SIG_BLOCK, nullptr, &mask);
    bool blocked = false;
    for (int sig = 1; sig < NSIG; ++sig) blocked = blocked || sigismember(&mask, sig) == 1;
    const std::string report = std::string("pipe=") +
                               (action.sa_handler == SIG_DFL ? "default" : "other") +
                               " mask=" + (blocked ? "blocked" : "empty");
    write_all(1, report.data(), report.size());
  } else if (mode == "list-fds") {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return 3;
    while (const dirent* entry = ::readdir(dir)) {
      const int fd = std::atoi(entry->d_name);
      if (entry->d_name[0] != '.' && fd > 2 && fd != ::dirfd(dir)) write_record(entry->d_name);
    }
    ::closedir(dir);
  } else {
    return 2;
  }
  return 0;
}
