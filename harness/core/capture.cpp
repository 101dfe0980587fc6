#include "harness/core/capture.hpp"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <thread>
#include <vector>

#include "platform/system.hpp"

namespace harness {

// A thread's capture buffer, reused by each of its captures, with what a stopping run needs to
// find it: the thread's id and whether it captures now.
struct CaptureSlot {
  CaptureBuffer buffer;
  bool active = false;  // guarded by buffer.mutex
  std::uint64_t thread_id = 0;
};

namespace {

// Above this size a report written to the process's standard error is not joined into one write.
constexpr std::size_t LONG_REPORT_BYTES = 64 * 1024;

thread_local CaptureBuffer* tls_capture = nullptr;
// Where a StreamDiversion sends the calling thread's std::cout and std::cerr, when it does.
thread_local std::string* tls_diverted_out = nullptr;
thread_local std::string* tls_diverted_err = nullptr;

// The slots of the threads that have captured, each made at its thread's first capture: a test's
// capture takes no global lock. A slot outlives its thread, since code that runs as a thread ends
// may not take a lock (MinGW's threads crash then); a later thread that the system gives the same
// id takes the slot over, so there is at most one slot per id.
std::mutex slots_mutex;
std::vector<CaptureSlot*>& all_slots() {
  static auto* slots = new std::vector<CaptureSlot*>;  // used until the very end
  return *slots;
}

CaptureSlot& own_slot() {
  thread_local CaptureSlot* own = nullptr;
  if (own != nullptr) return *own;
  const std::uint64_t thread_id = platform::current_thread_id();
  std::lock_guard lock(slots_mutex);
  for (CaptureSlot* slot : all_slots()) {
    if (slot->thread_id == thread_id) own = slot;
  }
  if (own == nullptr) {
    own = all_slots().emplace_back(new CaptureSlot);
    own->thread_id = thread_id;
  }
  return *own;
}

void append(CaptureBuffer& buffer, std::string_view bytes) {
  std::lock_guard lock(buffer.mutex);
  buffer.output.append(bytes);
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
    if (std::string* diverted = is_stderr_ ? tls_diverted_err : tls_diverted_out; diverted != nullptr) {
      diverted->append(bytes);
    } else if (tls_capture != nullptr) {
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

CaptureScope::CaptureScope() : slot_(&own_slot()) {
  {
    std::lock_guard lock(slot_->buffer.mutex);
    slot_->buffer.output.clear();
    slot_->active = true;
  }
  tls_capture = &slot_->buffer;
}

CaptureScope::~CaptureScope() { (void)finish(); }

CapturedOutput CaptureScope::finish() {
  if (!active_) return {};
  active_ = false;
  tls_capture = nullptr;
  std::lock_guard lock(slot_->buffer.mutex);
  slot_->active = false;
  return std::move(slot_->buffer.output);
}

CaptureBuffer* current_capture_buffer() { return tls_capture; }

StreamDiversion::StreamDiversion(bool standard_error, std::string& into)
    : slot_(standard_error ? &tls_diverted_err : &tls_diverted_out), previous_(*slot_) {
  install_capture_streams();
  *slot_ = &into;
}

StreamDiversion::~StreamDiversion() { *slot_ = previous_; }

CaptureAttach::CaptureAttach(CaptureBuffer* buffer) noexcept : previous_(tls_capture), attached_(buffer != nullptr) {
  if (attached_) tls_capture = buffer;
}

CaptureAttach::~CaptureAttach() {
  if (attached_) tls_capture = previous_;
}

std::optional<CapturedOutput> captured_so_far(std::uint64_t thread_id) {
  std::lock_guard lock(slots_mutex);
  const std::vector<CaptureSlot*>& slots = all_slots();
  const auto found = std::find_if(slots.begin(), slots.end(),
                                  [&](const CaptureSlot* slot) { return slot->thread_id == thread_id; });
  if (found == slots.end()) return std::nullopt;
  CaptureSlot& slot = **found;
  // A thread that crashed while appending holds its lock for good: give up after a while.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (slot.buffer.mutex.try_lock()) {
      std::optional<CapturedOutput> copy;
      if (slot.active) copy = slot.buffer.output;
      slot.buffer.mutex.unlock();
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
  if (tls_capture != nullptr) {
    std::lock_guard lock(tls_capture->mutex);
    tls_capture->output.append(pieces);
    return;
  }
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  // A long report goes out piece by piece: joined, it would be held twice (a failure message of
  // hundreds of megabytes in a test's process). One write would not keep it whole anyway.
  if (size > LONG_REPORT_BYTES) {
    for (const std::string_view piece : pieces) (void)platform::write_stderr(piece);  // nowhere to report
    return;
  }
  std::string joined;
  joined.reserve(size);
  for (const std::string_view piece : pieces) joined.append(piece);
  (void)platform::write_stderr(joined);  // nowhere to report a failed write
}

void write_thread_stderr(std::string_view head, const detail::SharedText& message, std::string_view tail) {
  if (CaptureBuffer* buffer = tls_capture; buffer != nullptr) {
    std::lock_guard lock(buffer->mutex);
    if (buffer->output.append_shared(head, message, tail)) return;
  }
  write_thread_stderr({head, message.str(), tail});
}

}  // namespace harness
