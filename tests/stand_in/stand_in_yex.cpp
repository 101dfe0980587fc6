// A stand-in for the CLI under test that misbehaves on request, so that the suite's failure
// paths can be seen. STAND_IN_MODE chooses the behaviour; STAND_IN_RECORD names a directory into
// which the `record` mode writes what the CLI was given; STAND_IN_BYTES is the size of the
// `flood-stderr` mode's output.

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.hpp"

namespace fs = std::filesystem;

namespace {

std::string env_or(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value ? value : fallback;
}

std::string read_all(std::istream& in) {
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The content of a file the suite was to prepare, "<missing>" when it is not there.
std::string prepared_file(const fs::path& path) {
  return fs::exists(path) ? test_support::read_file(path) : std::string("<missing>");
}

// Writes each argument, the input bytes, the environment of interest and the sandbox files into
// the record directory, one file each.
void record(const std::vector<std::string>& args, const std::string& input) {
  using test_support::write_file;
  const fs::path dir = env_or("STAND_IN_RECORD", "");
  if (dir.empty()) return;
  fs::create_directories(dir);
  std::string joined;
  for (const auto& arg : args) joined += arg + '\0';
  write_file(dir / "args", joined);
  write_file(dir / "stdin", input);
  for (const char* name : {"HOME", "USERPROFILE", "KVR_HOME"}) write_file(dir / name, env_or(name, "<unset>"));
  const fs::path home = env_or("HOME", "");
  write_file(dir / "settings.json", prepared_file(home / ".claude" / "settings.json"));
  write_file(dir / "LIVE_AGENT_IDS.json", prepared_file(home / ".claude" / "LIVE_AGENT_IDS.json"));
  const fs::path kvr = env_or("KVR_HOME", "");
  std::string listing = fs::is_directory(kvr) ? "dir:" : "missing:";
  if (fs::is_directory(kvr)) {
    for (const auto& item : fs::directory_iterator(kvr)) listing += item.path().filename().string() + ";";
  }
  write_file(dir / "kvr", listing);
}

// Appends this process's id to the file STAND_IN_PIDS names, one line each, so that a test can
// check afterwards that nothing it started is still running.
void record_pid() {
  const std::string path = env_or("STAND_IN_PIDS", "");
  if (path.empty()) return;
  std::ofstream out(path, std::ios::app);
#ifdef _WIN32
  out << _getpid() << '\n';
#else
  out << ::getpid() << '\n';
#endif
}

[[noreturn]] void sleep_for_ever() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Like the real CLI: a line feed stays one byte, and input arrives unchanged.
  (void)_setmode(_fileno(stdin), _O_BINARY);
  (void)_setmode(_fileno(stdout), _O_BINARY);
  (void)_setmode(_fileno(stderr), _O_BINARY);
#endif
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string mode = env_or("STAND_IN_MODE", "ok");
  record_pid();
  const auto pause = std::chrono::seconds(std::stoi(env_or("STAND_IN_SECONDS", "30")));
  // slow: takes STAND_IN_SECONDS (default 30) before behaving as the contract says.
  if (mode == "slow") std::this_thread::sleep_for(pause);
  // deep-slow: leaves a chain of 30 directories in its home (KVR_HOME), then is slow.
  if (mode == "deep-slow") {
    fs::path deep = env_or("KVR_HOME", ".");
    for (int level = 0; level < 30; ++level) deep /= "level" + std::to_string(level);
    fs::create_directories(deep);
    std::ofstream(deep / "bottom") << "x";
    std::this_thread::sleep_for(pause);
  }
  // broad-deep-slow: leaves 40 chains of 250 directories in its home (KVR_HOME), then is slow.
  if (mode == "broad-deep-slow") {
    for (int chain = 0; chain < 40; ++chain) {
      fs::path deep = fs::path(env_or("KVR_HOME", ".")) / ("chain" + std::to_string(chain));
      for (int level = 0; level < 250; ++level) deep /= "d";
      fs::create_directories(deep);
    }
    std::ofstream(fs::path(env_or("KVR_HOME", ".")) / "bottom") << "x";
    std::this_thread::sleep_for(pause);
  }
  // slow-fail-mangled: accepts a mangled body at once (so that its test fails) and is slow
  // otherwise.
  if (mode == "slow-fail-mangled") {
    if (!args.empty() && args.back().rfind("C:/", 0) == 0) {
      std::cerr << "NEW-ALARM-SCHEDULED id=test-id\n";
      return 0;
    }
    std::this_thread::sleep_for(pause);
  }
  // hang: never exits.
  if (mode == "hang") sleep_for_ever();
  const bool mangled = !args.empty() && args.back().rfind("C:/", 0) == 0;
#ifndef _WIN32
  // grandchild: leaves a process behind that holds standard output and standard error for
  // STAND_IN_SECONDS, then behaves as the contract says.
  if (mode == "grandchild" && ::fork() == 0) {
    record_pid();
    std::this_thread::sleep_for(pause);
    std::_Exit(0);
  }
  // setsid-descendant: leaves a process behind in a session of its own (out of the CLI's process
  // group), its standard streams on /dev/null, for STAND_IN_SECONDS; once it has recorded its pid,
  // behaves as the contract says.
  if (mode == "setsid-descendant") {
    int recorded[2];
    if (::pipe(recorded) != 0) return 3;
    if (::fork() == 0) {
      ::setsid();
      const int null = ::open("/dev/null", O_RDWR);
      for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
      record_pid();
      ::close(recorded[1]);
      std::this_thread::sleep_for(pause);
      std::_Exit(0);
    }
    ::close(recorded[1]);
    char byte;
    while (::read(recorded[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(recorded[0]);
  }
  // setsid-tree: leaves a process in a session of its own with three children of its own, its
  // streams on /dev/null, all for STAND_IN_SECONDS; once all four have recorded their pids, is slow.
  if (mode == "setsid-tree") {
    int recorded[2];
    if (::pipe(recorded) != 0) return 3;
    if (::fork() == 0) {
      ::setsid();
      const int null = ::open("/dev/null", O_RDWR);
      for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
      for (int child = 0; child < 3; ++child) {
        if (::fork() == 0) {
          record_pid();
          ::close(recorded[1]);
          std::this_thread::sleep_for(pause);
          std::_Exit(0);
        }
      }
      record_pid();
      ::close(recorded[1]);
      std::this_thread::sleep_for(pause);
      std::_Exit(0);
    }
    ::close(recorded[1]);
    char byte;
    while (::read(recorded[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(recorded[0]);
    std::this_thread::sleep_for(pause);
  }
  // daemon: leaves a daemon as one is made: a child starts a session of its own, forks the daemon
  // and exits, so that the daemon is adopted away from this CLI; it sleeps for STAND_IN_SECONDS,
  // and once it has recorded its pid this CLI is slow.
  if (mode == "daemon") {
    int recorded[2];
    if (::pipe(recorded) != 0) return 3;
    if (::fork() == 0) {
      ::setsid();
      if (::fork() == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
        record_pid();
        ::close(recorded[1]);
        std::this_thread::sleep_for(pause);
      }
      std::_Exit(0);
    }
    ::close(recorded[1]);
    char byte;
    while (::read(recorded[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(recorded[0]);
    std::this_thread::sleep_for(pause);
  }
  // late-marker: exits at once with the contract's status and writes nothing itself; a process it
  // leaves behind writes the contract's marker STAND_IN_SECONDS later.
  if (mode == "late-marker") {
    if (::fork() == 0) {
      record_pid();
      std::this_thread::sleep_for(pause);
      std::cerr << (mangled ? "NEW-ALARM-INVALID MSYS-mangled body\n" : "NEW-ALARM-SCHEDULED id=test-id\n");
      std::cerr.flush();
      std::_Exit(0);
    }
    return mangled ? 2 : 0;
  }
#endif
  std::string input;
  if (mode != "no-read") input = read_all(std::cin);
  if (mode == "record") record(args, input);

  if (mode == "exit1") {
    std::cout << "some output";
    std::cerr << "some error";
    return 1;
  }
  if (mode == "marker-on-stdout") {
    std::cout << "NEW-ALARM-SCHEDULED";
    return mangled ? 2 : 0;
  }
  if (mode == "marker-wrong-case") {
    std::cerr << (mangled ? "msys-mangled new-alarm-invalid" : "new-alarm-scheduled");
    return mangled ? 2 : 0;
  }
  if (mode == "invalid-utf8") {
    std::cout << "out\xff";
    std::cerr << "bad \xc3\x28 byte \xf0\x9f";
    return 1;
  }
  if (mode == "accept-all") {
    std::cerr << "NEW-ALARM-SCHEDULED id=test-id\n";
    return 0;
  }
  if (mode == "unrelated-usage-error") {
    std::cerr << "usage: yex <command>\n";
    return 64;
  }
  if (mode == "invalid-only") {
    std::cerr << (mangled ? "NEW-ALARM-INVALID: body looks like a path\n" : "NEW-ALARM-SCHEDULED\n");
    return mangled ? 1 : 0;
  }
  if (mode == "marker-inside") {
    std::cerr << (mangled ? "xxMSYS-mangledxx" : "note: xxNEW-ALARM-SCHEDULEDxx done");
    return mangled ? 2 : 0;
  }
  if (mode == "flood-stderr" || mode == "flood-both") {
    // Written from one small buffer, so that the stand-in itself stays small however much it
    // writes: STAND_IN_BYTES bytes of STAND_IN_FILL (a byte's value, 'e' by default) on standard
    // error, and with flood-both on standard output too.
    const std::string chunk(1 << 20, static_cast<char>(std::stoi(env_or("STAND_IN_FILL", "101"))));
    for (std::FILE* stream : {stderr, stdout}) {
      if (stream == stdout && mode != "flood-both") break;
      for (unsigned long long left = std::strtoull(env_or("STAND_IN_BYTES", "0").c_str(), nullptr, 10);
           left > 0;) {
        const std::size_t size = left < chunk.size() ? static_cast<std::size_t>(left) : chunk.size();
        if (std::fwrite(chunk.data(), 1, size, stream) != size) return 3;
        left -= size;
      }
    }
    return 1;
  }
  if (mode == "kill-self") {
    std::fflush(nullptr);
    std::abort();
  }
  // ok, record and no-read: the contract's behaviour.
  if (mangled) {
    std::cerr << "NEW-ALARM-INVALID MSYS-mangled body\n";
    return 2;
  }
  std::cerr << "NEW-ALARM-SCHEDULED id=test-id\n";
  return 0;
}
