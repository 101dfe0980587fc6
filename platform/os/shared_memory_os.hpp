#pragma once
// What the POSIX and Windows parts of SharedMemory share: the token that names the memory to a child.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The handle's number and the memory's size, in a token as SharedMemory::token writes it.
struct SharedMemoryToken {
  std::uintmax_t handle = 0;
  std::size_t size = 0;
};

// "<handle> <size>" in decimal.
std::string shared_memory_token(std::uintmax_t handle, std::size_t size);

// The token read back; nothing when `token` is not two decimal numbers in that form with a size of
// at least one.
std::optional<SharedMemoryToken> parse_shared_memory_token(std::string_view token);

}  // namespace platform
