#pragma once
// The steps of the clean-up record that each operating system provides for the shared code.

#include <filesystem>

#include "platform/cleanup.hpp"

namespace platform::cleanup {

// Ends one recorded child with everything it started. Async-signal-safe on POSIX.
void end_child(ChildHandle handle) noexcept;

// Removes the directory `path` (NUL-terminated) with its content using async-signal-safe calls
// only.
void remove_dir_in_signal(const std::filesystem::path::value_type* path) noexcept;

}  // namespace platform::cleanup
