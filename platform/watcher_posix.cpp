// The watcher: a process that outlives this one to clean up after it when it dies without doing
// so itself (SIGKILL, a crash no handler could catch, an exit from inside a test).
//
// It is forked just before the process first starts a child or makes a temporary directory (a run
// that does neither needs none), from whichever thread does so: after the fork it calls only
// async-signal-safe functions. It starts a session of its own, so that a signal to this
// process's group (a terminal's Ctrl-C, a CI runner's group kill) does not reach it; a kill of the
// whole process tree does. One fork and no more: on a virtual machine a process costs about a
// millisecond to start and end, and a second one to detach from the tree would double that. It
// shares the clean-up record (cleanup_common.cpp) through shared memory and holds one end of a
// socket pair; this process holds the other. A normal end marks the record, sends a goodbye byte
// and waits for the watcher to close its end. When the socket closes without a goodbye, the
// watcher reads how this process ended from its /proc stat file, opened at the start (or, once a
// parent that waits at once has reaped it, from its process descriptor), ends the
// recorded children with their descendants, removes the recorded directories, writes one line and
// exits. After the fork the watcher allocates nothing, so that its clean-up cannot fail for want of
// memory (the out-of-memory killer may be what ended the process).

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/cleanup.hpp"
#include "platform/os/cleanup_os.hpp"
#include "platform/os/process_os.hpp"
#include "platform/os/process_tree_posix.hpp"

namespace platform {
namespace {

constexpr char GOODBYE = 'G';
// The kernel's flag for a task that has begun to exit (include/linux/sched.h).
constexpr unsigned long PF_EXITING = 0x4;
// How long a normal end waits for the watcher to go.
constexpr int DISMISS_WAIT_MS = 1000;
// How long the watcher looks for how the process ended once it has gone, in steps of a millisecond.
constexpr int END_LOOKS = 1000;

// The kernel's pidfd_info (linux/pidfd.h, Linux 6.15 and later), which older headers lack: its
// first version, the 64 bytes the kernel fills for any caller.
struct PidfdInfo {
  std::uint64_t mask;
  std::uint64_t cgroupid;
  std::uint32_t ids[11];  // pid, tgid, ppid and the credentials
  std::int32_t exit_code;
};
static_assert(sizeof(PidfdInfo) == 64);
constexpr std::uint64_t PIDFD_INFO_EXIT = 1U << 3;
constexpr unsigned long PIDFD_GET_INFO = _IOWR(0xFF, 11, PidfdInfo);

// This process's end of the socket, and what it is, so that a descriptor number that a test closed
// and something else reused is never written to.
std::atomic<int> watcher_socket{-1};
std::atomic<pid_t> watcher{0};  // its process id, while it runs
dev_t socket_device = 0;
ino_t socket_inode = 0;

// ---- Text without allocation -------------------------------------------------------------------

struct Line {
  char text[8192];
  std::size_t size = 0;
  bool cut = false;

  void add(std::string_view piece) {
    const std::size_t room = sizeof text - 5 - size;  // room for "...\n" at the end
    if (piece.size() > room) {
      piece = piece.substr(0, room);
      cut = true;
    }
    std::memcpy(text + size, piece.data(), piece.size());
    size += piece.size();
  }
  void add_number(long value) {
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    unsigned long rest = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
      digits[sizeof digits - 1 - n++] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest != 0);
    if (negative) add("-");
    add(std::string_view(digits + sizeof digits - n, static_cast<std::size_t>(n)));
  }
  void finish() {
    if (cut) std::memcpy(text + size, "...", 3), size += 3;
    text[size++] = '\n';
  }
};

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

using process_tree::read_stat_fd;
using process_tree::Stat;

// The process the watcher watches: its parent, for as long as that lives.
pid_t watched_process = -1;
// "HARNESS_RUN_<pid>_<nanoseconds>=1": every child started after the watcher carries it in its
// environment, and so, unless they clear it, does everything they start; empty until then.
char run_mark_entry[64];

// Whether the watched process has died or begun to: its /proc entry gone (reaped), a zombie, or
// marked as exiting.
bool has_ended(int stat_fd, Stat& stat) {
  // Without /proc the watcher's parent, which is the watched process, tells: once it has exited,
  // its children belong to another.
  if (stat_fd < 0) return ::getppid() != watched_process;
  if (!read_stat_fd(stat_fd, stat)) return true;
  return stat.state == 'Z' || stat.state == 'X' || (stat.flags & PF_EXITING) != 0;
}

// ---- The watcher -------------------------------------------------------------------------------

// How the watched process ended, from its stat line: "was ended by SIGKILL", "exited with status
// 3", or that it could not be read.
void describe_end(Line& line, bool known, long exit_code) {
  if (!known) {
    line.add("ended (how could not be read)");
  } else if ((exit_code & 0x7f) != 0) {
    const int signal = static_cast<int>(exit_code & 0x7f);
    const std::string_view name = signal_name(signal);
    line.add("was ended by ");
    if (name.empty()) {
      line.add("signal ");
      line.add_number(signal);
    } else {
      line.add(name);
    }
  } else {
    line.add("exited with status ");
    line.add_number((exit_code >> 8) & 0xff);
  }
}

// How the watched process ended, as waitpid reports it, into `exit_code`; false when it cannot be
// told. Its stat line says so while it is exiting or a zombie; once its parent has reaped it (a
// shell that waits for its job does so at once) the stat file reads nothing, and its process
// descriptor keeps how it ended where the kernel records that (Linux 6.15 and later). Either may
// lag the other by a moment, hence the few looks.
bool read_end(int stat_fd, int pid_fd, long& exit_code) {
  for (int look = 0; look < END_LOOKS; ++look) {
    Stat stat;
    if (stat_fd >= 0 && read_stat_fd(stat_fd, stat)) {
      exit_code = stat.exit_code;
      return true;
    }
    if (pid_fd < 0) return false;
    PidfdInfo info{};
    info.mask = PIDFD_INFO_EXIT;
    if (::ioctl(pid_fd, PIDFD_GET_INFO, &info) != 0) {
      if (errno == EINTR) continue;
      if (errno != ESRCH) return false;  // a kernel without the request
    } else if ((info.mask & PIDFD_INFO_EXIT) != 0) {
      exit_code = info.exit_code;
      return true;
    }
    const timespec tick{0, 1'000'000};
    ::nanosleep(&tick, nullptr);
  }
  return false;
}

[[noreturn]] void watch(int socket, int stat_fd, int pid_fd, const char* running_label) {
  // Forked from whichever thread started the first child, with that thread's mask and this
  // process's handlers: a crash here ends the watcher plainly, and stops are not its business.
  cleanup::forget_work_under_way();
  for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS}) {
    (void)std::signal(signal, SIG_DFL);
  }
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTOU}) {
    (void)std::signal(signal, SIG_IGN);
  }
  sigset_t none;
  sigemptyset(&none);
  (void)::sigprocmask(SIG_SETMASK, &none, nullptr);
  (void)::prctl(PR_SET_NAME, "watcher");
  for (;;) {
    char byte = 0;
    const ssize_t n = ::read(socket, &byte, 1);
    if (n == 1 && byte == GOODBYE) ::_exit(0);
    if (n < 0 && errno == EINTR) continue;
    if (n == 1) continue;
    break;
  }
  // The socket closed without a goodbye: the process died, or a test closed the descriptor and the
  // process lives on or has since ended normally, which the record's mark tells.
  if (cleanup::ends_normally()) ::_exit(0);
  Stat stat;
  if (!has_ended(stat_fd, stat)) {
    // The process lives on: watch it by its /proc entry instead. An end that leaves nothing
    // recorded is taken for a normal one.
    const timespec tick{0, 50'000'000};
    while (!has_ended(stat_fd, stat)) ::nanosleep(&tick, nullptr);
    if (cleanup::ends_normally() || !cleanup::holds_anything()) ::_exit(0);
  }
  long exit_code = 0;
  const bool known = read_end(stat_fd, pid_fd, exit_code);

  // The names first: the line names what was running, whatever the clean-up takes.
  Line line;
  line.add("error: the process ");
  describe_end(line, known, exit_code);
  line.add(" before it could clean up; ");
  line.add(running_label);
  line.add(":");
  bool any = false;
  std::pair<Line*, bool*> names{&line, &any};
  cleanup::visit_tasks(
      [](const char* name, void* context) {
        auto* target = static_cast<std::pair<Line*, bool*>*>(context);
        target->first->add(*target->second ? ", " : " ");
        target->first->add(name);
        *target->second = true;
      },
      &names);
  if (!any) line.add(" none");
  line.add("; what it left has been ended and removed");

  end_children();
  // What left every process group and line of parents the record knows (a daemon that forked
  // twice went to init as this process's parent died) is known by the mark in its environment.
  process_tree::end_processes_with_entry(run_mark_entry, ::getpid());
  remove_temp_dirs_in_signal();
  line.finish();
  write_all(STDERR_FILENO, line.text, line.size);
  ::_exit(0);
}

// `fd` moved to a number above the standard three, which may be closed when the process starts:
// the watcher's descriptors must never stand in for them.
int above_standard(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

// Closes every descriptor but the standard three and the `count` ones of `keep` (each above the
// standard three, or -1 for none).
void close_others(int* keep, int count) {
  // Sorted in place, with a few at most: the watcher allocates nothing.
  for (int i = 1; i < count; ++i) {
    for (int j = i; j > 0 && keep[j] < keep[j - 1]; --j) {
      const int moved = keep[j];
      keep[j] = keep[j - 1];
      keep[j - 1] = moved;
    }
  }
  int from = STDERR_FILENO + 1;
  for (int i = 0; i < count; ++i) {
    if (keep[i] < from) continue;
    if (keep[i] > from) (void)::close_range(static_cast<unsigned>(from), static_cast<unsigned>(keep[i] - 1), 0);
    from = keep[i] + 1;
  }
  (void)::close_range(static_cast<unsigned>(from), ~0U, 0);
}

}  // namespace

namespace cleanup {

long watcher_pid() noexcept { return watcher.load(); }

const char* run_mark() noexcept { return watcher.load() > 0 ? run_mark_entry : nullptr; }

}  // namespace cleanup

void start_watcher(const char* running_label) noexcept {
  if (watcher_socket.load() >= 0) return;
  cleanup::make_record();
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
  ends[0] = above_standard(ends[0]);
  ends[1] = above_standard(ends[1]);
  if (ends[0] < 0 || ends[1] < 0) {
    if (ends[0] >= 0) ::close(ends[0]);
    if (ends[1] >= 0) ::close(ends[1]);
    return;
  }
  // Opened here, it stays this process's stat file in the watcher (/proc/self is resolved now).
  // Without /proc (a container that does not mount it) the watcher still starts, and tells this
  // process's end by its own parent; how the process ended then cannot be read.
  const int stat_fd = above_standard(::open("/proc/self/stat", O_RDONLY | O_CLOEXEC));
  // Kept by the kernel past this process's reap, where /proc forgets it (see read_end); none before
  // Linux 5.3.
  const int pid_fd = above_standard(static_cast<int>(::syscall(SYS_pidfd_open, ::getpid(), 0)));
  watched_process = ::getpid();
  {
    timespec now{};
    (void)::clock_gettime(CLOCK_REALTIME, &now);
    Line mark;
    mark.add("HARNESS_RUN_");
    mark.add_number(::getpid());
    mark.add("_");
    mark.add_number(static_cast<long>(now.tv_sec) * 1000000000L + now.tv_nsec);
    mark.add("=1");
    const std::size_t size = mark.size < sizeof run_mark_entry ? mark.size : sizeof run_mark_entry - 1;
    std::memcpy(run_mark_entry, mark.text, size);
    run_mark_entry[size] = '\0';
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    (void)::setsid();
    int keep[] = {ends[1], stat_fd, pid_fd};
    close_others(keep, 3);
    watch(ends[1], stat_fd, pid_fd, running_label);
  }
  if (stat_fd >= 0) ::close(stat_fd);
  if (pid_fd >= 0) ::close(pid_fd);
  if (child < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return;
  }
  ::close(ends[1]);
  watcher.store(child);
  struct stat identity {};
  if (::fstat(ends[0], &identity) != 0) {
    ::close(ends[0]);
    return;
  }
  socket_device = identity.st_dev;
  socket_inode = identity.st_ino;
  watcher_socket.store(ends[0]);
}

// Forked, not started afresh: nothing to do here.
void run_if_watcher() noexcept {}

void dismiss_watcher() noexcept {
  cleanup::disarm_watcher();
  cleanup::mark_normal_end();
  const int socket = watcher_socket.exchange(-1);
  if (socket < 0) return;
  const pid_t pid = watcher.exchange(0);
  struct stat identity {};
  if (::fstat(socket, &identity) != 0 || identity.st_dev != socket_device || identity.st_ino != socket_inode) {
    return;  // the descriptor was closed under us: the watcher watches the /proc entry instead
  }
  if (::send(socket, &GOODBYE, 1, MSG_NOSIGNAL) != 1) return;
  // The watcher has gone when its end closes; reaped then, nothing of it outlives this process.
  pollfd wait{socket, POLLIN, 0};
  int ready = 0;
  while ((ready = ::poll(&wait, 1, DISMISS_WAIT_MS)) < 0 && errno == EINTR) {
  }
  ::close(socket);
  if (ready == 1 && pid > 0) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

}  // namespace platform
