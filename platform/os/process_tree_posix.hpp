#pragma once
// Processes as /proc shows them, and ending whole trees of them: whatever a child started, a
// descendant that left its process group (setsid) included. Fixed buffers and plain system calls,
// no allocation: the watcher process uses it after the process it watched died.

#include <sys/types.h>

namespace platform::process_tree {

// The fields of a /proc/<pid>/stat line that are used here.
struct Stat {
  char state = 0;
  long parent = 0;
  long group = 0;
  unsigned long flags = 0;
  long exit_code = 0;  // as waitpid reports it; meaningful once the process has begun to exit
};

// Reads the stat line of the open /proc/<pid>/stat file `fd`; false when it cannot be read (the
// process has been reaped).
bool read_stat_fd(int fd, Stat& stat) noexcept;

// Calls `visit(pid, stat)` for every process /proc shows (zombies included) until it returns true.
void visit_processes(bool (*visit)(pid_t pid, const Stat& stat, void* context), void* context) noexcept;

constexpr int MAX_PROCESSES = 8192;

// Room for one look at every process; large (a few hundred KiB), so kept static or on the heap.
class Snapshot {
 public:
  // Stops every process of the `count` process `groups` and every process descended from one,
  // round after round until no new one appears, so that none can fork away meanwhile; then kills
  // every process it stopped, also one whose line of parents a kill beside it has cut meanwhile
  // (its parent died and it was adopted elsewhere), so that none is left stopped. The groups
  // themselves are left to the caller to kill (they are stopped).
  void end_groups_and_descendants(const long long* groups, int count) noexcept;

  // The same for every child of `parent` but `spared` (0 for none) and everything descended from
  // one: for the orphans a subreaper adopted, with their own children.
  void end_children_and_descendants(pid_t parent, pid_t spared) noexcept;

 private:
  struct Process {
    pid_t pid;
    pid_t parent;
    bool marked;
  };

  void end_marked_trees() noexcept;
  void stop_round() noexcept;
  void take() noexcept;
  void mark_descendants() noexcept;
  bool is_root(pid_t pid, pid_t parent, long group) const noexcept;
  bool was_stopped(pid_t pid) const noexcept;

  Process list_[MAX_PROCESSES];
  int count_ = 0;
  int marked_ = 0;
  // Every process stopped so far, in the order stopped: each is killed at the end.
  pid_t stopped_[MAX_PROCESSES];
  int stopped_count_ = 0;
  const long long* groups_ = nullptr;
  int group_count_ = 0;
  pid_t parent_ = 0;  // with end_children_and_descendants: whose children are roots
  pid_t spared_ = 0;
};

}  // namespace platform::process_tree

namespace platform::cleanup {

// Runs `work` with the process's one static snapshot, the only one a signal handler can use: when
// another thread has it, waits (up to about five seconds) until it is free. False when `work` did
// not run: the snapshot stayed taken, or this thread has it (a handler that interrupted its walk).
// Async-signal-safe.
bool with_snapshot(void (*work)(process_tree::Snapshot& snapshot)) noexcept;

}  // namespace platform::cleanup

namespace platform::process_tree {

// Kills every process but `spared` whose environment holds the entry `entry` ("NAME=VALUE"),
// round after round while a round finds one, so that what they start meanwhile goes too. Reads
// /proc/<pid>/environ, which shows the environment a process was started with, and only for this
// user's processes. Fixed buffers, no allocation.
void end_processes_with_entry(const char* entry, pid_t spared) noexcept;

// Ends the process group `group` and every process descended from one of its members, however
// they left the group. Allocates its snapshot: for an ordinary context.
void end_group_and_descendants(pid_t group) noexcept;

}  // namespace platform::process_tree
