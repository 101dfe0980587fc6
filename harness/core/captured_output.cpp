/*
 * Holds output as one string plus at most one message kept apart, with the offset in the string
 * where that message belongs. pieces() restores the order, and joining and comparing go through
 * it. Appending only lengthens the string, and share() empties it only while there is no message,
 * so a stored offset stays valid.
 */
#include "harness/core/captured_output.hpp"

#include <new>

namespace harness {

CapturedOutput::CapturedOutput(const CapturedOutput& other)
    : bytes_(other.bytes_),
      message_(other.message_ != nullptr ? std::make_unique<Message>(*other.message_) : nullptr) {}

CapturedOutput::CapturedOutput(platform::OutputBytes process_output) {
  if (process_output.empty()) return;
  // Offset 0 puts the process output ahead of whatever is appended later.
  message_ = std::make_unique<Message>(Message{{}, std::move(process_output), 0});
}

std::size_t CapturedOutput::size() const noexcept {
  return bytes_.size() + (message_ != nullptr ? message_->view().size() : 0);
}

std::array<std::string_view, 3> CapturedOutput::pieces() const noexcept {
  const std::string_view bytes = bytes_;
  if (message_ == nullptr) return {bytes, {}, {}};
  return {bytes.substr(0, message_->at), message_->view(), bytes.substr(message_->at)};
}

std::string CapturedOutput::str() const {
  std::string joined;
  joined.reserve(size());
  for (const std::string_view piece : pieces()) joined.append(piece);
  return joined;
}

void CapturedOutput::append(std::initializer_list<std::string_view> pieces) {
  std::size_t size = bytes_.size();
  for (const std::string_view piece : pieces) size += piece.size();
  // The one step that can run out of memory comes before the first append, so a failure leaves no
  // partial text.
  bytes_.reserve(size);
  for (const std::string_view piece : pieces) bytes_.append(piece);
}

void CapturedOutput::share() noexcept {
  if (message_ != nullptr || bytes_.size() < SHARE_BYTES) return;
  try {
    // Allocated before bytes_ is moved from, so a failure here loses nothing.
    auto piece = std::make_unique<Message>();
    piece->text = detail::SharedText(std::move(bytes_));
    // A moved-from string has an unspecified value; later appends need it empty.
    bytes_.clear();
    try {
      piece->text.share();
    } catch (const std::bad_alloc&) {
      bytes_ = std::move(piece->text).take();  // not shared, so moved back, not copied
      return;
    }
    message_ = std::move(piece);
  } catch (const std::bad_alloc&) {
    // No memory for the piece: the bytes stay where they are.
  }
}

bool CapturedOutput::append_shared(std::string_view head, const detail::SharedText& message,
                                   std::string_view tail) {
  const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  // ASCII on both sides of the message means no UTF-8 character straddles a seam between pieces.
  if (!message.shared() || message_ != nullptr || head.empty() || !ascii(head.back()) || tail.empty() ||
      !ascii(tail.front())) {
    return false;
  }
  // With 10 bytes held and a 4-byte head, the offset is 14: pieces() then gives those 14 bytes,
  // the message, the tail. message_ is set last, so a throw here or in append() changes nothing.
  auto apart = std::make_unique<Message>(Message{message, {}, bytes_.size() + head.size()});
  append({head, tail});
  message_ = std::move(apart);
  return true;
}

bool operator==(const CapturedOutput& output, std::string_view bytes) noexcept {
  if (output.size() != bytes.size()) return false;
  for (const std::string_view piece : output.pieces()) {
    // A match proves that bytes holds at least piece.size() more, which remove_prefix requires.
    if (bytes.substr(0, piece.size()) != piece) return false;
    bytes.remove_prefix(piece.size());
  }
  return true;
}

}  // namespace harness
