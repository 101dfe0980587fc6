#pragma once
// Child-process runner: runs a program to completion with all three standard streams on pipes (or
// its output on this process's own).

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/output_bytes.hpp"

namespace platform {

class SharedMemory;

// How a child ended. On Windows, and for a normal exit on POSIX, `code` holds the 32-bit exit
// code. On POSIX a child killed by a signal has no code and `signal` holds the signal number;
// such a status is never a success.
struct ExitStatus {
  std::optional<std::int32_t> code;
  std::optional<int> signal;

  // True exactly when the child exited normally with code 0.
  bool success() const { return code && *code == 0; }
  // "ExitStatus(ExitStatus(1))" for an exit code; for a signal
  // "ExitStatus(ExitStatus(signal: 9, SIGKILL))".
  std::string debug() const;
};

// The standard name of a signal ("SIGSEGV"), or "signal 42" for one without a name on this
// system.
std::string signal_text(int signal);

// How a child that ended as `status` ended, for messages: "exited with status 3", "was ended by
// SIGSEGV"; on Windows an exit code that is an exception code (0xC0000000 and up) reads "was ended
// by exception 0xC0000005".
std::string ending_text(const ExitStatus& status);

// Whether a child that ended as `status` died of `signal`. On POSIX: it was killed by that signal.
// Windows has no signals; a child counts as dead of one when it ended as the system or the C
// runtime ends a process for it: of SIGABRT, SIGINT, SIGTERM or SIGBREAK with exit status 3 (abort(),
// and raise() of a signal left to its default action), SIGINT and SIGBREAK also with
// STATUS_CONTROL_C_EXIT (Ctrl-C); of SIGSEGV with an access violation or a stack overflow, SIGILL
// with an illegal or privileged instruction, SIGFPE with an integer or floating-point exception.
bool died_of(const ExitStatus& status, int signal);

// Why the bytes of an output stream are missing: the runner could not keep them to the stream's
// end. The stream's bytes are then empty.
struct OutputCut {
  std::error_code error;     // std::errc::not_enough_memory, or the error of the failed read
  std::uint64_t bytes_read;  // bytes read until the runner stopped keeping them
};

// What one run of a child produced.
struct ProcessResult {
  ExitStatus status;
  OutputBytes out;  // every byte the child wrote to standard output, unless out_cut is set
  OutputBytes err;  // every byte the child wrote to standard error, unless err_cut is set
  std::optional<OutputCut> out_cut;
  std::optional<OutputCut> err_cut;
  // The child had not exited by the command's deadline and was ended with everything it started;
  // `status` then shows how it was ended.
  bool timed_out = false;
};

// The child could not be started. `debug()` gives the error's diagnostic form (error_debug).
class SpawnError : public std::system_error {
 public:
  SpawnError(std::error_code code, const std::string& what) : std::system_error(code, what) {}
  std::string debug() const;
};

// A command not yet run: the program, its arguments, environment additions and input bytes.
// Each argument reaches the child as exactly one argument, whatever it holds. A program named
// without a directory is searched for as a shell would (PATH; on Windows the directory of this
// executable and the working directory first): to run a particular file, give its path.
class Command {
 public:
  explicit Command(std::string program) : program_(std::move(program)) {}

  Command& arg(std::string value) { args_.push_back(std::move(value)); return *this; }
  // Sets a variable in the child's environment, which is otherwise the current process's own.
  // An existing variable of the same name (compared without regard to case on Windows) is
  // replaced, never duplicated; a later call for the same name wins.
  Command& env(std::string name, std::string value);
  // Removes a variable from the child's environment (same-name rule as env). Between env and
  // unset_env for one name, the later call wins.
  Command& unset_env(std::string name);
  // Bytes written whole to the child's standard input, which is then closed. Without input the
  // child's standard input is an empty pipe that ends at once.
  Command& input(std::string bytes) { input_ = std::move(bytes); return *this; }
  // The longest the run may take, the child's exit and the end of both output streams included:
  // when it is not over by then, the child is ended with everything it started and the result is
  // marked timed out. Without a deadline the run waits as long as the streams and the child take.
  Command& deadline(std::chrono::milliseconds limit) { deadline_ = limit; return *this; }

  // Standard error goes to the same pipe as standard output, so that the result's `out` holds both
  // in the order they were written and `err` stays empty.
  Command& merge_output() { merge_output_ = true; return *this; }
  // The run ends when the child exits: what it started is ended then, and whatever is still in the
  // pipes is read for a short while, instead of reading both streams to their end, whoever holds
  // them. For a child whose own end is what counts (a test run in a process of its own).
  Command& end_with_child() { end_with_child_ = true; return *this; }

  // The child writes straight to this process's own standard output and standard error, as it
  // goes, instead of into pipes: the result's `out` and `err` stay empty, and the run ends when the
  // child exits (as with end_with_child, of which it implies the rest). For a child whose output is
  // this process's own (a test run in a process of its own without capture). A standard stream
  // this process has closed is closed in the child too.
  Command& inherit_output() { inherit_output_ = true; return *this; }

  // The child inherits `memory`'s handle, under the number its token names, to map it with
  // SharedMapping::attach; no other child does. The memory must outlive run().
  Command& share(const SharedMemory& memory);

  const std::vector<std::pair<std::string, std::string>>& env_overrides() const { return env_; }

  // Starts the child in a group of its own (a process group on POSIX, a job object on Windows),
  // writes the input on a writer thread (a failed write, e.g. because the child exited without
  // reading, is ignored), drains standard output and standard error while it runs, waits for its
  // exit (until the deadline, when one is set) and returns what it produced. Both streams are read
  // to their end, also when a process the child started holds them after the child has exited. A
  // stream whose bytes cannot be kept, for want of memory or because a read fails, is left empty
  // with its cut recorded; after memory runs out the stream is still read to its end, so the
  // child never meets a closed pipe. Nothing the child started outlives the run. While the process
  // refuses children (platform/cleanup.hpp) the child is ended as soon as it starts. Throws
  // SpawnError when the child cannot be started.
  ProcessResult run() const;

 private:
  std::string program_;
  std::vector<std::string> args_;
  std::vector<std::pair<std::string, std::string>> env_;
  std::vector<std::string> unset_;
  std::optional<std::string> input_;
  std::vector<std::intptr_t> shared_;
  std::optional<std::chrono::milliseconds> deadline_;
  bool merge_output_ = false;
  bool end_with_child_ = false;
  bool inherit_output_ = false;
};

// The environment of the current process without the variables named in `removals`, then with
// `overrides` applied (same-name rule of Command::env), in environment order, overridden
// variables in their original place and new ones appended.
std::vector<std::pair<std::string, std::string>> merged_environment(
    const std::vector<std::pair<std::string, std::string>>& overrides,
    const std::vector<std::string>& removals = {});

// Told of every child a Command runs, on the thread that runs it: `program` as the Command names
// it, and when the run began and ended (steady clock). One observer for the process, set before
// any child runs (nullptr: none); for a picture of the run, not for its outcome.
using CommandObserver = void (*)(const std::string& program, std::chrono::steady_clock::time_point begun,
                                 std::chrono::steady_clock::time_point ended);
void set_command_observer(CommandObserver observer);

// Tells the observer, if any, of one Command's run from its construction to its destruction.
class CommandObservation {
 public:
  explicit CommandObservation(const std::string& program);
  ~CommandObservation();
  CommandObservation(const CommandObservation&) = delete;
  CommandObservation& operator=(const CommandObservation&) = delete;

 private:
  const std::string* program_ = nullptr;  // nullptr: no observer
  std::chrono::steady_clock::time_point begun_;
};

}  // namespace platform
