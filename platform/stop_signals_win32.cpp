#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>

#include "platform/cleanup.hpp"
#include "platform/stop_signals.hpp"

namespace platform {
namespace {

// How long a crashed thread, or the system's console-close notice, waits for the stop to be
// arranged; the system ends a closing console's process after about five seconds anyway.
constexpr DWORD STOP_WAIT_MS = 4500;
// The exit status of a process ended by Ctrl-C or Ctrl-Break, as Windows' own handler gives it.
constexpr DWORD INTERRUPT_EXIT_CODE = 0xC000013A;

std::function<StopTaken(const StopRequest&)>* stop_handler = nullptr;
std::atomic<bool> watching{false};
std::atomic<int> requests{0};
HANDLE ended_event = nullptr;  // set once end_by_request has cleaned up

DWORD exit_code(const StopRequest& request) {
  return request.kind == StopRequest::Kind::crash ? request.code : INTERRUPT_EXIT_CODE;
}

[[noreturn]] void end_now(const StopRequest& request) {
  stop_everything();
  // Not ExitProcess: after a crash, the libraries' clean-up could hang on a lock the crashed
  // thread holds.
  ::TerminateProcess(::GetCurrentProcess(), exit_code(request));
  ::ExitProcess(exit_code(request));  // not reached
}

struct HandlerCall {
  StopRequest request;
  StopTaken taken = StopTaken::no;
};

// Runs the stop handler on a thread of its own: the thread that met the request may hold a lock
// that the handler needs.
DWORD WINAPI call_handler(void* argument) {
  auto* call = static_cast<HandlerCall*>(argument);
  try {
    call->taken = (*stop_handler)(call->request);
  } catch (...) {
    call->taken = StopTaken::no;
  }
  return 0;
}

// Hands the first request to the handler and waits until the stop is done or `wait_ms` passed;
// a later request, or one the handler does not take, ends the process at once.
void handle(const StopRequest& request, DWORD wait_ms) {
  if (requests.fetch_add(1) > 0) {
    if (request.kind == StopRequest::Kind::interrupt) end_now(request);
    ::WaitForSingleObject(ended_event, wait_ms);  // another stop is under way
    end_now(request);
  }
  HandlerCall call{request};
  HANDLE thread = ::CreateThread(nullptr, 0, call_handler, &call, 0, nullptr);
  if (thread == nullptr) end_now(request);
  ::WaitForSingleObject(thread, wait_ms);
  ::CloseHandle(thread);
  if (call.taken == StopTaken::no) end_now(request);
  ::WaitForSingleObject(ended_event, wait_ms);
  end_now(request);
}

std::atomic<DWORD> first_event{0};
std::atomic<bool> interrupted{false};
std::atomic<bool> recorded{false};  // first_event holds the first event
std::atomic<bool> closed{false};    // the process ends normally: a later event ends it at once

BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  StopRequest request;
  request.kind = StopRequest::Kind::interrupt;
  request.code = event;
  request.thread_id = ::GetCurrentThreadId();
  if (!interrupted.exchange(true)) {
    first_event.store(event);
    recorded.store(true);
  } else if (closed.load()) {
    end_now(request);
  }
  handle(request, event == CTRL_CLOSE_EVENT ? STOP_WAIT_MS : INFINITE);
  return TRUE;
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info) {
  StopRequest request;
  request.kind = StopRequest::Kind::crash;
  request.code = info->ExceptionRecord->ExceptionCode;
  request.thread_id = ::GetCurrentThreadId();
  handle(request, STOP_WAIT_MS);
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

std::optional<StopRequest> close_stop_requests() noexcept {
  if (!interrupted.exchange(true)) {
    closed.store(true);
    return std::nullopt;
  }
  // An event is under way or was handled: wait until its first half has recorded which it was.
  while (!recorded.load()) ::Sleep(1);
  StopRequest request;
  request.kind = StopRequest::Kind::interrupt;
  request.code = first_event.load();
  return request;
}

void pass_on_pending_stops() noexcept {}

std::optional<StopRequest> hand_stops_over() noexcept {
  // The fresh image takes the console's events from now on; this process only waits for it.
  if (watching.load() && !closed.exchange(true)) {
    ::SetConsoleCtrlHandler(on_console_event, FALSE);
    ::SetConsoleCtrlHandler(nullptr, TRUE);
  }
  if (!recorded.load()) return std::nullopt;
  StopRequest request;
  request.kind = StopRequest::Kind::interrupt;
  request.code = first_event.load();
  return request;
}

std::atomic<bool> aborts_watched{false};

bool abort_is_a_crash_request() noexcept { return aborts_watched.load(); }

std::string StopRequest::name() const {
  if (kind == Kind::interrupt) {
    switch (code) {
      case CTRL_C_EVENT: return "Ctrl-C";
      case CTRL_BREAK_EVENT: return "Ctrl-Break";
      case CTRL_CLOSE_EVENT: return "console close";
      default: return "console event " + std::to_string(code);
    }
  }
  if (code == static_cast<std::uint32_t>(STATUS_FATAL_APP_EXIT)) return "abort";
  char text[32];
  std::snprintf(text, sizeof text, "exception 0x%08lX", static_cast<unsigned long>(code));
  return text;
}

void prepare_thread_for_crashes() noexcept {}

namespace {

void start_watching(std::function<StopTaken(const StopRequest&)> handler) {
  if (watching.exchange(true)) return;
  stop_handler = new std::function<StopTaken(const StopRequest&)>(std::move(handler));  // for good
  ended_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
  ::SetUnhandledExceptionFilter(on_unhandled_exception);
}

// abort() raises SIGABRT and then ends the process with status 3, past the exception filter: made
// an exception no one handles, it reaches the filter as any crash does.
void on_abort(int) { ::RaiseException(STATUS_FATAL_APP_EXIT, EXCEPTION_NONCONTINUABLE, 0, nullptr); }

}  // namespace

void watch_stop_requests(std::function<StopTaken(const StopRequest&)> handler) {
  if (watching.load()) return;
  start_watching(std::move(handler));
  std::signal(SIGABRT, on_abort);
  aborts_watched.store(true);
}

void end_at_stop_requests() {
  start_watching([](const StopRequest&) { return StopTaken::no; });
}

void end_by_request(const StopRequest& request) {
  stop_everything();
  if (ended_event != nullptr) ::SetEvent(ended_event);
  ::ExitProcess(exit_code(request));
}

}  // namespace platform
