/*
 * Spawns a child with chosen standard streams, gathers what it writes and turns its wait status
 * into a SuiteRun. SuiteSandbox::run chains start, which builds the environment, arguments and
 * pipes, to finish, which drains the pipes and then reaps the child. Descriptors are passed from
 * the local Pipe objects to StartedSuite and back into Pipe objects, with -1 marking one that has
 * been given away or closed. The functions at the end poll a file of process ids to follow
 * processes that the run may have started.
 */
#include "suite_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <thread>
#include <stdexcept>
#include <system_error>

#include "platform/process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/test_env.hpp"

namespace faults {
namespace {

using Clock = std::chrono::steady_clock;

// Takes the code as an argument because posix_spawn returns its error number, while the other
// calls here leave theirs in errno.
[[noreturn]] void throw_errno(int code, const char* what) {
  throw std::system_error(code, std::system_category(), what);
}

// Owns both ends of a pipe and closes whichever are still open. An end set to -1 is closed or
// handed on, so closing twice does nothing. Both ends are close-on-exec, so a spawned child keeps
// only the copies made by dup2.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw_errno(errno, "pipe2");
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void close_read() {
    if (read >= 0) ::close(std::exchange(read, -1));
  }
  void close_write() {
    if (write >= 0) ::close(std::exchange(write, -1));
  }
};

// Reads both pipes until both end or the deadline passes; returns false at the deadline. With
// `first_line_only`, standard output is closed once its first line has been read.
bool drain(Pipe* out, Pipe& err, std::string& out_text, std::string& err_text, Clock::time_point deadline,
           bool first_line_only = false) {
  std::array<char, 65536> buffer;
  for (;;) {
    std::array<pollfd, 2> fds{};
    nfds_t count = 0;
    if (err.read >= 0) fds[count++] = {err.read, POLLIN, 0};
    if (out != nullptr && out->read >= 0) fds[count++] = {out->read, POLLIN, 0};
    if (count == 0) return true;
    // Recomputed each round, so a child that keeps writing cannot push the deadline back.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    const int ready = ::poll(fds.data(), count, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) throw_errno(errno, "poll");
    for (nfds_t i = 0; ready > 0 && i < count; ++i) {
      // Any event leads to a read, not just POLLIN: a pipe whose writers are gone may report only
      // a hang-up, and the read then returns 0.
      if (fds[i].revents == 0) continue;
      const bool is_err = fds[i].fd == err.read;
      const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (n > 0) {
        (is_err ? err_text : out_text).append(buffer.data(), static_cast<std::size_t>(n));
        // The whole chunk is kept, so the text may run past the first newline. After the close,
        // the child's further writes meet a pipe without a reader.
        if (!is_err && first_line_only && out_text.find('\n') != std::string::npos) out->close_read();
      } else if (n == 0 || errno != EINTR) {
        // End of file and a real read error both retire the pipe; an interrupted read leaves it
        // open for the next round.
        is_err ? err.close_read() : out->close_read();
      }
    }
  }
}

}  // namespace

SuiteSandbox::SuiteSandbox() : tmp_(platform::TempDir::create(".fault-tmp")) {}

SuiteRun SuiteSandbox::run(const std::vector<std::string>& args, const EnvList& env, StdoutSink sink,
                           std::chrono::seconds deadline) const {
  return start(args, env, sink).finish(deadline);
}

StartedSuite SuiteSandbox::start(const std::vector<std::string>& args, const EnvList& env,
                                 StdoutSink sink, const std::string& exe) const {
  EnvList overrides = {{"TMPDIR", tmp_.path().string()}, {"BACKTRACE", "0"}};
  // The caller's entries come last so that they win, which lets a test replace even TMPDIR.
  overrides.insert(overrides.end(), env.begin(), env.end());
  std::vector<std::string> env_strings;
  for (const auto& [name, value] : platform::merged_environment(overrides)) env_strings.push_back(name + "=" + value);
  std::vector<std::string> argv_strings;
  // The shell takes "sh" as $0 and the limit as $1; shift drops the limit, leaving the executable
  // and its arguments for exec. ulimit -v counts in KiB, so 400 MiB is passed as 409600. Because
  // exec keeps the process id, the pid returned by the spawn is still the suite's.
  if (address_space_limit_) {
    // posix_spawn cannot set a resource limit: a shell sets it, then becomes the suite.
    argv_strings = {"/bin/sh", "-c", "ulimit -v \"$1\" && shift && exec \"$@\"", "sh",
                    std::to_string(*address_space_limit_ / 1024)};
  }
  argv_strings.push_back(exe);
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  // These point into the strings' own buffers, so both string vectors must be complete before this
  // and stay unchanged until the spawn.
  std::vector<char*> argv, envp;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  Pipe err;
  std::optional<Pipe> out;
  const bool piped = sink == StdoutSink::pipe || sink == StdoutSink::first_line;
  if (piped || sink == StdoutSink::reader_gone) out.emplace();
  // Closed before the spawn, so even the child's first write finds no reader.
  if (sink == StdoutSink::reader_gone) out->close_read();

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  switch (sink) {
    case StdoutSink::pipe:
    case StdoutSink::first_line:
    case StdoutSink::reader_gone: ::posix_spawn_file_actions_adddup2(&actions, out->write, 1); break;
    case StdoutSink::closed: ::posix_spawn_file_actions_addclose(&actions, 1); break;
    case StdoutSink::dev_full: ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0); break;
  }
  ::posix_spawn_file_actions_adddup2(&actions, err.write, 2);
  posix_spawnattr_t attr;
  ::posix_spawnattr_init(&attr);
  ::posix_spawnattr_setpgroup(&attr, 0);
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv_strings.front().c_str(), &actions, &attr, argv.data(), envp.data());
  ::posix_spawnattr_destroy(&attr);
  ::posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw_errno(rc, ("posix_spawn " + argv_strings.front()).c_str());
  // The parent must drop its write ends; while it held one, drain would never see the end of the
  // stream.
  err.close_write();
  int out_read = -1;
  if (out) out->close_write();
  if (piped) out_read = std::exchange(out->read, -1);
  // The exchange keeps the Pipe destructor from closing a descriptor that StartedSuite now owns.
  return StartedSuite(pid, out_read, std::exchange(err.read, -1), sink == StdoutSink::first_line);
}

StartedSuite::StartedSuite(int pid, int out_read, int err_read, bool first_line_only)
    : pid_(pid), out_read_(out_read), err_read_(err_read), first_line_only_(first_line_only) {}

// Leaves the source with -1 everywhere, so its destructor neither closes nor kills anything.
StartedSuite::StartedSuite(StartedSuite&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      out_read_(std::exchange(other.out_read_, -1)),
      err_read_(std::exchange(other.err_read_, -1)),
      first_line_only_(other.first_line_only_) {}

StartedSuite::~StartedSuite() {
  if (out_read_ >= 0) ::close(out_read_);
  if (err_read_ >= 0) ::close(err_read_);
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

SuiteRun StartedSuite::finish(std::chrono::seconds deadline) {
  SuiteRun run;
  Pipe err;  // takes over the read end, so that drain can close it
  err.close_write();
  // Pipe's constructor opens a fresh pair; both ends are closed before the read end is replaced,
  // or they would leak.
  err.close_read();
  err.read = std::exchange(err_read_, -1);
  std::optional<Pipe> out;
  if (out_read_ >= 0) {
    out.emplace();
    out->close_write();
    out->close_read();
    out->read = std::exchange(out_read_, -1);
  }
  const bool finished =
      drain(out ? &*out : nullptr, err, run.out, run.err, Clock::now() + deadline, first_line_only_);
  // Nothing is read after the kill, so a hung run reports the output gathered up to the deadline.
  if (!finished) {
    run.hung = true;
    ::kill(pid_, SIGKILL);
  }
  int raw = 0;
  rusage usage{};
  while (::wait4(pid_, &raw, 0, &usage) < 0 && errno == EINTR) {
  }
  // The child is reaped and its id may be reused, so the destructor must no longer signal it.
  pid_ = -1;
  // Linux gives ru_maxrss in KiB: 262144 becomes 256 MiB in bytes.
  run.peak_rss = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
  if (WIFEXITED(raw)) run.code = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) run.signal = WTERMSIG(raw);
  return run;
}

std::vector<std::string> SuiteSandbox::leftovers() const { return test_support::names_in(tmp_.path()); }

std::string describe(const SuiteRun& run) {
  // Hung is tested first, because a run killed at the deadline normally also carries a signal.
  std::string text = run.hung ? "hung" : run.code ? "exit " + std::to_string(*run.code)
                                       : "signal " + std::to_string(run.signal.value_or(-1));
  return text + "\n--- stdout ---\n" + run.out + "\n--- stderr ---\n" + run.err;
}

std::vector<pid_t> pids_in(const std::filesystem::path& file) {
  std::vector<pid_t> pids;
  std::ifstream in(file);
  // Stops at the end or at the first text that is not a number. A file that cannot be opened
  // yields an empty list, so callers may poll before it exists.
  for (pid_t pid; in >> pid;) pids.push_back(pid);
  return pids;
}

bool wait_for_pids(const std::filesystem::path& file, std::size_t count, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  // The count is checked before the time, so the file is read at least once whatever the limit.
  while (pids_in(file).size() < count) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::vector<pid_t> alive_a_second_later(const std::filesystem::path& file) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  std::vector<pid_t> left;
  for (;;) {
    // Starts afresh each round, so the result holds only processes seen running at the last look.
    // The loop ends early once none is left.
    left.clear();
    for (const pid_t pid : pids_in(file)) {
      if (platform_test::process_running(pid)) left.push_back(pid);
    }
    if (left.empty() || std::chrono::steady_clock::now() > until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (const pid_t pid : left) ::kill(pid, SIGKILL);
  return left;
}

}  // namespace faults
