#pragma once
// Per-thread capture of what a test writes to std::cout and std::cerr.
//
// std::cout and std::cerr get a stream buffer that sends each write either to the capture buffer
// of the writing thread, when that thread has one, or straight to the process's standard output
// or standard error. Writes that bypass the C++ streams (printf, raw file descriptors) are not
// captured.

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "harness/core/captured_output.hpp"
#include "harness/detail/shared_text.hpp"

namespace harness {

// Installs the dispatching stream buffers on std::cout and std::cerr. Idempotent and thread-safe.
void install_capture_streams();

// The bytes one test has written so far, shared under a lock between the test's thread, which
// appends, and a run that stops while the test is still running, which copies them.
struct CaptureBuffer {
  std::mutex mutex;
  CapturedOutput output;
};

struct CaptureSlot;

// While alive, everything the calling thread writes to std::cout or std::cerr (and the failure
// report of a failed check) lands, in order, in one buffer. Not nestable. Starting and ending a
// capture takes no lock but the calling thread's own and makes no system call (after the first
// capture of a thread), so a thread may capture once per test at no real cost.
class CaptureScope {
 public:
  CaptureScope();
  ~CaptureScope();
  CaptureScope(const CaptureScope&) = delete;
  CaptureScope& operator=(const CaptureScope&) = delete;

  // Ends the capture early and returns the bytes captured so far.
  CapturedOutput finish();

 private:
  CaptureSlot* slot_;
  bool active_ = true;
};

// While alive, what the calling thread writes to std::cout and std::cerr (and its failure reports)
// goes to `buffer`, another thread's capture, which it shares; nothing changes for a null buffer.
// For a thread that works for a test (harness::thread); `buffer` must outlive it.
class CaptureAttach {
 public:
  explicit CaptureAttach(CaptureBuffer* buffer) noexcept;
  ~CaptureAttach();
  CaptureAttach(const CaptureAttach&) = delete;
  CaptureAttach& operator=(const CaptureAttach&) = delete;

 private:
  CaptureBuffer* previous_;
  bool attached_;
};

// While alive, what the calling thread writes to std::cout (to std::cerr and std::clog, when
// `standard_error`) is appended to `into` instead of going to its capture or the process; its
// failure reports still go where they went. Installs the capture streams. A second diversion of
// the same stream on the same thread replaces the first until it ends.
class StreamDiversion {
 public:
  StreamDiversion(bool standard_error, std::string& into);
  ~StreamDiversion();
  StreamDiversion(const StreamDiversion&) = delete;
  StreamDiversion& operator=(const StreamDiversion&) = delete;

 private:
  std::string** slot_;
  std::string* previous_;
};

// Writes to the calling thread's standard error: its capture buffer when capture is on, else the
// process's standard error (write errors ignored, as for any diagnostic text).
void write_thread_stderr(std::string_view bytes);
// Writes `pieces` in order as one write, the same way. Into a capture buffer they go in place,
// with room made for all of them at once, so that a long piece is held once more, not twice.
// Throws std::bad_alloc, having written nothing, when memory cannot hold them.
void write_thread_stderr(std::initializer_list<std::string_view> pieces);
// Writes `head`, `message` and `tail` in order as one write, the same way, except that a capture
// buffer shares a shared `message` instead of copying it when it can (CapturedOutput::
// append_shared): the message is then held once, by the failure and the capture together. Throws
// std::bad_alloc, having written nothing, when memory cannot hold them.
void write_thread_stderr(std::string_view head, const detail::SharedText& message, std::string_view tail);

// The calling thread's capture buffer, or nullptr when it captures nothing.
CaptureBuffer* current_capture_buffer();

// A copy of what the thread with the operating system's id `thread_id` has captured so far, or
// nullopt when it captures nothing or its buffer stays locked (a thread that crashed while
// appending).
std::optional<CapturedOutput> captured_so_far(std::uint64_t thread_id);

}  // namespace harness
