#include "harness/core/capture.hpp"

#include <chrono>
#include <iostream>
#include <map>
#include <mutex>
#include <streambuf>
#include <thread>

#include "platform/system.hpp"

namespace harness {
namespace {

thread_local CaptureBuffer* tls_capture = nullptr;

// The capture buffers alive, by the operating system's id of the thread that owns each.
std::mutex live_mutex;
std::map<std::uint64_t, CaptureBuffer*>& live_buffers() {
  static auto* buffers = new std::map<std::uint64_t, CaptureBuffer*>;  // used until the very end
  return *buffers;
}

void append(CaptureBuffer& buffer, std::string_view bytes) {
  std::lock_guard lock(buffer.mutex);
  buffer.bytes.append(bytes);
}

// Unbuffered: every piece is handed on at once, so captured output keeps the order in which the
// test wrote to standard output and standard error.
class DispatchBuf : public std::streambuf {
 public:
  explicit DispatchBuf(bool is_stderr) : is_stderr_(is_stderr) {}

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    emit(std::string_view(s, static_cast<std::size_t>(n)));
    return n;
  }
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    char c = traits_type::to_char_type(ch);
    emit(std::string_view(&c, 1));
    return ch;
  }

 private:
  void emit(std::string_view bytes) {
    if (tls_capture != nullptr) {
      append(*tls_capture, bytes);
    } else if (is_stderr_) {
      (void)platform::write_stderr(bytes);  // nowhere to report a failed diagnostic write
    } else {
      (void)platform::write_stdout(bytes);
    }
  }
  bool is_stderr_;
};

}  // namespace

void install_capture_streams() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Never destroyed: the streams may be used until the very end of the process.
    static auto* out = new DispatchBuf(false);
    static auto* err = new DispatchBuf(true);
    std::cout.flush();
    std::cerr.flush();
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
    std::clog.rdbuf(err);
  });
}

CaptureScope::CaptureScope() : thread_id_(platform::current_thread_id()) {
  tls_capture = &buffer_;
  std::lock_guard lock(live_mutex);
  live_buffers()[thread_id_] = &buffer_;
}

CaptureScope::~CaptureScope() { (void)finish(); }

std::string CaptureScope::finish() {
  if (active_) {
    tls_capture = nullptr;
    active_ = false;
    std::lock_guard lock(live_mutex);
    live_buffers().erase(thread_id_);
  }
  std::lock_guard lock(buffer_.mutex);
  return std::move(buffer_.bytes);
}

CaptureBuffer* current_capture_buffer() { return tls_capture; }

std::optional<std::string> captured_so_far(std::uint64_t thread_id) {
  std::lock_guard lock(live_mutex);
  const auto found = live_buffers().find(thread_id);
  if (found == live_buffers().end()) return std::nullopt;
  CaptureBuffer& buffer = *found->second;
  // A thread that crashed while appending holds its lock for good: give up after a while.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (buffer.mutex.try_lock()) {
      std::string copy = buffer.bytes;
      buffer.mutex.unlock();
      return copy;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

void write_thread_stderr(std::string_view bytes) {
  if (tls_capture != nullptr) {
    append(*tls_capture, bytes);
  } else {
    (void)platform::write_stderr(bytes);  // nowhere to report a failed diagnostic write
  }
}

void write_thread_stderr(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  const auto append_all = [&](std::string& into) {
    into.reserve(into.size() + size);
    for (const std::string_view piece : pieces) into.append(piece);
  };
  if (tls_capture != nullptr) {
    std::lock_guard lock(tls_capture->mutex);
    append_all(tls_capture->bytes);
    return;
  }
  std::string joined;
  append_all(joined);
  (void)platform::write_stderr(joined);  // nowhere to report a failed write
}

}  // namespace harness
