/*
 * Finds whole trees of processes through /proc and ends them by signal. A walk parses the stat
 * line of each process and hands it to a callback; a Snapshot fills its table that way, marks the
 * roots and spreads the mark from parent to child. Marked processes are stopped over several
 * rounds and killed after the last, to keep the tree from growing while it is read. Roots are
 * chosen by process group or by parent, set just before the rounds begin. A separate path ignores
 * parentage and picks processes by an entry in their environment.
 */
#include "platform/os/process_tree_posix.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/os/dir_entries_posix.hpp"

namespace platform::process_tree {
namespace {

// Reads the fields after the command's closing ')', numbered from 3 as in proc(5).
bool parse_stat(const char* line, Stat& stat) noexcept {
  // The command may itself hold spaces and parentheses, so the last ')' is the one that closes it:
  // in "7 (a) b) S 1 7" the fields start at "S".
  const char* close = std::strrchr(line, ')');
  if (close == nullptr || close[1] != ' ') return false;
  const char* field = close + 2;
  for (int number = 3; *field != '\0'; ++number) {
    char* end = nullptr;
    if (number == 3) {
      stat.state = *field;
    } else if (number == 4) {
      stat.parent = std::strtol(field, &end, 10);
    } else if (number == 5) {
      stat.group = std::strtol(field, &end, 10);
    } else if (number == 9) {
      stat.flags = std::strtoul(field, &end, 10);
    } else if (number == 52) {
      stat.exit_code = std::strtol(field, &end, 10);
    }
    const char* space = std::strchr(field, ' ');
    if (space == nullptr) break;
    field = space + 1;
  }
  return stat.state != 0;
}

bool read_stat(const char* pid, Stat& stat) noexcept {
  char path[64] = "/proc/";
  // Leaves room for the rest of the path: 6 bytes of "/proc/", at most 52 of `pid`, 5 of "/stat"
  // and the NUL make 64.
  std::strncat(path, pid, sizeof path - sizeof "/proc//stat");
  std::strcat(path, "/stat");
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool read = read_stat_fd(fd, stat);
  ::close(fd);
  return read;
}

}  // namespace

bool read_stat_fd(int fd, Stat& stat) noexcept {
  char line[1024];
  // Reading at offset 0 leaves the file position alone, so a caller can read the same descriptor
  // again for newer values.
  const ssize_t n = ::pread(fd, line, sizeof line - 1, 0);
  if (n <= 0) return false;
  line[n] = '\0';
  return parse_stat(line, stat);
}

void visit_processes(bool (*visit)(pid_t pid, const Stat& stat, void* context), void* context) noexcept {
  const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return;
  dir_entries::visit_entries(proc, [&](ino64_t, const char* name) {
    if (name[0] < '1' || name[0] > '9') return false;
    Stat stat;
    return read_stat(name, stat) && visit(static_cast<pid_t>(std::atol(name)), stat, context);
  });
  ::close(proc);
}

void Snapshot::take() noexcept {
  count_ = 0;
  visit_processes(
      [](pid_t pid, const Stat& stat, void* context) {
        auto* self = static_cast<Snapshot*>(context);
        if (stat.state == 'Z') return false;
        const auto parent = static_cast<pid_t>(stat.parent);
        // A process stopped in an earlier round counts as a root, so its children are still found
        // after its own parent has died.
        self->list_[self->count_] = {pid, parent, self->is_root(pid, parent, stat.group) || self->was_stopped(pid)};
        return ++self->count_ == MAX_PROCESSES;
      },
      this);
}

void Snapshot::mark_descendants() noexcept {
  // Repeats until a pass marks nothing, since a child may be listed before its parent. With 30
  // (parent 20), 20 (parent 10) and the root 10 in that order, the first pass marks 20 and the
  // second 30.
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i < count_; ++i) {
      if (list_[i].marked) continue;
      for (int j = 0; j < count_; ++j) {
        if (list_[j].marked && list_[j].pid == list_[i].parent) {
          list_[i].marked = changed = true;
          break;
        }
      }
    }
  }
}

bool Snapshot::is_root(pid_t pid, pid_t parent, long group) const noexcept {
  // Process 1 has parent 0, so without the test for 0 a search by group would take it as a root.
  if (parent_ != 0 && parent == parent_ && pid != spared_) return true;
  for (int i = 0; i < group_count_; ++i) {
    if (groups_[i] == group) return true;
  }
  return false;
}

bool Snapshot::was_stopped(pid_t pid) const noexcept {
  for (int i = 0; i < stopped_count_; ++i) {
    if (stopped_[i] == pid) return true;
  }
  return false;
}

void Snapshot::stop_round() noexcept {
  // Each group must be above 1: kill reads 0 as the caller's own group and -1 as every process it
  // may signal.
  for (int i = 0; i < group_count_; ++i) (void)::kill(-static_cast<pid_t>(groups_[i]), SIGSTOP);
  take();
  mark_descendants();
  marked_ = 0;
  for (int i = 0; i < count_; ++i) {
    if (!list_[i].marked) continue;
    (void)::kill(list_[i].pid, SIGSTOP);
    ++marked_;
    if (!was_stopped(list_[i].pid) && stopped_count_ < MAX_PROCESSES) stopped_[stopped_count_++] = list_[i].pid;
  }
}

void Snapshot::end_marked_trees() noexcept {
  stopped_count_ = 0;
  // No count equals -1, so at least two rounds run. Counts of 3, 5, 5 end the loop in the third.
  int previous = -1;
  for (int round = 0; round < 10; ++round) {
    stop_round();
    if (marked_ == previous) break;
    previous = marked_;
  }
  // A process stopped in an earlier round and no longer marked lost its parent to a kill beside
  // this one (a group kill orphans a descendant that left the group); it is still this tree's.
  for (int i = 0; i < count_; ++i) {
    if (list_[i].marked) (void)::kill(list_[i].pid, SIGKILL);
  }
  for (int i = 0; i < stopped_count_; ++i) (void)::kill(stopped_[i], SIGKILL);
}

void Snapshot::end_groups_and_descendants(const long long* groups, int count) noexcept {
  groups_ = groups;
  group_count_ = count;
  // Clears what an earlier end_children_and_descendants left, or that parent's children would be
  // roots here too.
  parent_ = 0;
  spared_ = 0;
  end_marked_trees();
}

void Snapshot::end_children_and_descendants(pid_t parent, pid_t spared) noexcept {
  groups_ = nullptr;
  group_count_ = 0;
  parent_ = parent;
  spared_ = spared;
  end_marked_trees();
}

namespace {

// Whether the NUL-separated entries of the open file `fd` hold `entry` whole.
bool holds_entry(int fd, const char* entry, std::size_t length) noexcept {
  char chunk[4096];
  std::size_t matched = 0;  // bytes of `entry` matched so far in the current entry
  bool mismatched = false;
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) return false;
    for (ssize_t i = 0; i < n; ++i) {
      if (chunk[i] == '\0') {
        // An entry counts at its NUL, so "A=1" does not match "A=12". The state outlives a chunk,
        // so an entry split between two reads still matches.
        if (!mismatched && matched == length) return true;
        matched = 0;
        mismatched = false;
      } else if (!mismatched && matched < length && chunk[i] == entry[matched]) {
        ++matched;
      } else {
        mismatched = true;
      }
    }
  }
}

}  // namespace

void end_processes_with_entry(const char* entry, pid_t spared) noexcept {
  // An empty entry would match any empty string in an environment and kill unrelated processes.
  if (entry == nullptr || *entry == '\0') return;
  const std::size_t length = std::strlen(entry);
  for (int round = 0; round < 100; ++round) {
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return;
    int killed = 0;
    dir_entries::visit_entries(proc, [&](ino64_t, const char* name) {
      if (name[0] < '1' || name[0] > '9') return false;
      const auto pid = static_cast<pid_t>(std::atol(name));
      if (pid == spared) return false;
      char path[64];
      std::size_t size = std::strlen(name);
      if (size + sizeof "/environ" > sizeof path) return false;
      std::memcpy(path, name, size);
      std::memcpy(path + size, "/environ", sizeof "/environ");
      const int fd = ::openat(proc, path, O_RDONLY | O_CLOEXEC);
      if (fd < 0) return false;
      // Counts successful kills alone, so a match that may not be signalled does not keep the
      // rounds going.
      if (holds_entry(fd, entry, length) && ::kill(pid, SIGKILL) == 0) ++killed;
      ::close(fd);
      return false;
    });
    ::close(proc);
    if (killed == 0) return;
  }
}

void end_group_and_descendants(pid_t group) noexcept {
  const std::unique_ptr<Snapshot> snapshot(new (std::nothrow) Snapshot);
  const long long groups[] = {group};
  // Comes before the group kill, which would orphan descendants outside the group and cut the
  // parent links that lead to them. If the allocation failed, the group alone is killed.
  if (snapshot) snapshot->end_groups_and_descendants(groups, 1);
  (void)::kill(-group, SIGKILL);
}

}  // namespace platform::process_tree
