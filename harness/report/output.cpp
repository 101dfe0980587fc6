/*
 * Sends report bytes to standard output, directly or through a buffer that the calling thread's
 * HeldStdout registers in a thread-local pointer.
 */
#include "harness/report/output.hpp"

#include "harness/core/io_error.hpp"
#include "platform/system.hpp"

namespace harness {

namespace {

thread_local HeldStdout* tls_held = nullptr;
bool muted_stdout = false;

void write_stdout(std::string_view bytes) {
  if (auto ec = platform::write_stdout(bytes)) throw IoError(ec);
}

}  // namespace

void mute_stdout(bool muted) { muted_stdout = muted; }

void StdoutStream::write(std::string_view bytes) {
  if (muted_stdout) return;
  if (tls_held != nullptr) {
    std::string& held = tls_held->bytes_;
    // With 65000 bytes held, a piece of 1000 would pass 65536, so the held bytes go first. A piece
    // too large to hold also flushes them here, which keeps the output in order.
    if (held.size() + bytes.size() > HeldStdout::HELD_STDOUT_LIMIT) tls_held->flush();
    if (bytes.size() < HeldStdout::HELD_STDOUT_LIMIT) {
      held.append(bytes);
      return;
    }
  }
  write_stdout(bytes);
}

HeldStdout::HeldStdout() { tls_held = this; }

HeldStdout::~HeldStdout() {
  tls_held = nullptr;
  if (!bytes_.empty()) (void)platform::write_stdout(bytes_);
}

void HeldStdout::flush() {
  if (bytes_.empty()) return;
  const std::error_code error = platform::write_stdout(bytes_);
  // Cleared before the throw, so the destructor doesn't write these bytes again.
  bytes_.clear();
  if (error) throw IoError(error);
}

void flush_held_stdout() {
  if (tls_held != nullptr) tls_held->flush();
}

}  // namespace harness
