/*
 * Passes a shared memory's handle and size from parent to child as text, and moves ownership on
 * both sides. The parent's token() writes the text, which attach() in the child parses before it
 * maps anything. Each move empties its source, so one object alone releases the resource.
 */
#include <charconv>
#include <utility>

#include "platform/os/shared_memory_os.hpp"
#include "platform/shared_memory.hpp"

namespace platform {

std::string shared_memory_token(std::uintmax_t handle, std::size_t size) {
  return std::to_string(handle) + " " + std::to_string(size);
}

std::optional<SharedMemoryToken> parse_shared_memory_token(std::string_view token) {
  // Splits at the first space: "7 4096" gives handle 7 and size 4096; a second space would fall
  // into the size part and fail its digit check.
  const std::size_t space = token.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  // from_chars alone would take a sign or leave bytes unread: each part is its digits and nothing else.
  const auto number = [](std::string_view digits, auto& value) {
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return false;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size();
  };
  SharedMemoryToken parsed;
  if (!number(token.substr(0, space), parsed.handle) || !number(token.substr(space + 1), parsed.size) ||
      parsed.size == 0) {
    return std::nullopt;
  }
  return parsed;
}

// The source is left with -1, which release() takes as no handle to close.
SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      size_(std::exchange(other.size_, 0)),
      view_(std::exchange(other.view_, nullptr)) {}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
  if (this != &other) {
    // Must come before the overwrites, or the old handle and view would leak.
    release();
    handle_ = std::exchange(other.handle_, -1);
    size_ = std::exchange(other.size_, 0);
    view_ = std::exchange(other.view_, nullptr);
  }
  return *this;
}

SharedMemory::~SharedMemory() { release(); }

std::string SharedMemory::token() const {
  return shared_memory_token(static_cast<std::uintmax_t>(handle_), size_);
}

SharedMapping::SharedMapping(SharedMapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

SharedMapping& SharedMapping::operator=(SharedMapping&& other) noexcept {
  if (this != &other) {
    // Takes over the old view and unmaps it when this block ends.
    SharedMapping gone(std::move(*this));
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

}  // namespace platform
