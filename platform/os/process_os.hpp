#pragma once
// Pieces of the child-process runner that each operating system provides for the shared code.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process.hpp"

namespace platform {

// The standard name of a signal ("SIGKILL"), or "" when the number has none on this system.
std::string_view signal_name(int signal);

// A started child with the runner's ends of its three pipes, as the shared runner drives it. The
// child leads a group of its own (a process group on POSIX, a job object on Windows) holding
// everything it starts.
class RunningChild {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  enum class Stream { out, err };

  virtual ~RunningChild() = default;

  // Waits until the child has exited, without a limit or at most until `until`; returns whether
  // it has. The child is not reaped, so its group cannot be mistaken for another.
  virtual bool wait_exit(std::optional<TimePoint> until) = 0;
  // Ends the child's whole group at once. Never throws.
  virtual void end_group() noexcept = 0;
  // Ends the group and every process descended from the child, also those that left the group
  // (POSIX: a walk of /proc; Windows: the job object holds them all). Slower: for a child ended at
  // its deadline, which cannot end what it started itself.
  virtual void end_tree() noexcept { end_group(); }
  // Reads one stream to its end, or until stop_io, into `out`, called on a thread of its own.
  // Bytes that cannot be kept leave `out` empty and `cut` set (see Command::run).
  virtual void read(Stream stream, OutputBytes& out, std::optional<OutputCut>& cut) noexcept = 0;
  // How a read of standard output on the calling thread stopped.
  enum class ReadEnd { output_ended, exited, time_up };
  // Reads standard output on the calling thread, where the system can wait on it and on the child's
  // exit at once: until the stream ends, until `until`, or (with `stop_at_exit`) until the child
  // exits, and says which came first; what is read is kept across calls for take_output. Where the
  // system cannot, reads nothing and returns nothing: the caller reads on a thread.
  virtual std::optional<ReadEnd> read_output_here(std::optional<TimePoint> until, bool stop_at_exit) noexcept {
    (void)until, (void)stop_at_exit;
    return std::nullopt;
  }
  // Hands over what read_output_here read (see read for `cut`).
  virtual void take_output(OutputBytes& out, std::optional<OutputCut>& cut) noexcept { (void)out, (void)cut; }
  // Writes `bytes` whole to the child's standard input, then closes it; stops quietly at an error
  // (the child exited without reading) or at stop_io. Called on a thread of its own.
  virtual void write_input(const std::string& bytes) noexcept = 0;
  // Closes the child's standard input without writing.
  virtual void close_input() noexcept = 0;
  // Makes read and write_input return soon with what they have, even when a process outside the
  // group still holds the other ends of the pipes.
  virtual void stop_io() noexcept = 0;
  // Reaps the exited child and returns how it ended.
  virtual ExitStatus reap() = 0;
};

// Runs a started child to its end: reads standard output and standard error to their end on two
// threads (standard output alone when `merged`: the child's standard error writes into it too),
// writes `input` on a third when there is any, and waits for the child's exit. With a deadline
// that passes before both streams have ended and the child has exited, the child's group is ended,
// reading stops soon after with what was written, and the result says so. Whatever the child
// started and left running is ended before this returns. With `end_with_child`, the child's exit
// comes first: its group is ended then and the streams are read for a short while more. Merged,
// without input and with `end_with_child`, the calling thread does it all where the system allows.
ProcessResult drive_child(RunningChild& child, const std::optional<std::string>& input,
                          std::optional<std::chrono::milliseconds> deadline, bool end_with_child = false,
                          bool merged = false);

// Runs a started child whose output is not read here (Command::inherit_output) to its end: writes
// `input` on a thread when there is any, waits for the child's exit (until the deadline, when one
// is set, then ends it with everything it started and says so) and ends what it left running.
ProcessResult drive_child_without_output(RunningChild& child, const std::optional<std::string>& input,
                                         std::optional<std::chrono::milliseconds> deadline);

}  // namespace platform
