// The fresh image on Windows: not there yet; a run ends at a crash as it always did.

#include <cstdlib>

#include "platform/handover.hpp"

namespace platform {
namespace {

void (*exit_seen)(std::optional<int>) = nullptr;

}  // namespace

bool fresh_image_supported() noexcept { return false; }

std::string exec_self_with(int, char**, const char*, std::string_view) {
  return "a run cannot go on in a fresh image on Windows";
}

std::optional<std::string> take_handed_bytes(const char* variable, std::string& error) {
  if (std::getenv(variable) == nullptr) return std::nullopt;
  error = std::string(variable) + " is set, but a run cannot go on in a fresh image on Windows";
  return std::nullopt;
}

void watch_exit_calls(void (*seen)(std::optional<int> status)) {
  if (exit_seen != nullptr) return;
  exit_seen = seen;
  // MinGW's C library has no at_quick_exit: only exit is seen.
  std::atexit([] { exit_seen(std::nullopt); });
}

}  // namespace platform
