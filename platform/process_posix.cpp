#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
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
#include <cstdlib>
#include <memory>
#include <optional>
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

// What a new child does before its program runs, all of it prepared by the parent: the child shares
// the parent's memory until its program runs, so it allocates nothing, changes nothing of the
// parent's and calls only async-signal-safe functions.
struct ChildPlan {
  std::vector<std::string> paths;  // the program, or each place PATH offers for a bare name
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  int streams[3] = {-1, -1, -1};   // become the child's descriptors 0, 1 and 2 (-1: closed)
  std::vector<int> shared;         // close-on-exec descriptors the child keeps, by the same number
  int report = -1;                 // a close-on-exec pipe: errno of a failed start, else nothing
  int slot = -1;                   // the clean-up record's slot reserved for the child
};

// The places a program name is looked for, as posix_spawnp looks: the name itself when it holds a
// slash, else each directory of this process's PATH (an empty one is the working directory), or
// the system's default path without PATH.
std::vector<std::string> program_paths(const std::string& program) {
  if (program.find('/') != std::string::npos) return {program};
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "/bin:/usr/bin";
  std::vector<std::string> paths;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = dirs.find(':', begin);
    const std::string dir = dirs.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    paths.push_back(dir.empty() ? program : dir + "/" + program);
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  return paths;
}

// The child's side, between vfork and its program: the parent's handlers reset (they would run on
// memory the child shares), SIGPIPE back to its default action and no signal blocked; a process
// group of its own, so that it can be ended with everything it starts and a terminal's Ctrl-C
// reaches the harness only; its pipes as standard streams; then it records itself in the clean-up
// record before its program runs, so that from its first instruction the record knows it, even
// when this process is killed outright the moment after the start.
[[noreturn]] void run_child(const ChildPlan& plan) noexcept {
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) continue;  // one the C library keeps to itself
    if (signal == SIGPIPE || (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN)) {
      struct sigaction defaults {};
      defaults.sa_handler = SIG_DFL;
      (void)::sigaction(signal, &defaults, nullptr);
    }
  }
  sigset_t none;
  sigemptyset(&none);
  (void)::sigprocmask(SIG_SETMASK, &none, nullptr);
  int error = 0;
  if (::setpgid(0, 0) != 0) error = errno;
  for (int target = 0; target < 3 && error == 0; ++target) {
    const int fd = plan.streams[target];
    if (fd < 0) {
      (void)::close(target);  // a stream of this process's that it had closed
      continue;
    }
    const int rc = fd == target ? ::fcntl(fd, F_SETFD, 0) : ::dup2(fd, target);
    if (rc < 0) error = errno;
  }
  // The child has a table of descriptors of its own: what it keeps is kept for it alone.
  for (const int fd : plan.shared) {
    if (error == 0 && ::fcntl(fd, F_SETFD, 0) < 0) error = errno;
  }
  if (error == 0) {
    cleanup::record_child_in(plan.slot, static_cast<cleanup::ChildHandle>(::getpid()));
    // As execvp goes through PATH: on past a place without the file or without access, and a
    // missing access reported over a missing file.
    for (const std::string& path : plan.paths) {
      ::execve(path.c_str(), plan.argv, plan.envp);
      const int failed = errno;
      if (failed == ENOENT || failed == ENOTDIR || failed == EACCES) {
        if (error != EACCES) error = failed;
        continue;
      }
      error = failed;
      break;
    }
  }
  while (::write(plan.report, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// vfork, and the child's side: kept apart so that nothing of the caller's lives across it.
__attribute__((noinline)) pid_t vfork_child(const ChildPlan* plan) noexcept {
  const pid_t pid = ::vfork();
  if (pid == 0) run_child(*plan);
  return pid;
}

// Starts `program` as `plan` says; throws SpawnError when it cannot start (a missing file, no
// permission, a directory, not an executable format), with no child left behind.
pid_t start_child(const std::string& program, ChildPlan& plan) {
  Pipe report = make_pipe();
  plan.report = report.write.get();
  plan.slot = cleanup::reserve_child();
  // Every signal blocked until the child has reset the handlers it would otherwise run.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t pid = vfork_child(&plan);
  const int start_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  report.write.reset();
  if (pid < 0) {
    cleanup::forget_child(plan.slot);
    throw SpawnError(errno_code(start_error), "spawn " + program);
  }
  int error = 0;
  ssize_t n = 0;
  while ((n = ::read(report.read.get(), &error, sizeof error)) < 0 && errno == EINTR) {
  }
  if (n == static_cast<ssize_t>(sizeof error)) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    cleanup::forget_child(plan.slot);
    throw SpawnError(errno_code(error), "spawn " + program);
  }
  return pid;
}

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

// Reads a non-blocking descriptor straight into memory that the result then owns: the output is
// held once and never copied. Bytes that cannot be kept leave the result empty and its cut set:
// after a read error at once; when memory runs out, at the end of the stream, which is read on and
// dropped so that the child does not die of a closed pipe.
class StreamReader {
 public:
  enum class Step { wait, ended };

  // Reads what `fd` holds now: `wait` when it would block, or after a few reads all the same (a
  // child that writes as fast as it is read must not keep the caller from its deadline), `ended`
  // at its end or an error.
  Step read_available(int fd) noexcept {
    for (int reads = 0; reads < READS_AT_ONCE; ++reads) {
      if (!full_ && bytes_.free_size() == 0) {
        try {
          bytes_.grow();
        } catch (const std::bad_alloc&) {
          full_ = true;
        }
      }
      if (!full_) bytes_.back_ahead(GrowingMapping::Ahead::near);
      const ssize_t n = full_ ? ::read(fd, dropped_, sizeof dropped_)
                              : ::read(fd, bytes_.free_space(), bytes_.free_size());
      if (n > 0) {
        if (full_) {
          dropped_size_ += static_cast<std::uint64_t>(n);
        } else {
          bytes_.add_used(static_cast<std::size_t>(n));
        }
      } else if (n == 0) {
        return Step::ended;
      } else if (errno == EAGAIN) {
        // The pipe is empty: while the child writes more, make memory ready for it.
        if (!full_) bytes_.back_ahead(GrowingMapping::Ahead::far);
        return Step::wait;
      } else if (errno != EINTR) {
        error_ = errno;
        return Step::ended;
      }
    }
    return Step::wait;
  }

  // Hands over what was read, or the cut.
  void finish(OutputBytes& out, std::optional<OutputCut>& cut) noexcept {
    if (error_ != 0) {
      cut = OutputCut{errno_code(error_), bytes_.used()};
      return;
    }
    // Memory that ran out just as the stream ended cost nothing: every byte is kept.
    if (dropped_size_ == 0) {
      try {
        out = std::move(bytes_).release();
        return;
      } catch (const std::bad_alloc&) {
      }
    }
    cut = OutputCut{std::make_error_code(std::errc::not_enough_memory), bytes_.used()};
  }

 private:
  static constexpr int READS_AT_ONCE = 16;

  GrowingMapping bytes_;
  bool full_ = false;  // no memory for more: the rest is read into `dropped_`
  int error_ = 0;
  std::uint64_t dropped_size_ = 0;
  char dropped_[64 * 1024];
};

// Reads `fd` (non-blocking) to its end into `out` (see StreamReader). When `stop` becomes
// readable, what has arrived is kept.
void read_all(const UniqueFd& fd, int stop, OutputBytes& out, std::optional<OutputCut>& cut) noexcept {
  StreamReader reader;
  while (reader.read_available(fd.get()) == StreamReader::Step::wait && wait_ready(fd.get(), POLLIN, stop)) {
  }
  reader.finish(out, cut);
}

// Milliseconds from now until `until` for poll: -1 without a limit, 0 once it has passed.
int poll_timeout(std::optional<std::chrono::steady_clock::time_point> until) {
  if (!until) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT32_MAX));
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
  // Takes the child's slot in the clean-up record (it recorded itself there), the runner's
  // (non-blocking) ends of the child's pipes and the pipe that stops the I/O.
  PosixChild(pid_t pid, int cleanup_slot, UniqueFd in, UniqueFd out, UniqueFd err, Pipe stop) noexcept
      : pid_(pid),
        cleanup_slot_(cleanup_slot),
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
  std::optional<ReadEnd> read_output_here(std::optional<TimePoint> until, bool stop_at_exit) noexcept override {
    if (!pidfd_.valid()) return std::nullopt;
    if (!here_) here_.emplace();
    if (output_ended_) return ReadEnd::output_ended;
    while (here_->read_available(out_.get()) == StreamReader::Step::wait) {
      pollfd fds[2] = {{out_.get(), POLLIN, 0}, {pidfd_.get(), POLLIN, 0}};
      const int n = ::poll(fds, stop_at_exit ? 2 : 1, poll_timeout(until));
      if (n < 0 && errno != EINTR) break;
      if (n > 0 && stop_at_exit && fds[1].revents != 0) return ReadEnd::exited;
      // The time is looked at whatever poll says: output that never stops keeps it from timing out.
      if (n == 0 || (until && std::chrono::steady_clock::now() >= *until)) return ReadEnd::time_up;
    }
    output_ended_ = true;
    return ReadEnd::output_ended;
  }
  void take_output(OutputBytes& out, std::optional<OutputCut>& cut) noexcept override {
    if (here_) here_->finish(out, cut);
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
      pollfd fd{pidfd_.get(), POLLIN, 0};
      const int n = ::poll(&fd, 1, poll_timeout(until));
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
  // Standard output as read_output_here reads it, across its calls.
  std::optional<StreamReader> here_;
  bool output_ended_ = false;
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
  const CommandObservation observation(program_);
  // The watcher, when armed, runs before the first child does.
  cleanup::start_armed_watcher();
  // Looked at before any pipe is made, which could take the number of a closed standard stream.
  const bool own_stdout = inherit_output_ && ::fcntl(STDOUT_FILENO, F_GETFD) >= 0;
  const bool own_stderr = inherit_output_ && ::fcntl(STDERR_FILENO, F_GETFD) >= 0;
  Pipe in = make_pipe();
  Pipe out = inherit_output_ ? Pipe{} : make_pipe();
  // Merged, standard error goes into standard output's pipe: it has no pipe of its own.
  Pipe err = merge_output_ || inherit_output_ ? Pipe{} : make_pipe();
  Pipe stop = make_pipe();
  // Only the runner's ends: each end of a pipe is a file description of its own, so the child's
  // ends stay blocking.
  set_non_blocking(in.write);
  if (!inherit_output_) {
    enlarge_pipe(out.read);
    set_non_blocking(out.read);
  }
  if (!merge_output_ && !inherit_output_) {
    enlarge_pipe(err.read);
    set_non_blocking(err.read);
  }

  std::vector<std::string> argv_strings;
  argv_strings.reserve(args_.size() + 1);
  argv_strings.push_back(program_);
  argv_strings.insert(argv_strings.end(), args_.begin(), args_.end());
  std::vector<std::string> env_strings;
  for (auto& [name, value] : merged_environment(env_, unset_)) env_strings.push_back(name + "=" + value);
  // The watcher knows by it what this child starts, however far it strays (see run_mark).
  const char* mark = cleanup::run_mark();
  if (mark != nullptr && std::find(env_strings.begin(), env_strings.end(), mark) == env_strings.end()) {
    env_strings.emplace_back(mark);
  }
  const std::vector<char*> argv = pointer_array(argv_strings);
  const std::vector<char*> envp = pointer_array(env_strings);

  ChildPlan plan;
  plan.paths = program_paths(program_);
  plan.argv = argv.data();
  plan.envp = envp.data();
  plan.streams[STDIN_FILENO] = in.read.get();
  if (inherit_output_) {
    plan.streams[STDOUT_FILENO] = own_stdout ? STDOUT_FILENO : -1;
    plan.streams[STDERR_FILENO] = own_stderr ? STDERR_FILENO : -1;
  } else {
    plan.streams[STDOUT_FILENO] = out.write.get();
    plan.streams[STDERR_FILENO] = merge_output_ ? out.write.get() : err.write.get();
  }
  for (const std::intptr_t fd : shared_) plan.shared.push_back(static_cast<int>(fd));
  const pid_t pid = start_child(program_, plan);
  in.read.reset();
  out.write.reset();
  err.write.reset();
  PosixChild child(pid, plan.slot, std::move(in.write), std::move(out.read), std::move(err.read), std::move(stop));
  if (inherit_output_) return drive_child_without_output(child, input_, deadline_);
  return drive_child(child, input_, deadline_, end_with_child_, merge_output_);
}

}  // namespace platform
