#pragma once
// The two halves of a stack capture that each operating system provides for the shared code: the
// return addresses, read at once, and their frames, named later.

#include <cstddef>
#include <vector>

#include "platform/backtrace.hpp"

namespace platform {

// Writes the return addresses of the calling thread's stack to `addresses`, innermost first,
// starting `skip` frames above the caller of stack_addresses; at most `capacity`. Returns how many
// it wrote. Allocates nothing and never throws, so that it can run as an exception is thrown.
std::size_t stack_addresses(void** addresses, std::size_t capacity, std::size_t skip) noexcept;

// The frames of `count` return addresses, as capture_stack names them (an inlined call adds a
// frame of its own); at most `max_frames`.
std::vector<StackFrame> frames_at(void* const* addresses, std::size_t count, std::size_t max_frames);

}  // namespace platform
