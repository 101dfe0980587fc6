#include "harness/capture.hpp"

#include <iostream>
#include <mutex>
#include <streambuf>

#include "platform/system.hpp"

namespace harness {
namespace {

thread_local std::string* tls_capture = nullptr;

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
      tls_capture->append(bytes);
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

CaptureScope::CaptureScope() { tls_capture = &buffer_; }

CaptureScope::~CaptureScope() {
  if (active_) tls_capture = nullptr;
}

std::string CaptureScope::finish() {
  if (active_) {
    tls_capture = nullptr;
    active_ = false;
  }
  return std::move(buffer_);
}

std::string* current_capture_buffer() { return tls_capture; }

void write_thread_stderr(std::string_view bytes) {
  if (tls_capture != nullptr) {
    tls_capture->append(bytes);
  } else {
    (void)platform::write_stderr(bytes);  // nowhere to report a failed diagnostic write
  }
}

void write_thread_stderr(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  std::string joined;
  std::string* into = tls_capture != nullptr ? tls_capture : &joined;
  into->reserve(into->size() + size);
  for (const std::string_view piece : pieces) into->append(piece);
  if (into == &joined) (void)platform::write_stderr(joined);  // nowhere to report a failed write
}

void write_thread_stdout(std::string_view bytes) {
  if (tls_capture != nullptr) {
    tls_capture->append(bytes);
  } else {
    (void)platform::write_stdout(bytes);
  }
}

}  // namespace harness
