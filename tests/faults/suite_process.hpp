#pragma once
// Runs the built intake suite as a child process with a chosen standard output, in a private
// temporary directory whose leftovers the caller can count.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/temp_dir.hpp"

namespace faults {

// Where the suite's standard output goes.
enum class StdoutSink {
  pipe,         // a pipe read to its end by the caller
  closed,       // no descriptor 1 at all (`>&-`)
  reader_gone,  // a pipe whose read end was closed before the suite started
  dev_full,     // /dev/full: every write fails with "no space left"
  first_line,   // a pipe whose reader goes away after the first line, as `| head -n 1`
};

// How one run of the suite ended.
struct SuiteRun {
  std::optional<int> code;    // exit code of a normal exit
  std::optional<int> signal;  // signal that ended it
  bool hung = false;          // still running at the deadline, then killed
  std::uint64_t peak_rss = 0; // peak resident size in bytes (the largest of it and its children)
  std::string out;            // standard output (only with StdoutSink::pipe)
  std::string err;            // standard error
};

using EnvList = std::vector<std::pair<std::string, std::string>>;

// A suite run started and not yet waited for. The suite leads a process group of its own, as a
// shell's foreground job does, so that a signal can go to the group or to the suite alone.
class StartedSuite {
 public:
  StartedSuite(int pid, int out_read, int err_read, bool first_line_only);
  StartedSuite(StartedSuite&& other) noexcept;
  StartedSuite(const StartedSuite&) = delete;
  StartedSuite& operator=(const StartedSuite&) = delete;
  StartedSuite& operator=(StartedSuite&&) = delete;
  // Kills and reaps a suite that was not waited for.
  ~StartedSuite();

  int pid() const { return pid_; }
  // Reads both streams to their end and waits for the suite; a suite still going after
  // `deadline` is killed and reported as hung.
  SuiteRun finish(std::chrono::seconds deadline = std::chrono::seconds(60));

 private:
  int pid_;
  int out_read_;  // -1 when standard output is not a pipe read here
  int err_read_;
  bool first_line_only_;  // the reader of standard output goes away after its first line
};

// A private TMPDIR for suite runs: every run started through it sees TMPDIR pointing here, so its
// sandbox homes are created here and nowhere else.
class SuiteSandbox {
 public:
  SuiteSandbox();

  // Runs `suite` with `args` and the current environment plus TMPDIR, BACKTRACE=0 and `env`
  // (later entries win). A run still going after `deadline` is killed and reported as hung.
  SuiteRun run(const std::vector<std::string>& args, const EnvList& env,
               StdoutSink sink = StdoutSink::pipe,
               std::chrono::seconds deadline = std::chrono::seconds(60)) const;
  // Starts the run without waiting for it; `exe` is the suite executable (another harness
  // executable may stand in).
  StartedSuite start(const std::vector<std::string>& args, const EnvList& env,
                     StdoutSink sink = StdoutSink::pipe, const std::string& exe = SUITE_EXE) const;

  // Later runs start the suite with its address space (RLIMIT_AS) limited to `bytes`, which its
  // children inherit.
  void limit_address_space(std::uint64_t bytes) { address_space_limit_ = bytes; }

  // The private temporary directory.
  const std::filesystem::path& tmp() const { return tmp_.path(); }
  // Entries left in the private temporary directory, by name.
  std::vector<std::string> leftovers() const;

 private:
  platform::TempDir tmp_;
  std::optional<std::uint64_t> address_space_limit_;
};

// Debug text of a run for failure messages: status, then both streams.
std::string describe(const SuiteRun& run);

// Whether `text` holds `piece` anywhere.
// The process ids a stand-in CLI's record `file` holds, one per line as the CLIs append them.
std::vector<pid_t> pids_in(const std::filesystem::path& file);

// Waits until `file` lists at least `count` process ids; false once `limit` has passed.
bool wait_for_pids(const std::filesystem::path& file, std::size_t count,
                   std::chrono::seconds limit = std::chrono::seconds(10));

// The processes `file` lists that are still alive a second after the run ended; they are killed,
// so that one failure does not feed the next run.
std::vector<pid_t> alive_a_second_later(const std::filesystem::path& file);

inline bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

}  // namespace faults
