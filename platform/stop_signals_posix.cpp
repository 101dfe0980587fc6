#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <functional>

#include "platform/cleanup.hpp"
#include "platform/process.hpp"
#include "platform/stop_signals.hpp"

namespace platform {
namespace {

constexpr int INTERRUPT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Room for the crash handler, its clean-up and a report; the system's minimum is far smaller.
constexpr std::size_t ALT_STACK_SIZE = 128 * 1024;
// How long a crashed thread waits for the stop to be arranged before it ends the process itself;
// longer when an interrupt came first, whose stop (the report, the clean-up) is already under way
// and ends the process, and which a slow machine can take more than the first wait to finish.
constexpr int CRASH_WAIT_MS = 5000;
constexpr int CRASH_WAIT_IN_A_STOP_MS = 60000;

// What a handler tells the watcher thread, written whole to a pipe (an async-signal-safe call).
struct Message {
  std::uint32_t kind;
  std::uint32_t code;
  std::uint64_t thread_id;
};

int wake_write = -1;  // the watcher's pipe, written by the handlers
std::atomic<bool> watching{false};
// The signal of the first interrupt; CLOSED once the process ends normally without one.
std::atomic<int> first_interrupt{0};
constexpr int CLOSED = -1;
std::atomic<bool> crashing{false};
std::atomic<std::uint64_t> crashed_thread{0};
std::atomic<std::uint64_t> watcher_thread{0};
// Set as the watcher thread's loop has returned.
std::atomic<bool> watcher_gone{false};
// The process that watches: a child forked from it has no watcher thread.
pid_t watching_pid = 0;
// Set once there is no watcher thread to wait for: the process ends normally and the thread ends,
// or the process handles its stop requests in place (end_at_stop_requests).
std::atomic<bool> watcher_retired{false};
// The message that ends the watcher thread.
constexpr std::uint32_t RETIRE = 0xFFFFFFFFu;

sigset_t interrupt_set() noexcept {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : INTERRUPT_SIGNALS) sigaddset(&set, signal);
  return set;
}

std::uint64_t thread_id() noexcept { return static_cast<std::uint64_t>(::syscall(SYS_gettid)); }

// Ends the process by `signal` with its default action, after the clean-up that is safe inside a
// signal handler.
// A stop under way on another thread is not cut short: its walk of the children's trees is waited
// for, what its kills orphaned is ended with the adopted orphans, and a directory it is removing
// is gone before the process ends.
[[noreturn]] void die_in_signal(int signal) noexcept {
  end_children();
  end_adopted_orphans(false);
  close_temp_dirs();
  finish_removing_temp_dirs_in_signal();
  dismiss_watcher();
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  ::sigaction(signal, &defaults, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

void send(const Message& message) noexcept {
  while (::write(wake_write, &message, sizeof message) < 0 && errno == EINTR) {
  }
}

void on_interrupt(int signal) {
  const int saved = errno;
  int none = 0;
  // Not the first: a second interrupt while the stop is under way, or one after the run has ended
  // (CLOSED); either way the process ends by the signal at once.
  if (!first_interrupt.compare_exchange_strong(none, signal)) die_in_signal(signal);
  send({static_cast<std::uint32_t>(StopRequest::Kind::interrupt), static_cast<std::uint32_t>(signal),
        thread_id()});
  errno = saved;
}

void on_crash(int signal, siginfo_t* info, void*) {
  // Sent by another process (kill -SEGV): no thread here faulted, and the sender asks the run to
  // stop as any interrupt does. A signal the process sends itself (abort, raise) is a crash.
  if (info != nullptr && info->si_code <= 0 && info->si_pid != ::getpid()) {
    on_interrupt(signal);
    return;
  }
  const std::uint64_t self = thread_id();
  if (crashing.exchange(true)) {
    // A crash while the first one is handled: inside that handling, or on the watcher, nothing
    // can wait for it; elsewhere the first crash ends the process.
    if (crashed_thread.load() == self || watcher_thread.load() == self) die_in_signal(signal);
    for (;;) ::pause();
  }
  crashed_thread.store(self);
  if (watcher_thread.load() != self && !watcher_retired.load()) {
    send({static_cast<std::uint32_t>(StopRequest::Kind::crash), static_cast<std::uint32_t>(signal), self});
    // The watcher arranges the stop and ends the process; this thread only waits, in case the
    // crash left the process unable to finish it.
    const timespec tick{0, 10'000'000};
    const int wait_ms = first_interrupt.load() > 0 ? CRASH_WAIT_IN_A_STOP_MS : CRASH_WAIT_MS;
    for (int waited = 0; waited < wait_ms; waited += 10) ::nanosleep(&tick, nullptr);
  }
  die_in_signal(signal);
}

void install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

void install_crash(int signal) {
  struct sigaction action {};
  action.sa_sigaction = on_crash;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

// The handlers of the stop signals and of the crash signals.
void install_handlers() {
  for (const int signal : INTERRUPT_SIGNALS) install(signal, on_interrupt);
  for (const int signal : CRASH_SIGNALS) install_crash(signal);
}

// Takes the calling thread's alternate stack away, before its memory goes or its thread ends: a
// sanitizer's runtime unmaps the one it finds at a thread's end.
void give_up_alt_stack() noexcept {
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  ::sigaltstack(&off, nullptr);
}

// A thread's alternate stack is freed as the thread ends by a thread-specific key's destructor,
// not a thread_local object's: glibc registers the latter's destructor with memory it allocates
// at the object's first use and ends the process when it gets none, where setting one of the
// first keys allocates nothing. The key is made before the first thread that wants one.
pthread_key_t alt_stack_key;
std::atomic<bool> alt_stack_key_made{false};

void free_alt_stack(void* memory) {
  give_up_alt_stack();
  delete[] static_cast<char*>(memory);
}

// What the watcher thread waits on, and what it calls with a stop request. Set once, before the
// thread starts; the handler is kept for good, as the thread may still call it while the process
// ends.
using StopHandler = std::function<StopTaken(const StopRequest&)>;
struct WatchedSources {
  int wake_read = -1;  // the pipe the handlers write to
  int signals = -1;    // the signalfd of the stop signals, or -1
  StopHandler* handler = nullptr;
};
WatchedSources watch;

// The alternate stacks of the two threads that live as long as the process, the watcher thread
// and the one that started watching, in the program's zero-filled data: they cost no system call.
// The watcher thread allocates nothing at all (an allocation, or a free, on a new thread makes the
// allocator set up memory of its own for the thread, a handful of system calls): it is started
// without a thread object.
alignas(16) char watcher_alt_stack[ALT_STACK_SIZE];
alignas(16) char starter_alt_stack[ALT_STACK_SIZE];
// Whether the calling thread has its alternate stack.
thread_local bool has_alt_stack = false;

// Gives the calling thread `memory` (ALT_STACK_SIZE bytes) as its alternate stack.
bool use_alt_stack(char* memory) noexcept {
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = ALT_STACK_SIZE;
  has_alt_stack = ::sigaltstack(&stack, nullptr) == 0;
  return has_alt_stack;
}

// The watcher thread's work: takes the stop signals from the signalfd and the handlers' messages
// from the pipe, and passes the first request to the handler, until the process retires it or its
// descriptors are gone.
void watch_loop() {
  bool handled = false;
  pollfd sources[2] = {{watch.wake_read, POLLIN, 0}, {watch.signals, POLLIN, 0}};
  for (;;) {
    if (::poll(sources, watch.signals >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A test closed the descriptors under this thread: there is nothing left to wait on, and a
    // descriptor number reused by anything else is not this thread's to read.
    if ((sources[0].revents | sources[1].revents) & POLLNVAL) return;
    if (sources[1].revents & POLLIN) {
      signalfd_siginfo info{};
      if (::read(watch.signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        on_interrupt(static_cast<int>(info.ssi_signo));  // passes it on through the pipe
      }
    }
    if ((sources[0].revents & (POLLIN | POLLHUP)) == 0) continue;
    Message message{};
    const ssize_t n = ::read(watch.wake_read, &message, sizeof message);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof message)) return;
    if (message.kind == RETIRE) return;
    if (handled) continue;  // the stop under way ends the process
    handled = true;
    StopRequest request;
    request.kind = static_cast<StopRequest::Kind>(message.kind);
    request.code = message.code;
    request.thread_id = message.thread_id;
    if ((*watch.handler)(request) == StopTaken::no) end_by_request(request);
  }
}

void* watch_stops(void*) {
  watcher_thread.store(thread_id());
  (void)use_alt_stack(watcher_alt_stack);
  watch_loop();
  give_up_alt_stack();  // it lives in the program's data, not in memory the runtime may unmap
  watcher_gone.store(true);
  return nullptr;
}

}  // namespace

std::string StopRequest::name() const { return signal_text(static_cast<int>(code)); }

void pass_on_pending_stops() noexcept {
  if (!watching.load()) return;
  sigset_t pending;
  if (::sigpending(&pending) != 0) return;
  for (const int signal : INTERRUPT_SIGNALS) {
    if (sigismember(&pending, signal) != 1) continue;
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    const timespec now{0, 0};
    if (::sigtimedwait(&only, nullptr, &now) == signal) on_interrupt(signal);
  }
}

std::optional<StopRequest> close_stop_requests() noexcept {
  pass_on_pending_stops();
  int signal = 0;
  if (first_interrupt.compare_exchange_strong(signal, CLOSED)) {
    if (watching.load()) {
      // A later interrupt ends the process at once, which its handler does on any thread: this
      // thread now takes the signals itself, and the watcher thread ends while the process does
      // instead of being ended with it.
      watcher_retired.store(true);
      const sigset_t stops = interrupt_set();
      ::pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
      send({RETIRE, 0, 0});
    }
    return std::nullopt;
  }
  if (signal == CLOSED) return std::nullopt;  // closed from the start (end_at_stop_requests)
  StopRequest request;
  request.kind = StopRequest::Kind::interrupt;
  request.code = static_cast<std::uint32_t>(signal);
  return request;
}

void prepare_thread_for_crashes() noexcept {
  if (!watching.load() || has_alt_stack || !alt_stack_key_made.load()) return;
  char* memory = new (std::nothrow) char[ALT_STACK_SIZE];
  if (memory == nullptr) return;
  if (!use_alt_stack(memory)) {
    delete[] memory;
    return;
  }
  if (::pthread_setspecific(alt_stack_key, memory) != 0) {
    free_alt_stack(memory);
    has_alt_stack = false;
  }
}

void watch_stop_requests(std::function<StopTaken(const StopRequest&)> handler) {
  if (watching.exchange(true)) return;
  if (!alt_stack_key_made.load() && ::pthread_key_create(&alt_stack_key, free_alt_stack) == 0) {
    alt_stack_key_made.store(true);
  }
  watching_pid = ::getpid();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    watching.store(false);
    return;  // without the pipe the signals keep their default actions
  }
  wake_write = fds[1];
  // Blocked before the watcher thread starts, so that it and every later thread inherit the block.
  // The watcher takes them from a signalfd in an ordinary context, where a sanitizer's runtime
  // (which defers a handler until its thread next calls into it) cannot hold them back.
  const sigset_t stops = interrupt_set();
  ::pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  const int signals = ::signalfd(-1, &stops, SFD_CLOEXEC);
  // Without a signalfd the handlers take them, on whichever thread.
  if (signals < 0) ::pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
  watch = WatchedSources{fds[0], signals, new StopHandler(std::move(handler))};
  pthread_t thread{};
  if (::pthread_create(&thread, nullptr, watch_stops, nullptr) != 0) {
    // Without the watcher the signals keep their default actions, as without the pipe.
    ::pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
    if (signals >= 0) ::close(signals);
    ::close(fds[0]);
    ::close(fds[1]);
    wake_write = -1;
    delete watch.handler;
    watch = WatchedSources{};
    watching.store(false);
    return;
  }
  ::pthread_detach(thread);
  (void)use_alt_stack(starter_alt_stack);
  // A handler all the same: it replaces an ignored disposition inherited from a shell (a background
  // job's SIGINT), so that the signal is queued, and serves a thread that unblocks the signals.
  install_handlers();
}

bool abort_is_a_crash_request() noexcept {
  return watching.load() && !watcher_retired.load() && ::getpid() == watching_pid;
}

std::optional<StopRequest> hand_stops_over() noexcept {
  if (watching.load() && !watcher_retired.exchange(true)) {
    send({RETIRE, 0, 0});
    const timespec tick{0, 1'000'000};
    for (int waited = 0; waited < 1000 && !watcher_gone.load(); ++waited) ::nanosleep(&tick, nullptr);
  }
  const int signal = first_interrupt.load();
  if (signal <= 0) return std::nullopt;
  StopRequest request;
  request.kind = StopRequest::Kind::interrupt;
  request.code = static_cast<std::uint32_t>(signal);
  return request;
}

void end_at_stop_requests() {
  if (watching.exchange(true)) return;
  // Closed from the start, with no watcher thread: the handlers end the process at once.
  first_interrupt.store(CLOSED);
  watcher_retired.store(true);
  (void)use_alt_stack(starter_alt_stack);
  install_handlers();
}

void end_by_request(const StopRequest& request) {
  stop_everything();
  dismiss_watcher();
  const int signal = static_cast<int>(request.code);
  if (request.kind == StopRequest::Kind::crash) crashing.store(true);
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  ::sigaction(signal, &defaults, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  std::_Exit(128 + signal);
}

}  // namespace platform
