#include "harness/run/termination.hpp"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>

#include "harness/core/capture.hpp"
#include "harness/core/failure_report.hpp"
#include "harness/core/failure_value.hpp"
#include "harness/run/crash_handover.hpp"
#include "harness/run/run_stop.hpp"
#include "platform/system.hpp"

namespace harness {
namespace {

std::string termination_reason() {
  const std::exception_ptr error = std::current_exception();
  if (!error) return "std::terminate was called without an exception in flight";
  std::string reason = "an exception of type `" + exception_type_name(error) + "` was not caught";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& exception) {
    reason += ": ";
    reason += exception.what();
  } catch (...) {
  }
  return reason;
}

std::atomic<bool> terminating{false};

[[noreturn]] void on_terminate() noexcept {
  // A second termination (from another thread, or from inside this handler) only waits for the
  // first one to finish its report.
  if (terminating.exchange(true)) {
    const auto held = platform::hold_standard_streams();
    std::abort();
  }
  // A test's thread in a run: the run reports the test with its output and this reason, in its
  // report, once the abort below has reached it as a crash.
  if (run_handles_crash_here()) {
    try {
      const std::string reason = termination_reason();
      const std::string note = reason.rfind("std::terminate", 0) == 0 ? reason : "std::terminate was called: " + reason;
      write_thread_stderr(report_termination());
      leave_crash_note(platform::current_thread_id(), note);
    } catch (...) {
      // Out of memory: the crash is reported by its signal alone.
    }
    std::abort();
  }
  {
    const auto held = platform::hold_standard_streams();
    try {
      if (CaptureBuffer* captured = current_capture_buffer(); captured != nullptr) {
        // The process is ending: nowhere to report a failed write to.
        for (const std::string_view piece : captured->output.pieces()) (void)platform::write_stdout(piece);
      }
      (void)platform::write_stderr(report_termination());
    } catch (...) {
      // Out of memory while reporting: end the process all the same.
    }
  }
  // The streams are let go first: the abort is a crash, whose handling finishes the run's report
  // on another thread.
  std::abort();
}

}  // namespace

std::string report_termination() {
  return "\nthread '" + current_thread_name() + "' (" +
         std::to_string(platform::current_thread_id()) +
         ") ended the process: " + termination_reason() + "\n" + backtrace_part(std::current_exception());
}

void install_terminate_handler() {
  static std::once_flag once;
  std::call_once(once, [] { std::set_terminate(on_terminate); });
}

}  // namespace harness
