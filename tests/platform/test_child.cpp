// A stand-in child for the process runner's tests; its first argument names what it does.
//   echo-args A...     each argument to stdout, each followed by a NUL byte
//   emit-out N         N bytes to stdout          emit-err N   N bytes to stderr
//   emit-both N        N bytes to each of stdout and stderr, alternating in 64 KiB pieces
//   exit CODE          exits with CODE            kill-self SIG  ends by signal SIG
//   cat                copies stdin to stdout     no-read-exit   exits at once, stdin unread
//   print-env [NAME...] NAME=VALUE NUL-terminated for each name (all variables without names;
//                      "NAME" alone when unset)
//   signal-state       "pipe=default|other mask=empty|blocked"   (POSIX only)
//   list-fds           each open descriptor above 2 as "N=target", NUL-terminated  (POSIX only)
//   sleep MS           sleeps MS milliseconds, then exits with 0
//   spawn-sleeper MS   starts `sleep MS` holding its standard streams, prints its process id and
//                      exits at once
//   write-after MS TEXT  sleeps MS milliseconds, then writes TEXT to stderr
//   spawn-late-writer MS TEXT  starts `write-after MS TEXT` holding its standard streams, prints
//                      its process id and exits at once
//   shared-write TOKEN TEXT [closed|at-end]  maps the memory TOKEN names
//                      (platform::SharedMapping), closes every descriptor when "closed" is given,
//                      then writes TEXT at its start, or at its end with "at-end"; "refused: WHAT"
//                      on stderr and status 4 when it cannot map
// Arguments and the environment are read as UTF-8 on every platform.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/shared_memory.hpp"
#include "platform/system.hpp"
#include "test_child_os.hpp"

namespace {

void write_all(bool to_stderr, std::string_view bytes) {
  const std::error_code error = to_stderr ? platform::write_stderr(bytes) : platform::write_stdout(bytes);
  if (error) std::exit(3);
}

void write_record(std::string_view text) {
  write_all(false, text);
  write_all(false, std::string_view("", 1));
}

void emit(std::size_t out_bytes, std::size_t err_bytes) {
  const std::string piece(64 * 1024, 'x');
  while (out_bytes > 0 || err_bytes > 0) {
    const std::size_t to_out = std::min(out_bytes, piece.size());
    write_all(false, std::string_view(piece).substr(0, to_out));
    out_bytes -= to_out;
    const std::size_t to_err = std::min(err_bytes, piece.size());
    write_all(true, std::string_view(piece).substr(0, to_err));
    err_bytes -= to_err;
  }
}

int write_shared(const std::string& token, const std::string& text, bool closed, bool at_end) {
  try {
    platform::SharedMapping mapping = platform::SharedMapping::attach(token);
    if (closed) test_child::close_every_descriptor();
    const std::size_t offset = at_end ? mapping.size() - text.size() : 0;
    unsigned char* memory = mapping.writable(offset + text.size());
    if (memory == nullptr) return 5;
    std::copy(text.begin(), text.end(), memory + offset);
    return 0;
  } catch (const std::system_error& error) {
    write_all(true, std::string("refused: ") + error.what());
    return 4;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = platform::utf8_arguments(argc, argv);
  if (args.size() < 2) return 2;
  const std::string_view mode = args[1];
  const auto number = [&] { return args.size() > 2 ? std::strtoull(args[2].c_str(), nullptr, 10) : 0ULL; };
  if (mode == "echo-args") {
    for (std::size_t i = 2; i < args.size(); ++i) write_record(args[i]);
  } else if (mode == "emit-out") {
    emit(number(), 0);
  } else if (mode == "emit-err") {
    emit(0, number());
  } else if (mode == "emit-both") {
    emit(number(), number());
  } else if (mode == "exit") {
    // Through a 64-bit parse so that codes beyond int's positive range (Windows statuses such as
    // 0xC0000005) keep all 32 bits.
    return args.size() > 2 ? static_cast<int>(std::strtoll(args[2].c_str(), nullptr, 0)) : 0;
  } else if (mode == "cat") {
    char buffer[65536];
    for (;;) {
      const long long n = test_child::read_stdin(buffer, sizeof buffer);
      if (n < 0) return 3;
      if (n == 0) break;
      write_all(false, std::string_view(buffer, static_cast<std::size_t>(n)));
    }
  } else if (mode == "no-read-exit") {
    return 0;
  } else if (mode == "sleep") {
    std::this_thread::sleep_for(std::chrono::milliseconds(number()));
  } else if (mode == "spawn-sleeper") {
    const long long pid = test_child::start_self(args[0], {"sleep", args.at(2)});
    if (pid < 0) return 3;
    write_all(false, std::to_string(pid));
  } else if (mode == "write-after") {
    std::this_thread::sleep_for(std::chrono::milliseconds(number()));
    write_all(true, args.at(3));
  } else if (mode == "spawn-late-writer") {
    const long long pid = test_child::start_self(args[0], {"write-after", args.at(2), args.at(3)});
    if (pid < 0) return 3;
    write_all(false, std::to_string(pid));
  } else if (mode == "interleave") {
    // Three writes, alternating streams, each whole before the next.
    write_all(false, "out1 ");
    write_all(true, "err1 ");
    write_all(false, "out2");
  } else if (mode == "shared-write" && args.size() >= 4) {
    const std::string how = args.size() > 4 ? args[4] : "";
    return write_shared(args[2], args[3], how == "closed", how == "at-end");
  } else if (mode == "print-env") {
    if (args.size() == 2) {
      for (const auto& [name, value] : platform::environment()) write_record(name + "=" + value);
    }
    for (std::size_t i = 2; i < args.size(); ++i) {
      const auto value = platform::get_env(args[i]);
      write_record(value ? args[i] + "=" + *value : args[i]);
    }
  } else {
    return test_child::os_mode(mode, args);
  }
  return 0;
}
