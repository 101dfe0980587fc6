#pragma once
// Requests to stop the process from outside (Ctrl-C, a CI runner's cancel, a closed terminal) and
// crashes of one of its threads, turned into calls in an ordinary context so that the run can end
// its children, remove its temporary directories and finish its reports before the process ends
// the way it was asked to.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// One request to stop.
struct StopRequest {
  enum class Kind { interrupt, crash };
  Kind kind = Kind::interrupt;
  // POSIX: the signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT; SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT).
  // Windows: the console event for an interrupt, the exception code for a crash (abort:
  // STATUS_FATAL_APP_EXIT).
  std::uint32_t code = 0;
  std::uint64_t thread_id = 0;  // for a crash: the operating system's id of the crashed thread

  // How the request reads in a report: "SIGINT", "SIGSEGV"; on Windows "Ctrl-C", "Ctrl-Break",
  // "console close" or "exception 0xC0000005".
  std::string name() const;
};

// What the stop handler tells the watcher.
enum class StopTaken {
  yes,  // the handler arranges the stop and will call end_by_request when it is done
  no,   // nothing to arrange: the watcher cleans up and ends the process at once
};

// Starts watching for stop requests: SIGINT, SIGTERM, SIGHUP and SIGQUIT (blocked on every other
// thread, see pass_on_pending_stops), and the crash signals SIGSEGV,
// SIGBUS, SIGFPE, SIGILL and SIGABRT handled on an alternate stack (so that a stack overflow is
// caught too) on POSIX; Ctrl-C, Ctrl-Break, console close and unhandled structured exceptions on
// Windows. `handler` is called for the first request on a watcher thread of its own, never
// concurrently. A crashed thread waits in its handler while the stop is arranged; when the stop
// is not done within a few seconds it cleans up what it safely can (platform/cleanup.hpp) and
// ends the process itself. A second interrupt while a stop is under way ends the process at once.
// Call once, early in the process's entry, before any other thread starts; threads that run tests
// call prepare_thread_for_crashes.
void watch_stop_requests(std::function<StopTaken(const StopRequest&)> handler);

// For a process that runs one thing and ends: every stop request ends it at once, after the
// clean-up that is safe there (every recorded child ended, every recorded temporary directory
// removed), the way it was asked; a crash is handled on an alternate stack. No thread is started
// for it (POSIX). Instead of watch_stop_requests; close_stop_requests then returns nothing.
void end_at_stop_requests();

// For a process about to end normally: the first interrupt it received, if any, which it must then
// end by all the same (the run was over when it arrived); otherwise nothing, and from then on a
// later interrupt ends the process at once by its signal (POSIX: on the calling thread, which
// takes the stop signals from then on, while the watcher thread ends). Either way no interrupt is
// lost to the normal end. Takes an interrupt aimed at the calling thread alone first
// (pass_on_pending_stops).
std::optional<StopRequest> close_stop_requests() noexcept;

// POSIX: the stop signals are blocked on every thread but the watcher's, which every thread started
// after watch_stop_requests inherits; a signal sent to the process therefore always reaches the
// watcher. A signal aimed at one thread alone (tgkill) waits on it: a thread of the harness's own
// calls this where it may, between tests, to pass it on. A no-op on Windows, where console events
// come on a thread of their own.
void pass_on_pending_stops() noexcept;

// Gives the calling thread the alternate stack its crash handler runs on. Idempotent per thread;
// a no-op on Windows and when nothing is watched.
void prepare_thread_for_crashes() noexcept;

// For a process about to be replaced by a fresh image of itself: the stop signals are taken no
// more here (POSIX: the watcher thread ends, so that one that comes from now on stays pending,
// blocked on every thread, for the fresh image), and the first interrupt already received, if any,
// is returned: the process must then end by it instead. Called again, only the latter. Nothing on
// Windows.
std::optional<StopRequest> hand_stops_over() noexcept;

// Whether abort() reaches the stop handler as a crash (POSIX: SIGABRT is a crash signal; Windows:
// watch_stop_requests makes it an exception for the filter), so that a thread about to abort may
// leave its report to the run. Not in a child forked from the watching process.
bool abort_is_a_crash_request() noexcept;

// Ends every recorded child, removes every recorded temporary directory and ends the process the
// way `request` asked: by the same signal with its default action on POSIX (a shell then sees
// 128 + the signal), with STATUS_CONTROL_C_EXIT or the exception code on Windows.
[[noreturn]] void end_by_request(const StopRequest& request);

}  // namespace platform
