#pragma once
// The one step of TempDir that each operating system provides for the shared code.

#include <filesystem>
#include <system_error>

namespace platform {

// Creates the single directory `path` (its parent must exist), accessible to its owner only where
// the system has such a notion. Returns the error, or an empty code on success.
std::error_code create_private_directory(const std::filesystem::path& path);

// Removes `path` with all its content as far as possible; errors are ignored. Never throws.
void remove_tree(const std::filesystem::path& path) noexcept;

}  // namespace platform
