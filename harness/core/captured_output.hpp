#pragma once
// A test's captured output: its bytes in order, a long failure message among them shared with the
// failure instead of copied, or the output of a test's process kept where the runner read it.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "harness/detail/shared_text.hpp"
#include "platform/output_bytes.hpp"

namespace harness {

// The bytes a test wrote, in order. Usually one string; a long failure message written with
// append_shared is a piece apart, placed among the other bytes where it was written and shared
// with the failure that carries it (copies share it too), and so is the output of a test's
// process, read by the runner into memory that the piece then shares. One pointer more than a
// string.
//
// The piece apart has an ASCII byte, or the start or the end, on each side, so each piece decodes
// as UTF-8 on its own as it does within the whole: a writer may decode, escape or write the pieces
// one by one.
class CapturedOutput {
 public:
  CapturedOutput() = default;
  CapturedOutput(std::string bytes) noexcept : bytes_(std::move(bytes)) {}
  CapturedOutput(const char* bytes) : bytes_(bytes) {}
  // The output of a test's process as the runner read it, shared rather than copied; what is
  // appended goes after it and must start with an ASCII byte (a note), so that the pieces still
  // decode one by one.
  explicit CapturedOutput(platform::OutputBytes process_output);
  CapturedOutput(const CapturedOutput& other);
  CapturedOutput(CapturedOutput&& other) noexcept = default;
  CapturedOutput& operator=(CapturedOutput other) noexcept {
    bytes_.swap(other.bytes_);
    message_.swap(other.message_);
    return *this;
  }

  bool empty() const noexcept { return bytes_.empty() && message_ == nullptr; }
  std::size_t size() const noexcept;
  // The bytes in order: before the message, the message, after it. The last two are empty when
  // no message is apart.
  std::array<std::string_view, 3> pieces() const noexcept;
  // All the bytes in one string, copied.
  std::string str() const;

  // Appends `bytes` after all the others.
  CapturedOutput& append(std::string_view bytes) {
    bytes_.append(bytes);
    return *this;
  }
  // Appends `pieces` in order, with room made for all of them at once. Throws std::bad_alloc,
  // having appended nothing, when memory cannot hold them.
  void append(std::initializer_list<std::string_view> pieces);
  // Appends `head`, the shared `message` and `tail`, the message shared rather than copied, and
  // returns true; or returns false, having appended nothing, when the message is not shared, the
  // output already has a message apart, or `head` does not end or `tail` does not start with an
  // ASCII byte. Throws std::bad_alloc, having appended nothing, when memory cannot hold them.
  bool append_shared(std::string_view head, const detail::SharedText& message, std::string_view tail);
  // Moves the bytes into a piece apart that copies share instead of copying, when there are at
  // least SHARE_BYTES of them and no piece is apart yet: a finished test's long output is then held
  // once by every writer and list that keeps it. What is appended later goes after them and must
  // start with an ASCII byte (a note). Without memory for the sharing the bytes stay as they are.
  void share() noexcept;
  static constexpr std::size_t SHARE_BYTES = 64 * 1024;
  // Makes the output empty.
  void clear() noexcept {
    bytes_.clear();
    message_.reset();
  }

  friend bool operator==(const CapturedOutput& output, std::string_view bytes) noexcept;

 private:
  struct Message {
    detail::SharedText text;
    platform::OutputBytes output;  // the piece when it is a process's output; `text` is empty then
    std::size_t at;                // the piece goes before the byte of bytes_ at `at`

    std::string_view view() const noexcept { return output.empty() ? std::string_view(text.str()) : output.view(); }
  };

  std::string bytes_;                 // all but the message
  std::unique_ptr<Message> message_;  // the message apart, or nothing
};

}  // namespace harness
