#pragma once
// Helpers for tests that run the stand-in child program.

#include <string>
#include <string_view>
#include <vector>

#include "platform/process.hpp"

namespace platform_test {

// A command for the stand-in child doing `mode`.
inline platform::Command child(std::string mode) {
  return std::move(platform::Command(TEST_CHILD_EXE).arg(std::move(mode)));
}

// Splits the child's NUL-terminated records.
inline std::vector<std::string> records(std::string_view bytes) {
  std::vector<std::string> out;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\0');
    if (end == std::string_view::npos) {
      out.emplace_back(bytes);
      break;
    }
    out.emplace_back(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace platform_test
