// The floor for the intake suite: the same three CLI runs and the same checks, on three threads,
// with posix_spawn and pipes and nothing else: no harness, no capture, no reports. Each run gets a
// sandbox home with the files the CLI expects, removed afterwards. Exit status 0 when all three
// checks pass, 1 otherwise.
//
//   BIN_EXE_yex=/path/to/yex floor_intake

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// Runs the CLI three times, once per thread, and judges each run by its exit status and a marker
// in its standard error. Each check builds its own home with make_home, hands it to run_cli, and
// deletes it once the child has been waited for; the verdict then needs only the Run, which holds
// the output in strings of its own. The threads read the same inherited environment but write to
// separate homes and separate result slots, so they need no lock. main joins them before it reads
// the results.
extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
  // Stays -1 when a pipe or the spawn fails; a child that ran gives 0 or more.
  int status = -1;
  std::string out, err;
};

void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Spawns `yex args...` in `home` with `input` on its standard input and reads both outputs.
Run run_cli(const std::string& yex, const std::vector<std::string>& args, const std::string& input,
            const fs::path& home) {
  int in[2], out[2], err[2];
  // Close-on-exec matters because the threads spawn at the same time: a pipe end leaked into
  // another thread's child would hold back end-of-file here. The descriptors that dup2 makes below
  // do not carry the flag.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return {};
  std::vector<std::string> env_strings = {"HOME=" + home.string(), "USERPROFILE=" + home.string(),
                                          "KVR_HOME=" + (home / "kvr").string()};
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // rfind at position 0 gives 0 only for a matching prefix, so an entry is kept when all three
    // are non-zero: "HOME=/root" is dropped, "PATH=/bin" stays. This way the sandbox values are
    // not duplicated.
    if (entry.rfind("HOME=", 0) && entry.rfind("USERPROFILE=", 0) && entry.rfind("KVR_HOME=", 0)) {
      env_strings.push_back(entry);
    }
  }
  std::vector<char*> argv = {const_cast<char*>(yex.c_str())}, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // These pointers borrow from env_strings, which must not grow from here until the spawn.
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, yex.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a write end of out or err, the loop below would never see that stream
  // end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  Run run;
  if (rc == 0) {
    // The input is far smaller than a pipe's buffer: write it whole, then end it.
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) std::perror("write");
    close(in[1]);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    char buffer[65536];
    // Both pipes are drained in one loop, so the child cannot stall on a full one while the other
    // is being read. A hang-up also sets revents; read then returns 0 and the stream is closed.
    // poll skips the entry whose fd is -1.
    for (int open = 2; open > 0;) {
      if (poll(fds, 2, -1) < 0) break;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
          sinks[i]->append(buffer, static_cast<std::size_t>(n));
        } else {
          close(fds[i].fd);
          fds[i].fd = -1;
          --open;
        }
      }
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    // A child killed by signal 9 gives 137, so death by a signal never looks like success.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  } else {
    close(in[1]);
    close(out[0]);
    close(err[0]);
  }
  return run;
}

// A sandbox home with the CLI's settings, its empty registry and the kvr directory.
fs::path make_home(const std::string& yex) {
  // mkdtemp overwrites the six X's in place, hence the writable string, and each call gets a fresh
  // directory.
  std::string pattern = (fs::temp_directory_path() / ".tmpXXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  const fs::path home = pattern;
  fs::create_directories(home / ".claude");
  fs::create_directories(home / "kvr");
  write_file(home / ".claude" / "settings.json",
             R"({"env":{"YEX":")" + yex + R"(","LIVE":")" + yex + R"( live"},"hooks":{}})");
  write_file(home / ".claude" / "LIVE_AGENT_IDS.json", R"({"ids":[],"last_used":""})");
  return home;
}

bool has(const std::string& text, const char* marker) { return text.find(marker) != std::string::npos; }

bool stdin_body_accepted(const std::string& yex) {
  const fs::path home = make_home(yex);
  const Run run = run_cli(yex, {"new-alarm", "test-id", "+1h"}, "stdin reminder body", home);
  fs::remove_all(home);
  return run.status == 0 && has(run.err, "NEW-ALARM-SCHEDULED");
}

bool message_file_body_accepted(const std::string& yex) {
  const fs::path home = make_home(yex);
  write_file(home / "msg.txt", "reminder from file\n");
  const Run run = run_cli(yex, {"new-alarm", "test-id", "+1h", "--message-file", (home / "msg.txt").string()}, "", home);
  fs::remove_all(home);
  return run.status == 0 && has(run.err, "NEW-ALARM-SCHEDULED");
}

bool positional_mangled_body_rejected(const std::string& yex) {
  const fs::path home = make_home(yex);
  const Run run = run_cli(yex, {"new-alarm", "test-id", "+1h", "--", "C:/Program Files/Git/gsd-plan-phase 19"}, "", home);
  fs::remove_all(home);
  // The marker is required as well as the status: a failed spawn leaves -1 and an empty err, which
  // must not pass as a rejection.
  return run.status != 0 && (has(run.err, "MSYS-mangled") || has(run.err, "NEW-ALARM-INVALID"));
}

}  // namespace

int main() {
  const char* yex = std::getenv("BIN_EXE_yex");
  if (!yex) {
    std::fputs("floor_intake: set BIN_EXE_yex to the built CLI\n", stderr);
    return 2;
  }
  bool passed[3] = {};
  std::thread threads[] = {
      std::thread([&] { passed[0] = message_file_body_accepted(yex); }),
      std::thread([&] { passed[1] = positional_mangled_body_rejected(yex); }),
      std::thread([&] { passed[2] = stdin_body_accepted(yex); }),
  };
  for (auto& t : threads) t.join();
  // Same order as the indexes the threads write to in passed.
  const char* names[] = {"message_file_body_accepted", "positional_mangled_body_rejected", "stdin_body_accepted"};
  int failed = 0;
  for (int i = 0; i < 3; ++i) {
    if (!passed[i]) {
      std::fprintf(stderr, "%s failed\n", names[i]);
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}
