#pragma once
// Files as tests use them: written with exact bytes, read back whole, listed by name.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// The whole content of `path`, byte for byte; "" when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Creates or replaces `path` with exactly `bytes`. Throws std::runtime_error when the file cannot
// be written.
void write_file(const std::filesystem::path& path, std::string_view bytes);

// The names of the entries in `dir`, in the order the directory lists them.
std::vector<std::string> names_in(const std::filesystem::path& dir);

}  // namespace test_support
