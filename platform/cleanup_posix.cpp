#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <ctime>

#include "platform/os/cleanup_os.hpp"
#include "platform/os/dir_entries_posix.hpp"
#include "platform/os/process_tree_posix.hpp"

namespace platform {
namespace {

// The children of this process as the kernel lists them for each of its threads
// (/proc/self/task/<tid>/children, which holds adopted orphans too), but `watcher`, at most
// `capacity` of them; their number, or -1 when the kernel keeps no such lists.
long listed_children(pid_t watcher, pid_t* found, std::size_t capacity) noexcept {
  const int tasks = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (tasks < 0) return -1;
  std::size_t count = 0;
  bool listed = false;
  dir_entries::visit_entries(tasks, [&](ino64_t, const char* name) {
    char path[64];
    std::size_t length = std::strlen(name);
    if (length + sizeof "/children" > sizeof path) return false;
    std::memcpy(path, name, length);
    std::memcpy(path + length, "/children", sizeof "/children");
    const int file = ::openat(tasks, path, O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    listed = true;
    // Process ids separated by spaces; one that a short read cuts is read whole by the next one.
    char text[4096];
    std::size_t held = 0;
    for (;;) {
      const ssize_t n = ::read(file, text + held, sizeof text - held);
      if (n < 0 && errno == EINTR) continue;
      const bool end = n <= 0;
      held += end ? 0 : static_cast<std::size_t>(n);
      std::size_t start = 0;
      for (std::size_t i = 0; i < held; ++i) {
        if (text[i] != ' ' && text[i] != '\n') continue;
        if (i > start && count < capacity) {
          const pid_t pid = static_cast<pid_t>(std::strtol(text + start, nullptr, 10));
          if (pid > 0 && pid != watcher) found[count++] = pid;
        }
        start = i + 1;
      }
      std::memmove(text, text + start, held - start);
      held -= start;
      if (end || held == sizeof text) break;
    }
    if (held > 0 && held < sizeof text && count < capacity) {  // a last id without its space
      text[held] = '\0';
      const pid_t pid = static_cast<pid_t>(std::strtol(text, nullptr, 10));
      if (pid > 0 && pid != watcher) found[count++] = pid;
    }
    ::close(file);
    return count == capacity;
  });
  ::close(tasks);
  return listed ? static_cast<long>(count) : -1;
}

// The processes whose parent is this process, at most `capacity` of them; their number.
std::size_t own_children(pid_t* found, std::size_t capacity) noexcept {
  // The kernel's lists of children need a few small reads; without them, a walk of every process.
  if (const long listed = listed_children(static_cast<pid_t>(cleanup::watcher_pid()), found, capacity); listed >= 0) {
    return static_cast<std::size_t>(listed);
  }
  struct Search {
    pid_t self;
    pid_t watcher;  // a child too, which must outlive whatever the sweep ends
    pid_t* found;
    std::size_t capacity;
    std::size_t count;
  } search{::getpid(), static_cast<pid_t>(cleanup::watcher_pid()), found, capacity, 0};
  process_tree::visit_processes(
      [](pid_t pid, const process_tree::Stat& stat, void* context) {
        auto* s = static_cast<Search*>(context);
        if (stat.parent == s->self && pid != s->watcher) s->found[s->count++] = pid;
        return s->count == s->capacity;
      },
      &search);
  return search.count;
}

}  // namespace

void adopt_orphans() noexcept { (void)::prctl(PR_SET_CHILD_SUBREAPER, 1); }

void end_adopted_orphans(bool reap) noexcept {
  // A process without a single child, running or ended, has adopted none: one system call instead
  // of reading the kernel's lists of its threads' children.
  siginfo_t any{};
  if (::waitid(P_ALL, 0, &any, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD) return;
  for (int round = 0; round < 20; ++round) {
    pid_t children[256];
    const std::size_t count = own_children(children, 256);
    if (count == 0) return;
    // Killing an orphan hands its own children to this process only once it has died, and a stop
    // round beside this may have left them stopped: the orphans' whole trees go first (a walk of
    // /proc, only when there is an orphan), the kills below then take what was adopted meanwhile.
    if (round == 0) {
      (void)cleanup::with_snapshot([](process_tree::Snapshot& snapshot) {
        snapshot.end_children_and_descendants(::getpid(), static_cast<pid_t>(cleanup::watcher_pid()));
      });
    }
    for (std::size_t i = 0; i < count; ++i) {
      (void)::kill(children[i], SIGKILL);
      if (reap) (void)::waitpid(children[i], nullptr, 0);
    }
    if (!reap) return;
  }
}

}  // namespace platform

namespace platform::cleanup {

namespace {

using dir_entries::visit_entries;

// Directories that could not be emptied (a file in them cannot be removed): never entered again,
// so that the walk ends. Past this many, the rest of the tree is left as it is.
constexpr int MAX_STUCK = 64;
// A bound on the directories entered, however the tree changes while it is removed.
constexpr long MAX_DESCENTS = 1L << 20;

struct Stuck {
  ino64_t inode[MAX_STUCK];
  int count = 0;
  bool contains(ino64_t ino) const {
    for (int i = 0; i < count; ++i) {
      if (inode[i] == ino) return true;
    }
    return false;
  }
};

// One pass over `dir`: removes every entry it can unlink and returns the first subdirectory (not
// stuck) it can open, or -1 when none is left.
int next_subdirectory(int dir, const Stuck& stuck) noexcept {
  int child = -1;
  visit_entries(dir, [&](ino64_t inode, const char* name) {
    if (stuck.contains(inode) || ::unlinkat(dir, name, 0) == 0) return false;
    child = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return child >= 0;
  });
  return child;
}

// Copies the name of the entry of `dir` whose inode is `inode` into `name` (`size` bytes); returns
// whether there is one.
bool name_of_inode(int dir, ino64_t inode, char* name, std::size_t size) noexcept {
  return visit_entries(dir, [&](ino64_t entry_inode, const char* entry_name) {
    if (entry_inode != inode || std::strlen(entry_name) >= size) return false;
    std::strcpy(name, entry_name);
    return true;
  });
}

// Removes everything inside the open directory `dir`, however deep, and closes `dir`: one
// directory is open at a time, the walk goes down into the first subdirectory left and back up
// through "..", removing each directory once it is empty. Two descriptors at the most (a directory
// and the next), so that it still works where descriptors are nearly all used up. Fixed buffers,
// no allocation: safe inside a signal handler.
void empty_directory(int dir) noexcept {
  Stuck stuck;
  long depth = 0;
  for (long descents = 0; descents < MAX_DESCENTS;) {
    const int child = next_subdirectory(dir, stuck);
    if (child >= 0) {
      ::close(dir);
      dir = child;
      ++depth;
      ++descents;
      continue;
    }
    if (depth == 0) break;
    // `dir` holds nothing more that can go: back up, and remove it by its name there.
    struct stat self {};
    if (::fstat(dir, &self) != 0) break;
    const int parent = ::openat(dir, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(dir);
    dir = parent;
    if (dir < 0) return;
    --depth;
    char name[256];
    if (name_of_inode(dir, self.st_ino, name, sizeof name) && ::unlinkat(dir, name, AT_REMOVEDIR) == 0) continue;
    if (stuck.count == MAX_STUCK) break;
    stuck.inode[stuck.count++] = self.st_ino;
  }
  ::close(dir);
}

}  // namespace

void* map_shared_memory(std::size_t bytes) noexcept {
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return memory == MAP_FAILED ? nullptr : memory;
}

void unmap_shared_memory(void* memory, std::size_t bytes) noexcept { (void)::munmap(memory, bytes); }

namespace {

// The thread that has the one snapshot, or 0. Static: large, and used in signal handlers.
std::atomic<long> snapshot_holder{0};
process_tree::Snapshot snapshot;

}  // namespace

void forget_work_under_way() noexcept { snapshot_holder.store(0); }

bool with_snapshot(void (*work)(process_tree::Snapshot& snapshot)) noexcept {
  const long self = static_cast<long>(::syscall(SYS_gettid));
  // Another thread's walk ends within milliseconds; a second interrupt must not end the process
  // before it has (its kills orphan what it has stopped and not yet killed). A handler that
  // interrupted this thread's own walk cannot wait for it.
  for (int waited = 0; waited < 5000; ++waited) {
    long free = 0;
    if (snapshot_holder.compare_exchange_strong(free, self)) {
      work(snapshot);
      snapshot_holder.store(0);
      return true;
    }
    if (free == self) return false;
    pause_a_millisecond();
  }
  return false;
}

void end_descendants_of_children() noexcept {
  (void)with_snapshot([](process_tree::Snapshot& snapshot) {
    static ChildHandle groups[process_tree::MAX_PROCESSES];
    snapshot.end_groups_and_descendants(groups, copy_children(groups, process_tree::MAX_PROCESSES));
  });
}

void end_child(ChildHandle handle) noexcept {
  // The handle is the group id: the child leads a process group of its own.
  (void)::kill(-static_cast<pid_t>(handle), SIGKILL);
}

void remove_dir_in_signal(const char* path) noexcept {
  const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return;
  empty_directory(dir);
  (void)::rmdir(path);
}

bool dir_exists(const char* path) noexcept {
  struct stat status {};
  return ::lstat(path, &status) == 0;
}

void pause_a_millisecond() noexcept {
  const timespec tick{0, 1'000'000};
  ::nanosleep(&tick, nullptr);
}

}  // namespace platform::cleanup
