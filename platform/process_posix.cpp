#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "platform/cleanup.hpp"
#include "platform/os/cleanup_os.hpp"
#include "platform/os/growing_mapping_posix.hpp"
#include "platform/process.hpp"
#include "platform/os/process_os.hpp"
#include "platform/os/process_tree_posix.hpp"
#include "platform/os/unique_fd_posix.hpp"

namespace platform {
namespace {

// The pipe size asked for on the runner's read ends: fewer, larger transfers for a child that
// writes a lot. The system may refuse (a limit for unprivileged users); the default then stays.
constexpr int PIPE_SIZE = 1024 * 1024;

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

Pipe make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    throw SpawnError(std::error_code(errno, std::system_category()), "create pipe");
  }
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Enlarges a pipe the runner reads a child's output from; see PIPE_SIZE.
void enlarge_pipe(const UniqueFd& fd) noexcept { (void)::fcntl(fd.get(), F_SETPIPE_SZ, PIPE_SIZE); }

std::error_code errno_code(int value) { return {value, std::system_category()}; }

// Owns what posix_spawn needs and releases it on every path.
class SpawnSetup {
 public:
  SpawnSetup() {
    if (const int rc = ::posix_spawn_file_actions_init(&actions_); rc != 0) {
      throw SpawnError(errno_code(rc), "prepare spawn");
    }
    if (const int rc = ::posix_spawnattr_init(&attr_); rc != 0) {
      ::posix_spawn_file_actions_destroy(&actions_);
      throw SpawnError(errno_code(rc), "prepare spawn");
    }
  }
  ~SpawnSetup() {
    ::posix_spawnattr_destroy(&attr_);
    ::posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // The child gets `fd` as its descriptor `target`.
  void redirect(int fd, int target) { check(::posix_spawn_file_actions_adddup2(&actions_, fd, target)); }

  // The parent ignores SIGPIPE and that disposition would survive exec: the child starts with
  // SIGPIPE at its default action and with no signal blocked.
  // The child leads a new process group, so that it can be ended with everything it starts (and
  // a terminal's Ctrl-C reaches the harness only, which then ends it).
  void new_process_group() {
    check(::posix_spawnattr_setpgroup(&attr_, 0));
    flags_ |= POSIX_SPAWN_SETPGROUP;
    check(::posix_spawnattr_setflags(&attr_, flags_));
  }

  void reset_signals() {
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t empty;
    sigemptyset(&empty);
    check(::posix_spawnattr_setsigdefault(&attr_, &defaults));
    check(::posix_spawnattr_setsigmask(&attr_, &empty));
    flags_ |= POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    check(::posix_spawnattr_setflags(&attr_, flags_));
  }

  pid_t spawn(const std::string& program, char* const* argv, char* const* envp) {
    pid_t pid = -1;
    // glibc reports a failed exec (missing file, no permission, a directory, not an executable
    // format) through the return value, so no child is left behind to reap.
    const int rc = program.find('/') == std::string::npos
                       ? ::posix_spawnp(&pid, program.c_str(), &actions_, &attr_, argv, envp)
                       : ::posix_spawn(&pid, program.c_str(), &actions_, &attr_, argv, envp);
    if (rc != 0) throw SpawnError(errno_code(rc), "spawn " + program);
    return pid;
  }

 private:
  static void check(int rc) {
    if (rc != 0) throw SpawnError(errno_code(rc), "prepare spawn");
  }
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
  short flags_ = 0;
};

// Whether `fd` is ready (or at its end) before `stop` is; waits for one of the two. False when
// stop came first or polling fails.
bool wait_ready(int fd, short events, int stop) noexcept {
  for (;;) {
    pollfd fds[2] = {{fd, events, 0}, {stop, POLLIN, 0}};
    const int n = ::poll(fds, 2, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (fds[0].revents != 0) return true;
    if (fds[1].revents != 0) return false;
  }
}

// Reads `fd` (non-blocking) to its end into `out`, straight into memory that `out` then owns: the
// output is held once and never copied. When `stop` becomes readable, what has arrived is kept.
// Bytes that cannot be kept leave `out` empty and `cut` set: after a read error at once; when
// memory runs out, at the end of the stream, which is read on and dropped so that the child does
// not die of a closed pipe.
void read_all(const UniqueFd& fd, int stop, OutputBytes& out, std::optional<OutputCut>& cut) noexcept {
  GrowingMapping bytes;
  bool full = false;  // no memory for more: the rest is read into `dropped`
  std::uint64_t dropped_size = 0;
  char dropped[64 * 1024];
  const auto finish = [&]() noexcept {
    // Memory that ran out just as the stream ended cost nothing: every byte is kept.
    if (dropped_size == 0) {
      try {
        out = std::move(bytes).release();
        return;
      } catch (const std::bad_alloc&) {
      }
    }
    cut = OutputCut{std::make_error_code(std::errc::not_enough_memory), bytes.used()};
  };
  for (;;) {
    if (!full && bytes.free_size() == 0) {
      try {
        bytes.grow();
      } catch (const std::bad_alloc&) {
        full = true;
      }
    }
    const ssize_t n = full ? ::read(fd.get(), dropped, sizeof dropped)
                           : ::read(fd.get(), bytes.free_space(), bytes.free_size());
    if (n > 0) {
      if (full) {
        dropped_size += static_cast<std::uint64_t>(n);
      } else {
        bytes.add_used(static_cast<std::size_t>(n));
      }
    } else if (n == 0) {
      return finish();
    } else if (errno == EAGAIN) {
      if (!wait_ready(fd.get(), POLLIN, stop)) return finish();
    } else if (errno != EINTR) {
      cut = OutputCut{errno_code(errno), bytes.used()};
      return;
    }
  }
}

// Writes `bytes` whole to `fd` (non-blocking); stops quietly at the first error (e.g. EPIPE when
// the child has exited without reading) or when `stop` becomes readable. SIGPIPE is blocked on
// this thread, so the write fails with EPIPE even when the process has not ignored the signal; a
// signal left pending on this thread vanishes with it.
void write_all(const UniqueFd& fd, int stop, const std::string& bytes) noexcept {
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe_only, nullptr);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
    } else if (errno == EAGAIN) {
      if (!wait_ready(fd.get(), POLLOUT, stop)) return;
    } else if (errno != EINTR) {
      return;
    }
  }
}

void set_non_blocking(const UniqueFd& fd) {
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
    throw SpawnError(errno_code(errno), "prepare pipe");
  }
}

// A child leading a process group of its own, with the runner's ends of its pipes.
class PosixChild final : public RunningChild {
 public:
  // Takes the runner's (non-blocking) ends of the child's pipes and the pipe that stops the I/O.
  PosixChild(pid_t pid, UniqueFd in, UniqueFd out, UniqueFd err, Pipe stop) noexcept
      : pid_(pid),
        cleanup_slot_(cleanup::record_child(pid)),
        // Fails on kernels before 5.3; wait_exit then looks at the child's state now and then.
        pidfd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))),
        in_(std::move(in)),
        out_(std::move(out)),
        err_(std::move(err)),
        stop_read_(std::move(stop.read)),
        stop_write_(std::move(stop.write)) {
    // A stop under way may have missed this child when it ended the recorded ones: end it now.
    if (refusing_children()) end_group();
  }
  ~PosixChild() override {
    if (pid_ > 0) {
      end_group();
      (void)reap_raw();
    }
  }
  PosixChild(const PosixChild&) = delete;
  PosixChild& operator=(const PosixChild&) = delete;

  void end_tree() noexcept override { process_tree::end_group_and_descendants(pid_); }

  bool wait_exit(std::optional<TimePoint> until) override {
    if (pidfd_.valid()) return wait_pidfd(until);
    // Without process descriptors (kernels before 5.3): look at the child's state now and then.
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
      siginfo_t info{};
      const int options = WEXITED | WNOWAIT | (until ? WNOHANG : 0);
      if (::waitid(P_PID, static_cast<id_t>(pid_), &info, options) != 0) {
        if (errno == EINTR) continue;
        return true;  // no such child any more: nothing to wait for
      }
      if (info.si_pid == pid_) return true;
      const auto now = std::chrono::steady_clock::now();
      if (now >= *until) return false;
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, *until - now));
      pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
  }

  void end_group() noexcept override {
    // Only while the child is not reaped: its group id cannot belong to anyone else then.
    if (pid_ > 0) (void)::kill(-pid_, SIGKILL);
  }

  void read(Stream stream, OutputBytes& out, std::optional<OutputCut>& cut) noexcept override {
    read_all(stream == Stream::out ? out_ : err_, stop_read_.get(), out, cut);
  }
  void write_input(const std::string& bytes) noexcept override {
    write_all(in_, stop_read_.get(), bytes);
    in_.reset();
  }
  void close_input() noexcept override { in_.reset(); }
  void stop_io() noexcept override {
    const char byte = 0;
    (void)::write(stop_write_.get(), &byte, 1);
  }

  ExitStatus reap() override {
    const int raw = reap_raw();
    ExitStatus status;
    if (WIFEXITED(raw)) {
      status.code = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
      status.signal = WTERMSIG(raw);
    }
    return status;
  }

 private:
  bool wait_pidfd(std::optional<TimePoint> until) {
    for (;;) {
      int timeout = -1;
      if (until) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - std::chrono::steady_clock::now());
        timeout = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT32_MAX));
      }
      pollfd fd{pidfd_.get(), POLLIN, 0};
      const int n = ::poll(&fd, 1, timeout);
      if (n > 0) return true;
      if (n == 0) return false;
      if (errno != EINTR) return true;
    }
  }

  int reap_raw() noexcept {
    int raw = 0;
    while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
    cleanup::forget_child(std::exchange(cleanup_slot_, -1));
    pid_ = -1;
    return raw;
  }

  pid_t pid_;
  int cleanup_slot_ = -1;
  UniqueFd pidfd_;
  UniqueFd in_;
  UniqueFd out_;
  UniqueFd err_;
  UniqueFd stop_read_;
  UniqueFd stop_write_;
};

std::vector<char*> pointer_array(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::string_view signal_name(int signal) {
  switch (signal) {
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    case SIGQUIT: return "SIGQUIT";
    case SIGILL: return "SIGILL";
    case SIGTRAP: return "SIGTRAP";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGKILL: return "SIGKILL";
    case SIGUSR1: return "SIGUSR1";
    case SIGSEGV: return "SIGSEGV";
    case SIGUSR2: return "SIGUSR2";
    case SIGPIPE: return "SIGPIPE";
    case SIGALRM: return "SIGALRM";
    case SIGTERM: return "SIGTERM";
#ifdef SIGSTKFLT
    case SIGSTKFLT: return "SIGSTKFLT";
#endif
    case SIGCHLD: return "SIGCHLD";
    case SIGCONT: return "SIGCONT";
    case SIGSTOP: return "SIGSTOP";
    case SIGTSTP: return "SIGTSTP";
    case SIGTTIN: return "SIGTTIN";
    case SIGTTOU: return "SIGTTOU";
    case SIGURG: return "SIGURG";
    case SIGXCPU: return "SIGXCPU";
    case SIGXFSZ: return "SIGXFSZ";
    case SIGVTALRM: return "SIGVTALRM";
    case SIGPROF: return "SIGPROF";
    case SIGWINCH: return "SIGWINCH";
    case SIGIO: return "SIGIO";
#ifdef SIGPWR
    case SIGPWR: return "SIGPWR";
#endif
    case SIGSYS: return "SIGSYS";
    default: return "";
  }
}

ProcessResult Command::run() const {
  // The watcher, when armed, runs before the first child does.
  cleanup::start_armed_watcher();
  Pipe in = make_pipe();
  Pipe out = make_pipe();
  Pipe err = make_pipe();
  Pipe stop = make_pipe();
  enlarge_pipe(out.read);
  enlarge_pipe(err.read);
  // Only the runner's ends: each end of a pipe is a file description of its own, so the child's
  // ends stay blocking.
  set_non_blocking(in.write);
  set_non_blocking(out.read);
  set_non_blocking(err.read);

  std::vector<std::string> argv_strings;
  argv_strings.reserve(args_.size() + 1);
  argv_strings.push_back(program_);
  argv_strings.insert(argv_strings.end(), args_.begin(), args_.end());
  std::vector<std::string> env_strings;
  for (auto& [name, value] : merged_environment(env_, unset_)) env_strings.push_back(name + "=" + value);
  const std::vector<char*> argv = pointer_array(argv_strings);
  const std::vector<char*> envp = pointer_array(env_strings);

  pid_t pid = -1;
  {
    SpawnSetup setup;
    setup.redirect(in.read.get(), STDIN_FILENO);
    setup.redirect(out.write.get(), STDOUT_FILENO);
    setup.redirect(merge_output_ ? out.write.get() : err.write.get(), STDERR_FILENO);
    setup.new_process_group();
    setup.reset_signals();
    pid = setup.spawn(program_, argv.data(), envp.data());
  }
  in.read.reset();
  out.write.reset();
  err.write.reset();
  PosixChild child(pid, std::move(in.write), std::move(out.read), std::move(err.read), std::move(stop));
  return drive_child(child, input_, deadline_, end_with_child_);
}

}  // namespace platform
