#include "harness/run/run_stop.hpp"

#include <mutex>

#include "harness/run/worker_pool.hpp"
#include "platform/cleanup.hpp"
#include "platform/system.hpp"

namespace harness {
namespace {

std::mutex active_mutex;
RunContext* active_run = nullptr;
std::uint64_t active_coordinator = 0;

platform::StopTaken on_stop_request(const platform::StopRequest& request) {
  std::lock_guard lock(active_mutex);
  if (active_run == nullptr) return platform::StopTaken::no;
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

}  // namespace

ActiveRun::ActiveRun(RunContext& context) {
  std::lock_guard lock(active_mutex);
  active_run = &context;
  active_coordinator = platform::current_thread_id();
}

ActiveRun::~ActiveRun() {
  std::lock_guard lock(active_mutex);
  active_run = nullptr;
  active_coordinator = 0;
}

void watch_run_stops() { platform::watch_stop_requests(on_stop_request); }

std::string stop_message(const platform::StopRequest& request, const TestEntry& entry,
                         const std::string& crashed_test) {
  if (request.kind == platform::StopRequest::Kind::interrupt) {
    return "interrupted by " + request.name() + " before the test ended";
  }
  if (crashed_test == entry.name) return "crashed the process: " + request.name();
  if (crashed_test.empty()) return "interrupted: a thread crashed the process (" + request.name() + ")";
  return "interrupted: test `" + crashed_test + "` crashed the process (" + request.name() + ")";
}

std::string stop_notice(const RunInterrupted& interrupted) {
  std::string notice = "error: ";
  if (interrupted.request.kind == platform::StopRequest::Kind::interrupt) {
    notice += "the run was interrupted by " + interrupted.request.name();
  } else if (!interrupted.crashed_test.empty()) {
    notice += "test `" + interrupted.crashed_test + "` crashed the process (" +
              interrupted.request.name() + ")";
  } else {
    notice += "a thread crashed the process (" + interrupted.request.name() + ")";
  }
  if (interrupted.running.empty()) return notice + "; no test was running\n";
  notice += "; tests still running:";
  for (const std::string& name : interrupted.running) notice += " " + name;
  return notice + "\n";
}

}  // namespace harness
