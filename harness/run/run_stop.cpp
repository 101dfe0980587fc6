#include "harness/run/run_stop.hpp"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "harness/run/crash_handover.hpp"
#include "harness/run/worker_pool.hpp"
#include "platform/cleanup.hpp"
#include "platform/handover.hpp"
#include "platform/system.hpp"

namespace harness {
namespace {

std::mutex active_mutex;
RunContext* active_run = nullptr;
std::uint64_t active_coordinator = 0;

// Set by the first stop request a run takes: a later exit call only waits for its end.
std::atomic<bool> stop_taken{false};
// A request that came before the run became active, in an image that continues a run: it is
// the run's once it starts (its report has begun in the image before).
std::optional<platform::StopRequest> early_request;
bool a_run_started = false;

platform::StopTaken on_stop_request(const platform::StopRequest& request) {
  std::lock_guard lock(active_mutex);
  if (active_run == nullptr) {
    if (!continues_a_run() || a_run_started || request.kind != platform::StopRequest::Kind::interrupt) {
      return platform::StopTaken::no;
    }
    early_request = request;
    platform::stop_children();
    return platform::StopTaken::yes;
  }
  stop_taken.store(true);
  // The thread that would finish the report is the one that crashed.
  if (request.kind == platform::StopRequest::Kind::crash && request.thread_id == active_coordinator) {
    return platform::StopTaken::no;
  }
  // The request is made before the children are ended, so that a test that ends because its child
  // was ended is reported as interrupted, not by what the ended child made of it. They are ended
  // here too, not only by the coordinating thread: it may be busy writing a report.
  active_run->request_stop(request);
  platform::stop_children();
  return platform::StopTaken::yes;
}

// exit or quick_exit called: on a thread of a test, a crash of the process, which the run handles
// while this thread waits for good; on the coordinating thread (the end of main) or outside a run,
// the process ends as asked.
void on_exit_call(std::optional<int> status) {
  {
    std::lock_guard lock(active_mutex);
    if (active_run == nullptr || platform::current_thread_id() == active_coordinator) return;
    if (!stop_taken.exchange(true)) {
      const std::uint64_t self = platform::current_thread_id();
      leave_crash_note(self, status ? "exit(" + std::to_string(*status) + ") was called" : "exit or quick_exit was called");
      platform::StopRequest request;
      request.kind = platform::StopRequest::Kind::crash;
      request.code = EXIT_CALL_CODE;
      request.thread_id = self;
      active_run->request_stop(request);
      platform::stop_children();
    }
  }
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

ActiveRun::ActiveRun(RunContext& context) {
  std::lock_guard lock(active_mutex);
  active_run = &context;
  active_coordinator = platform::current_thread_id();
  a_run_started = true;
  stop_taken.store(false);
  // Registered as late as can be: the handlers registered after it (the statics a test makes)
  // run before it, those of the harness's own start-up after.
  platform::watch_exit_calls(on_exit_call);
  if (early_request) {
    stop_taken.store(true);
    context.request_stop(*std::exchange(early_request, std::nullopt));
  }
}

ActiveRun::~ActiveRun() {
  std::lock_guard lock(active_mutex);
  active_run = nullptr;
  active_coordinator = 0;
}

void watch_run_stops() { platform::watch_stop_requests(on_stop_request); }

bool run_handles_crash_here() {
  if (!platform::abort_is_a_crash_request()) return false;
  std::lock_guard lock(active_mutex);
  return active_run != nullptr && platform::current_thread_id() != active_coordinator;
}

std::string crash_message(const platform::StopRequest& request, const std::optional<std::string>& note) {
  if (note) return "ended the process: " + *note;
  return "crashed the process: " + request.name();
}

std::string stop_message(const platform::StopRequest& request, const TestEntry& entry,
                         const std::string& crashed_test) {
  if (request.kind == platform::StopRequest::Kind::interrupt) {
    return "interrupted by " + request.name() + " before the test ended";
  }
  if (crashed_test == entry.name) return "crashed the process: " + request.name();
  const std::string how =
      request.code == EXIT_CALL_CODE ? "ended the process" : "crashed the process (" + request.name() + ")";
  if (crashed_test.empty()) return "interrupted: a thread " + how;
  return "interrupted: test `" + crashed_test + "` " + how;
}

std::string stop_notice(const RunInterrupted& interrupted) {
  std::string notice = "error: ";
  if (interrupted.request.kind == platform::StopRequest::Kind::interrupt) {
    notice += "the run was interrupted by " + interrupted.request.name();
  } else if (!interrupted.crashed_test.empty() && interrupted.crash_note) {
    notice += "test `" + interrupted.crashed_test + "` ended the process: " + *interrupted.crash_note;
  } else if (!interrupted.crashed_test.empty()) {
    notice += "test `" + interrupted.crashed_test + "` crashed the process (" +
              interrupted.request.name() + ")";
  } else if (interrupted.crash_note) {
    notice += "a thread ended the process: " + *interrupted.crash_note;
  } else {
    notice += "a thread crashed the process (" + interrupted.request.name() + ")";
  }
  if (interrupted.running.empty()) return notice + "; no test was running\n";
  notice += "; tests still running:";
  for (const std::string& name : interrupted.running) notice += " " + name;
  return notice + "\n";
}

}  // namespace harness
