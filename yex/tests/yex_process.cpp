/*
 * Runs the yex executable as a child process with its standard streams on pipes, and gives tests
 * scratch directories and file helpers. The constructor starts the child and keeps the parent's
 * pipe ends; finish then feeds the input, collects both outputs until they end and reaps the
 * child. The destructor closes and reaps what finish has not. A pipe end or process id of -1 means
 * there is nothing left to close or wait for.
 */
#include "yex_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace yex_test {
namespace {

// The default argument reads errno at each call; posix_spawn returns its error instead, so that
// caller passes it in.
[[noreturn]] void throw_errno(const std::string& what, int error = errno) {
  throw std::system_error(error, std::generic_category(), what);
}

// The test process's environment with `changes` applied.
std::vector<std::string> child_environment(const EnvChanges& changes) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
  for (const auto& [name, value] : changes) {
    // The '=' limits the match to the whole name: changing HOME leaves HOMEPAGE=x alone. The old
    // entry goes first, so a name never appears twice, and a change without a value just unsets
    // it.
    const std::string prefix = name + "=";
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(prefix); });
    if (value) env.push_back(prefix + *value);
  }
  return env;
}

}  // namespace

YexProcess::YexProcess(const std::vector<std::string>& args, const EnvChanges& env,
                       std::string input)
    : input_(std::move(input)) {
  // A child that exits without reading its input must not kill the test with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  // Close-on-exec keeps the pipes of one child out of the others started at the same time.
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    throw_errno("pipe2");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copies, so of these pipes the child keeps only its three
  // standard streams.
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

  std::vector<std::string> argv_text{YEX_EXE};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<std::string> envp_text = child_environment(env);
  // Pointers are taken only once the string vectors are full, since growing a vector moves its
  // strings.
  std::vector<char*> argv, envp;
  for (std::string& a : argv_text) argv.push_back(a.data());
  for (std::string& e : envp_text) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);

  const int error = ::posix_spawn(&pid_, YEX_EXE, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // With the child's ends closed above, no writer remains in this process, so out_ and err_ can
  // reach end of file.
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
  if (error != 0) {
    pid_ = -1;
    throw_errno("posix_spawn " YEX_EXE, error);
  }
}

// Closing comes before waiting, so that a child still reading its input sees the end of it. The
// child is not killed: the wait lasts until it exits.
YexProcess::~YexProcess() {
  for (int fd : {in_, out_, err_}) {
    if (fd >= 0) ::close(fd);
  }
  if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

// To be called once, as it uses up the pipes and the process id.
YexRun YexProcess::finish() {
  YexRun run;
  std::size_t written = 0;
  if (input_.empty()) {
    ::close(in_);
    in_ = -1;
  }
  while (in_ >= 0 || out_ >= 0 || err_ >= 0) {
    // poll skips negative descriptors and reports no events for them, so finished pipes can stay
    // in the array.
    pollfd fds[3] = {{in_, POLLOUT, 0}, {out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      throw_errno("poll");
    }
    if (fds[0].revents != 0) {
      const ssize_t n = ::write(in_, input_.data() + written, input_.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // A failed write, as when the child has closed its input, drops the rest of the input
      // without failing the run.
      if (n < 0 || written == input_.size()) {
        ::close(in_);
        in_ = -1;
      }
    }
    int* readers[2] = {&out_, &err_};
    std::string* sinks[2] = {&run.out, &run.err};
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not just POLLIN: a hang-up without data must lead to the read that
      // returns 0 and closes the pipe.
      if (fds[i + 1].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(*readers[i], buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(*readers[i]);
        *readers[i] = -1;
      }
    }
  }
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) throw_errno("waitpid");
  }
  // Keeps the destructor from waiting for a child already reaped.
  pid_ = -1;
  // A child ended by a signal has no exit status and gives -1.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

YexRun run_yex(const std::vector<std::string>& args, const EnvChanges& env,
               const std::string& input) {
  return YexProcess(args, env, input).finish();
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "yex-test-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so `pattern` then holds the real name.
  if (::mkdtemp(pattern.data()) == nullptr) throw_errno("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

EnvChanges YexHome::env() const { return {{"HOME", dir().string()}, {"KVR_HOME", kvr().string()}}; }

YexRun YexHome::run(const std::vector<std::string>& args, const std::string& input) const {
  return run_yex(args, env(), input);
}

std::vector<std::filesystem::path> YexHome::stored_files() const {
  std::vector<std::filesystem::path> files;
  // Looks under HOME's .kvr as well as KVR_HOME, so a file stored in either place is found.
  for (const auto& root : {kvr(), dir() / ".kvr"}) {
    if (!std::filesystem::exists(root)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  // Directory iteration has no fixed order; sorting lets tests compare the list.
  std::sort(files.begin(), files.end());
  return files;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // Flushing brings out buffered write errors here; a failed open is caught by the same test.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace yex_test
